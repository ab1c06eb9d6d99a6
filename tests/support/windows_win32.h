// Finding, reading and closing the system's dialogs and message boxes from a test; the files
// and names that faults under Wine need.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace unwrap::test {

// What a message box shows.
struct BoxContent {
  std::string text;
  std::string title;
  bool error_icon = false;
};
BoxContent ReadBox(HWND box);

// A visible dialog (class "#32770") of thread `thread`, or of process `process` when thread is
// 0; nullptr when there is none.
HWND FindDialog(DWORD thread, DWORD process = 0);
// A visible top-level window of class `window_class` in process `process`.
HWND FindWindowOf(DWORD process, const char* window_class);

// Presses button `id` of a dialog, as a click on it would.
void Press(HWND dialog, int id);

// While it lives, hands each dialog that appears on this thread to `next` (in a thread timer,
// so also inside modal loops), one after another. `next` returns false when it wants no more.
// After `deadline_ms` it cancels whatever dialog is open, so that a test can never hang.
class DialogDriver {
 public:
  DialogDriver(std::function<bool(HWND dialog)> next, unsigned deadline_ms = 10000);
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  int handled() const { return handled_; }
  bool timed_out() const { return timed_out_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

  std::function<bool(HWND)> next_;
  ULONGLONG deadline_;
  UINT_PTR timer_ = 0;
  HWND last_ = nullptr;
  bool done_ = false;
  int handled_ = 0;
  bool timed_out_ = false;
};

// The folder of the small disk that the suites' script mounts for the fault tests, or "" when
// it could not mount one.
std::string SmallDiskFolder();
// The small disk's folder emptied and ready, or why a test cannot use it.
std::string PrepareSmallDisk();

// The file name that Wine uses on the host for `path`, or "" outside Wine.
std::string HostName(const std::string& path);
// Makes `link` a symbolic link of the host's to `target`, a name in the same folder; returns
// why it could not, or "". The system's own call does not make one under Wine.
std::string MakeHostSymlink(const std::string& target, const std::string& link);

// Deletes a file when it goes; a host symbolic link must go before its folder, whose removal
// through the C++ library never ends on one under Wine.
struct DeletedAtEnd {
  std::string path;
  ~DeletedAtEnd() { ::DeleteFileA(path.c_str()); }
};

// True when nobody holds `path` open: it opens with no sharing at all.
bool OpenNowhere(const std::string& path);

// "Привет мир.txt" (hello world) in code page 1251, the Russian ANSI code page.
inline constexpr char kCyrillicName[] = "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0.txt";
// The same name in UTF-8, as the host's file system holds it.
inline constexpr char kCyrillicNameUtf8[] = "Привет мир.txt";

}  // namespace unwrap::test
