#include <windows.h>

#include <algorithm>

#include "cli/arguments.h"
#include "runtime/cmdline.h"
#include "runtime/win32/names.h"

namespace unwrap {

const char kHostOptionsHelp[] = "  /?                 the same as --help, before --\n";

namespace {

// The folder part of a pattern, kept in front of each name that it matches.
std::wstring FolderOf(const std::wstring& pattern) {
  const size_t cut = pattern.find_last_of(L"\\/:");
  return cut == pattern.npos ? std::wstring() : pattern.substr(0, cut + 1);
}

// The files (not folders) that `pattern` matches, sorted by name.
std::vector<std::wstring> Matches(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  // A match is a file whatever its name looks like: "-q" or "--help" behind the current folder
  // is a path to the option parser, and "-" no standard input.
  const std::wstring folder = FolderOf(pattern);
  for (std::wstring& name : names) {
    name.insert(0, folder.empty() && name.starts_with(L'-') ? L".\\" : folder);
  }
  return names;
}

void Add(ProgramArguments& arguments, const std::wstring& wide) {
  if (std::optional<std::string> ansi = ExactAnsi(wide)) {
    arguments.args.push_back(std::move(*ansi));
  } else {
    arguments.args.push_back(ShownAnsi(wide));
    arguments.refused.insert(arguments.args.back());
  }
}

}  // namespace

ProgramArguments GetProgramArguments(int, char**) {
  ProgramArguments arguments;
  bool options_ended = false;
  for (const SplitArgument<wchar_t>& argument : SplitArguments(::GetCommandLineW())) {
    const std::wstring& text = argument.text;
    if (!options_ended && text == L"/?") {
      arguments.args.emplace_back("--help");
      continue;
    }
    options_ended = options_ended || text == L"--";
    const bool wildcard = text.find_first_of(L"*?", FolderOf(text).size()) != text.npos;
    std::vector<std::wstring> matches;
    if (wildcard && !argument.quoted) matches = Matches(text);
    if (matches.empty()) matches.push_back(text);
    for (const std::wstring& name : matches) Add(arguments, name);
  }
  return arguments;
}

}  // namespace unwrap
