// Windows: the shell's "open" on the file, and Explorer's /select. Names travel in wide
// characters, so every name that the run could write reaches them exactly.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "runtime/errors.h"
#include "runtime/win32/names.h"
#include "ui/open_output.h"

namespace unwrap {
namespace {

// The system's message for `error`, as UTF-8.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide(text != nullptr ? text : L"", n);
  if (text != nullptr) ::LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty()) return UnnamedIoMessage(static_cast<int>(error));
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}

}  // namespace

std::string FullPath(const std::string& path) {
  const std::wstring wide = WideOf(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
  return ExactAnsi(full).value_or(path);
}

void OpenWithItsProgram(const std::string& path) {
  const std::wstring file = WideOf(path);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (::ShellExecuteExW(&info)) return;
  // The system has said why itself, or the user closed its "Open with".
  const DWORD error = ::GetLastError();
  if (error != ERROR_CANCELLED) throw std::runtime_error(SystemMessage(error));
}

void ShowInItsFolder(const std::string& path) {
  const std::wstring file = WideOf(path);
  // A name never holds a quotation mark; one here would end the quoted name and let the rest
  // be read as more of Explorer's options.
  if (file.find(L'"') != std::wstring::npos) throw IoError(kInvalidFilename);
  // Explorer of the system's own folder, never one that the search path would find first.
  wchar_t windows[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error(SystemMessage(::GetLastError()));
  const std::wstring explorer = std::wstring(windows, n) + L"\\explorer.exe";
  std::wstring line = L"\"" + explorer + L"\" /select,\"" + file + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(explorer.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    throw std::runtime_error(SystemMessage(::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

}  // namespace unwrap
