// The Win32 backend's native parts of the toolkit's classes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/button.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/menus.h"
#include "toolkit/open_dialog.h"
#include "toolkit/progress_bar.h"
#include "toolkit/timer.h"

namespace toolkit_win32 {

// Captions of a form's description are UTF-8, the encoding of the sources; paths, the title and
// messages are in the system's ANSI code page and go to the A calls as they are.
std::wstring Widen(const std::string& utf8);
// And back: the system's UTF-16 as UTF-8.
std::string Utf8(std::wstring_view wide);

// Registers a window class of this module once; its windows find their object through
// GWLP_USERDATA.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background);

// The object that a window of ours or a control carries.
template <class T>
T* ObjectOf(HWND window) {
  return reinterpret_cast<T*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// True when `window` is a form's own window.
bool IsFormWindow(HWND window);

// Makes the native child window of `control` on its form, in the form's font.
HWND CreateControl(TForm* form, TControl* control, const wchar_t* window_class, DWORD style);
// Takes a control off its form before its window goes.
void DestroyControl(TForm* form, HWND window);

// The form's context menu and its items in the system menu: true when `message` was one of
// theirs, handled.
bool HandleMenuMessage(TForm& form, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace toolkit_win32

class TApplication::Impl {
 public:
  HINSTANCE instance = nullptr;
  // A zero-sized window that owns every form and carries the title, so that the taskbar shows
  // the title and the forms have no entries of their own.
  HWND owner = nullptr;
  HICON icon = nullptr;
  // The icon's own small drawing for title bars and the taskbar, not the large one scaled down.
  HICON small_icon = nullptr;
};

class TForm::Impl {
 public:
  struct Control {
    HWND window;
    TControlProps props;
  };

  HWND window = nullptr;
  // The pixels per inch that the window is laid out for; the description is at 96.
  int dpi = 96;
  HFONT font = nullptr;
  bool own_font = false;
  std::vector<Control> controls;  // in tab order
};

class TButton::Impl {
 public:
  HWND window = nullptr;
};

class TLabel::Impl {
 public:
  HWND window = nullptr;
  // The tool tip's own window, which shows the hint over the label.
  HWND tip = nullptr;
};

class TProgressBar::Impl {
 public:
  HWND window = nullptr;
  // What the native bar shows, so that it is told only of changes.
  int shown_max = -1;
  int shown_position = -1;
};

class TTimer::Impl {
 public:
  HWND window = nullptr;  // a message-only window that receives the ticks
};

class TOpenDialog::Impl {};
