/*
 * Compares the dropped name's wide form, put through ExactAnsi, with the bytes the ANSI call
 * returns.
 */
#include <string>

#include "runtime/win32/names.h"
#include "toolkit/shell.h"

bool DroppedNameIsExact(HDROP drop, unsigned index) {
  if (index >= ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0)) return true;
  // The extra character is room for the terminating NUL, which resize then cuts off.
  std::wstring wide(::DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
  wide.resize(::DragQueryFileW(drop, index, wide.data(), static_cast<UINT>(wide.size())));
  std::string ansi(::DragQueryFileA(drop, index, nullptr, 0) + 1, '\0');
  ansi.resize(::DragQueryFileA(drop, index, ansi.data(), static_cast<UINT>(ansi.size())));
  return unwrap::ExactAnsi(wide) == ansi;
}
