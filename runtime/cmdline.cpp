/*
 * Splits command lines by two separate sets of rules and derives the application title. NextParam
 * is the step behind ParamStr and ParamStrs, which carry a position from one call to the next;
 * SplitArgumentsOf does its own scan with backslash escapes. Each scan is a template, so the
 * narrow and wide overloads cannot drift apart.
 */
#include "runtime/cmdline.h"

#include <type_traits>

namespace unwrap {
namespace {

template <class Char>
bool IsBlank(Char c) {
  using Unsigned = std::make_unsigned_t<Char>;
  // The unsigned cast keeps bytes from 0x80 up, negative where char is signed, from counting as
  // blanks. Zero is no blank: it ends the line.
  return c != 0 && static_cast<Unsigned>(c) <= 32;
}

// Reads one argument at `pos` and leaves `pos` after it.
template <class Char>
std::basic_string<Char> NextParam(std::basic_string_view<Char> line, size_t& pos) {
  // Loops because blanks may follow a skipped pair and another pair may follow those: `"" "" a`
  // yields a.
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos + 1 < line.size() && line[pos] == '"' && line[pos + 1] == '"') {
      pos += 2;
    } else {
      break;
    }
  }
  std::basic_string<Char> param;
  // A zero is never stepped over, so once it is reached every further call returns an empty
  // string. Quotes may open in mid-argument: `a"b c"d` gives `ab cd`.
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

template <class Char>
std::basic_string<Char> ParamStrOf(std::basic_string_view<Char> command_line, int index) {
  size_t pos = 0;
  std::basic_string<Char> param;
  // Rescans from the start for each index; past the end the position stays put and the result is
  // empty.
  for (int i = 0; i <= index; ++i) param = NextParam(command_line, pos);
  return param;
}

template <class Char>
std::vector<std::basic_string<Char>> ParamStrsOf(std::basic_string_view<Char> command_line) {
  size_t pos = 0;
  // Steps over the program's path.
  NextParam(command_line, pos);
  std::vector<std::basic_string<Char>> params;
  for (;;) {
    std::basic_string<Char> param = NextParam(command_line, pos);
    if (param.empty()) return params;
    params.push_back(std::move(param));
  }
}

template <class Char>
std::vector<SplitArgument<Char>> SplitArgumentsOf(std::basic_string_view<Char> line) {
  const auto separates = [](Char c) { return c == ' ' || c == '\t'; };
  size_t pos = 0;
  if (pos < line.size() && line[pos] == '"') {
    // Backslashes do not escape in the path. Without a closing quote the whole line is the path
    // and no arguments follow.
    pos = line.find('"', 1);
    pos = pos == line.npos ? line.size() : pos + 1;
  }
  while (pos < line.size() && !separates(line[pos])) ++pos;
  std::vector<SplitArgument<Char>> arguments;
  for (;;) {
    while (pos < line.size() && separates(line[pos])) ++pos;
    if (pos >= line.size()) return arguments;
    SplitArgument<Char> argument;
    bool in_quotes = false;
    while (pos < line.size() && (in_quotes || !separates(line[pos]))) {
      size_t backslashes = 0;
      while (pos < line.size() && line[pos] == '\\') ++backslashes, ++pos;
      if (pos < line.size() && line[pos] == '"') {
        // Three backslashes and a quote give one backslash and a literal quote; two and a quote
        // give one backslash, and the quote acts.
        argument.text.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.text += '"';
        } else if (in_quotes && pos + 1 < line.size() && line[pos + 1] == '"') {
          argument.text += '"';
          // Passes the first quote of the two; the shared step below passes the second, and the
          // stretch stays open. `"a""b"` gives `a"b`.
          ++pos;
        } else {
          in_quotes = !in_quotes;
          // Set even when the stretch is empty, so `""` becomes an empty argument marked as
          // quoted.
          argument.quoted = true;
        }
        ++pos;
      } else {
        argument.text.append(backslashes, '\\');
        if (pos < line.size() && (in_quotes || !separates(line[pos]))) argument.text += line[pos++];
      }
    }
    arguments.push_back(std::move(argument));
  }
}

}  // namespace

std::string ParamStr(std::string_view command_line, int index) {
  return ParamStrOf(command_line, index);
}

std::wstring ParamStr(std::wstring_view command_line, int index) {
  return ParamStrOf(command_line, index);
}

std::vector<std::string> ParamStrs(std::string_view command_line) {
  return ParamStrsOf(command_line);
}

std::vector<std::wstring> ParamStrs(std::wstring_view command_line) {
  return ParamStrsOf(command_line);
}

std::vector<SplitArgument<char>> SplitArguments(std::string_view command_line) {
  return SplitArgumentsOf(command_line);
}

std::vector<SplitArgument<wchar_t>> SplitArguments(std::wstring_view command_line) {
  return SplitArgumentsOf(command_line);
}

std::string ApplicationTitle(std::string_view exe_file_name) {
  // Without a full stop, find returns npos and substr keeps the whole name.
  std::string title(exe_file_name.substr(0, exe_file_name.find('.')));
  for (size_t i = 1; i < title.size(); ++i) {
    const char c = title[i];
    // Only ASCII capitals change, so the bytes of other characters stay intact.
    if (c >= 'A' && c <= 'Z') title[i] = static_cast<char>(c - 'A' + 'a');
  }
  return title;
}

}  // namespace unwrap
