#include <algorithm>
#include <cwchar>
#include <iterator>

#include "toolkit/rules.h"
#include "toolkit/shell.h"
#include "toolkit/win32/impl.h"

namespace {

using toolkit_win32::ObjectOf;

constexpr wchar_t kFormClass[] = L"UnwrapForm";

// Frees the dropped set however its handler ends.
class DropRelease {
 public:
  explicit DropRelease(HDROP drop) : drop_(drop) {}
  ~DropRelease() { ::DragFinish(drop_); }
  DropRelease(const DropRelease&) = delete;
  DropRelease& operator=(const DropRelease&) = delete;

 private:
  HDROP drop_;
};

// Moves and sizes the controls as their anchors say, for a client area of `width` x `height`.
void ApplyAnchors(const TForm& form, int width, int height) {
  const TFormProps& design = form.Props();
  for (const TForm::Impl::Control& c : form.impl()->controls) {
    const TBounds b =
        AnchoredBounds(c.props, design.client_width, design.client_height, width, height);
    ::MoveWindow(c.window, b.left, b.top, b.width, b.height, TRUE);
  }
}

// Each message of a form becomes one call, through Dispatch, so that an error that escapes a
// handler is shown in the error box.
LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->impl()->window = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  TForm* form = ObjectOf<TForm>(window);
  if (form == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        if (TButton* button = ObjectOf<TButton>(reinterpret_cast<HWND>(lparam));
            button != nullptr && button->OnClick) {
          Dispatch([&] { button->OnClick(button); });
        }
        return 0;
      }
      break;
    case WM_DROPFILES: {
      TWMDropFiles drop = {WM_DROPFILES, reinterpret_cast<HDROP>(wparam), 0};
      DropRelease release(drop.Drop);
      if (form->OnDropFiles) Dispatch([&] { form->OnDropFiles(drop); });
      return drop.Result;
    }
    case WM_CLOSE: Dispatch([&] { form->Close(); }); return 0;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) ApplyAnchors(*form, LOWORD(lparam), HIWORD(lparam));
      return 0;
    default: break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

int CALLBACK NoteFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FontExists(const std::string& name) {
  LOGFONTA wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  if (name.empty() || name.size() >= sizeof wanted.lfFaceName) return false;
  name.copy(wanted.lfFaceName, name.size());
  bool found = false;
  const HDC dc = ::GetDC(nullptr);
  ::EnumFontFamiliesExA(dc, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, dc);
  return found;
}

// The form's font where the system has it, else the default GUI font.
void MakeFont(const TFont& font, TForm::Impl& impl) {
  if (FontExists(font.name)) {
    const HDC dc = ::GetDC(nullptr);
    const int height = -::MulDiv(font.points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, dc);
    impl.font = ::CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, font.name.c_str());
    impl.own_font = impl.font != nullptr;
  }
  if (impl.font == nullptr) impl.font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

TForm::TForm(TComponent* Owner, const TFormProps& props)
    : TComponent(Owner), props_(props), impl_(std::make_unique<Impl>()) {
  toolkit_win32::RegisterWindowClass(kFormClass, FormProc,
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  MakeFont(props_.font, *impl_);
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_CONTROLPARENT;
  if (props_.border_style == bsDialog) {
    ex_style |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  }
  RECT frame = {0, 0, props_.client_width, props_.client_height};
  ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (props_.position == poDesktopCenter) {
    x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  ::CreateWindowExW(ex_style, kFormClass, toolkit_win32::Widen(props_.caption).c_str(), style, x, y,
                    width, height, Application->impl()->owner, nullptr,
                    Application->impl()->instance, this);
}

TForm::~TForm() {
  // The controls go while their form and its window still exist.
  DestroyComponents();
  if (impl_->window != nullptr) {
    ::SetWindowLongPtrW(impl_->window, GWLP_USERDATA, 0);
    ::DestroyWindow(impl_->window);
  }
  if (impl_->own_font) ::DeleteObject(impl_->font);
}

HWND TForm::Handle() const { return impl_->window; }

void TForm::Show() {
  ::ShowWindow(impl_->window, SW_SHOW);
  ::UpdateWindow(impl_->window);
  if (!impl_->controls.empty()) ::SetFocus(impl_->controls.front().window);
}

void TForm::Hide() { ::ShowWindow(impl_->window, SW_HIDE); }

bool TForm::Visible() const { return ::IsWindowVisible(impl_->window) != FALSE; }

namespace toolkit_win32 {

bool IsFormWindow(HWND window) {
  wchar_t name[std::size(kFormClass) + 1] = {};
  return ::GetClassNameW(window, name, static_cast<int>(std::size(name))) != 0 &&
         std::wcscmp(name, kFormClass) == 0;
}

HWND CreateControl(TForm* form, TControl* control, const wchar_t* window_class, DWORD style) {
  TForm::Impl& impl = *form->impl();
  const HWND window = ::CreateWindowExW(
      0, window_class, Widen(control->Caption()).c_str(), WS_CHILD | WS_VISIBLE | style,
      control->Left(), control->Top(), control->Width(), control->Height(), impl.window, nullptr,
      Application->impl()->instance, nullptr);
  if (window == nullptr) return nullptr;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(impl.font), FALSE);
  // The order of the child windows is the tab order.
  const auto next = std::find_if(
      impl.controls.begin(), impl.controls.end(),
      [&](const TForm::Impl::Control& c) { return c.props.tab_order > control->TabOrder(); });
  const HWND after = next == impl.controls.begin() ? HWND_TOP : std::prev(next)->window;
  ::SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TControlProps props = {control->Left(),   control->Top(),     control->Width(),
                         control->Height(), control->Anchors(), control->TabOrder(),
                         control->Caption()};
  impl.controls.insert(next, {window, std::move(props)});
  return window;
}

void DestroyControl(TForm* form, HWND window) {
  std::erase_if(form->impl()->controls,
                [&](const TForm::Impl::Control& c) { return c.window == window; });
  if (::IsWindow(window)) ::DestroyWindow(window);
}

}  // namespace toolkit_win32
