// The program's texts on Windows: its string tables, one a language.
#include <windows.h>

#include "toolkit/resources.h"
#include "toolkit/win32/impl.h"

namespace {

// The table of the user's interface language, when the program carries one: Russian for a
// Russian user, else English.
LANGID TableLanguage() {
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN
             ? MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)
             : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

// String `id` of the table in `language`, in UTF-16; empty when there is none. A string
// resource holds the strings in bundles of sixteen, each counted by its first unit.
std::wstring TableString(unsigned id, LANGID language) {
  const HMODULE module = ::GetModuleHandleW(nullptr);
  const HRSRC found =
      ::FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(id / 16 + 1), language);
  if (found == nullptr) return {};
  const HGLOBAL loaded = ::LoadResource(module, found);
  const auto* units = static_cast<const wchar_t*>(::LockResource(loaded));
  if (units == nullptr) return {};
  const wchar_t* const end = units + ::SizeofResource(module, found) / sizeof(wchar_t);
  for (unsigned i = 0; i < id % 16 && units < end; ++i) units += 1 + *units;
  if (units >= end || units + 1 + *units > end) return {};
  return std::wstring(units + 1, *units);
}

}  // namespace

std::string LoadStr(unsigned id, const char* english) {
  const std::wstring text = TableString(id, TableLanguage());
  if (text.empty()) return english;
  return toolkit_win32::Utf8(text);
}
