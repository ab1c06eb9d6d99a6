// Finding, reading and closing the system's dialogs and message boxes from a test.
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

}  // namespace unwrap::test
