#include <windows.h>

#include "runtime/errors.h"
#include "runtime/win32/names.h"

namespace unwrap {
namespace {

// No best-fit mapping: a character without an exact form turns into the default character.
// The UTF-8 code page takes neither that flag nor a default character.
std::string Narrow(std::wstring_view wide, BOOL* used_default) {
  if (wide.empty()) return {};
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* used = utf8 ? nullptr : used_default;
  const int size = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, used);
  std::string narrow(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, narrow.data(), n, nullptr, used);
  }
  return narrow;
}

}  // namespace

std::optional<std::string> ExactAnsi(std::wstring_view wide) {
  BOOL used_default = FALSE;
  std::string narrow = Narrow(wide, &used_default);
  // The way back catches what no flag reports: a lone surrogate, a character that two bytes of
  // a double-byte code page would stand for.
  if (used_default || WideOf(narrow) != wide) return std::nullopt;
  return narrow;
}

std::string AnsiNameOf(std::wstring_view wide) {
  std::optional<std::string> narrow = ExactAnsi(wide);
  if (!narrow) throw IoError(kInvalidFilename);
  return std::move(*narrow);
}

std::string ShownAnsi(std::wstring_view wide) {
  BOOL used_default = FALSE;
  return Narrow(wide, &used_default);
}

std::wstring WideOf(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int size = static_cast<int>(ansi.size());
  const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), n);
  return wide;
}

}  // namespace unwrap
