#include "runtime/cmdline.h"

namespace unwrap {
namespace {

bool IsBlank(char c) { return c != 0 && static_cast<unsigned char>(c) <= 32; }

// Reads one argument at `pos` and leaves `pos` after it.
std::string NextParam(std::string_view line, size_t& pos) {
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos + 1 < line.size() && line[pos] == '"' && line[pos + 1] == '"') {
      pos += 2;
    } else {
      break;
    }
  }
  std::string param;
  while (pos < line.size() && line[pos] != 0 && !IsBlank(line[pos])) {
    if (line[pos] == '"') {
      ++pos;
      while (pos < line.size() && line[pos] != 0 && line[pos] != '"') param += line[pos++];
      if (pos < line.size() && line[pos] == '"') ++pos;
    } else {
      param += line[pos++];
    }
  }
  return param;
}

}  // namespace

std::string ParamStr(std::string_view command_line, int index) {
  size_t pos = 0;
  std::string param;
  for (int i = 0; i <= index; ++i) param = NextParam(command_line, pos);
  return param;
}

std::string ApplicationTitle(std::string_view exe_file_name) {
  std::string title(exe_file_name.substr(0, exe_file_name.find('.')));
  for (size_t i = 1; i < title.size(); ++i) {
    const char c = title[i];
    if (c >= 'A' && c <= 'Z') title[i] = static_cast<char>(c - 'A' + 'a');
  }
  return title;
}

}  // namespace unwrap
