#include "tests/support/windows_win32.h"

namespace unwrap::test {
namespace {

constexpr int kBoxTextId = 0xFFFF;
DialogDriver* active_driver = nullptr;

std::string TextOf(HWND window) {
  char text[1024] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

struct Search {
  DWORD process;
  const char* window_class;
  HWND found;
};

BOOL CALLBACK Consider(HWND window, LPARAM lparam) {
  auto& search = *reinterpret_cast<Search*>(lparam);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if ((search.process == 0 || process == search.process) && ::IsWindowVisible(window) &&
      ClassOf(window) == search.window_class) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK NoteErrorIcon(HWND child, LPARAM lparam) {
  const HICON shown = reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0));
  if (shown != nullptr && shown == ::LoadIconA(nullptr, IDI_HAND)) {
    *reinterpret_cast<bool*>(lparam) = true;
  }
  return TRUE;
}

}  // namespace

BoxContent ReadBox(HWND box) {
  BoxContent content;
  char text[1024] = {};
  ::GetDlgItemTextA(box, kBoxTextId, text, sizeof text);
  content.text = text;
  content.title = TextOf(box);
  ::EnumChildWindows(box, NoteErrorIcon, reinterpret_cast<LPARAM>(&content.error_icon));
  return content;
}

HWND FindDialog(DWORD thread, DWORD process) {
  Search search = {process, "#32770", nullptr};
  if (thread != 0) {
    ::EnumThreadWindows(thread, Consider, reinterpret_cast<LPARAM>(&search));
  } else {
    ::EnumWindows(Consider, reinterpret_cast<LPARAM>(&search));
  }
  return search.found;
}

HWND FindWindowOf(DWORD process, const char* window_class) {
  Search search = {process, window_class, nullptr};
  ::EnumWindows(Consider, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Press(HWND dialog, int id) {
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

DialogDriver::DialogDriver(std::function<bool(HWND)> next, unsigned deadline_ms)
    : next_(std::move(next)), deadline_(::GetTickCount64() + deadline_ms) {
  active_driver = this;
  timer_ = ::SetTimer(nullptr, 0, 20, Tick);
}

DialogDriver::~DialogDriver() {
  ::KillTimer(nullptr, timer_);
  active_driver = nullptr;
}

void CALLBACK DialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  DialogDriver* d = active_driver;
  if (d == nullptr) return;
  const HWND dialog = FindDialog(::GetCurrentThreadId());
  if (::GetTickCount64() > d->deadline_) {
    d->timed_out_ = d->timed_out_ || dialog != nullptr || !d->done_;
    if (dialog != nullptr) Press(dialog, IDCANCEL);
    return;
  }
  // A dialog that was handled stays visible until its loop has seen the press.
  if (dialog == nullptr || dialog == d->last_ || d->done_) return;
  d->last_ = dialog;
  ++d->handled_;
  d->done_ = !d->next_(dialog);
}

}  // namespace unwrap::test
