#include <windows.h>

#include <mutex>
#include <string>

#include "cli/interrupt.h"
#include "cli/interrupt_lock.h"
#include "runtime/win32/names.h"

namespace unwrap {

const char kInterruptHelp[] =
    "Stopped by Ctrl-C, Ctrl-Break or the closing of its console window, it removes\n"
    "the _FILE it was writing and ends with exit status 0xC000013A (-1073741510 in\n"
    "%ERRORLEVEL%).\n";

namespace {

using interrupt::bar_shown;
using interrupt::kWipe;
using interrupt::lock;

// Guarded by the bar's lock, which an event takes and never gives back. The console's events
// come on a thread of their own, which the system starts for each.
std::wstring output;  // empty: nothing to remove
BY_HANDLE_FILE_INFORMATION output_identity = {};

// The file that `path` names itself, never one that a link there leads to.
HANDLE OpenName(const std::wstring& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The output is removed only while its name still leads to the file that was registered, and
// through the very handle that was compared: a file that someone put there meanwhile stays.
// It goes once the run's own handle closes, as the process ends.
void RemoveOutput() {
  if (output.empty()) return;
  const HANDLE h = OpenName(output, DELETE);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION now;
  FILE_DISPOSITION_INFO remove = {TRUE};
  if (::GetFileInformationByHandle(h, &now) && SameFile(now, output_identity)) {
    ::SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove);
  }
  ::CloseHandle(h);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  // Never given back: after the wipe, nothing is drawn or registered any more.
  lock.lock();
  RemoveOutput();
  if (bar_shown) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), kWipe, sizeof kWipe - 1, &written, nullptr);
  }
  // At once, on this thread, so that no other thread writes or draws meanwhile.
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

void CatchInterrupts() {
  // A Ctrl-C that the program was started to ignore (a new process group, or a parent that
  // ignores it) never reaches a handler: it stays ignored.
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RemoveOnInterrupt(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> held(lock);
  output.clear();
  const std::wstring wide = WideOf(path);
  const HANDLE h = OpenName(wide, 0);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(h, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    output = wide;
    output_identity = info;
  }
  ::CloseHandle(h);
}

void KeepOnInterrupt() {
  const std::lock_guard<std::recursive_mutex> held(lock);
  output.clear();
}

}  // namespace unwrap
