// Settings on Windows: REG_SZ values of the user's key HKEY_CURRENT_USER\Software\Unwrap.
#include <vector>

#include "toolkit/settings.h"
#include "toolkit/win32/impl.h"

namespace {

// Reads and writes share this path under the user's hive, so a stored choice is found again at the
// next start.
constexpr wchar_t kKey[] = L"Software\\Unwrap";

}  // namespace

// Asks for the size first, then for the text; a value of another type than REG_SZ fails the first
// call.
std::optional<std::string> ReadSetting(const std::string& name) {
  const std::wstring value_name = toolkit_win32::Widen(name);
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, kKey, value_name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The size is in bytes: "ab" with its NUL takes 6, which gives 3 units and one spare.
  std::vector<wchar_t> units(size / sizeof(wchar_t) + 1);
  size = static_cast<DWORD>(units.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, kKey, value_name.c_str(), RRF_RT_REG_SZ, nullptr,
                     units.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // An unpaired surrogate makes this return 0, hence nullopt. The length counts the NUL, so an
  // empty value gives 1 and reads back as "".
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units.data(), -1, nullptr,
                                           0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string text(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, units.data(), -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

void WriteSetting(const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The registry wants the byte count with the NUL: "ab" is stored as 6 bytes.
  const std::wstring text = toolkit_win32::Widen(value);
  ::RegSetValueExW(key, toolkit_win32::Widen(name).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
}
