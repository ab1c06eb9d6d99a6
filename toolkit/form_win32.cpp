#include <algorithm>
#include <cwchar>
#include <iterator>

#include "toolkit/copy_data.h"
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

// A length of the 96-dpi description at `dpi`, rounded as the system's MulDiv rounds.
int Scaled(int length, int dpi) { return ::MulDiv(length, dpi, 96); }

// The calls of newer systems, where they exist: older ones know one DPI for every monitor.
template <class Function>
Function SystemCall(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

int ScreenDpi() {
  const HDC dc = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

int DpiOf(HWND window) {
  static const auto get_dpi_for_window = SystemCall<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  const UINT dpi = get_dpi_for_window != nullptr ? get_dpi_for_window(window) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : ScreenDpi();
}

// The window size for a client area of `width` x `height` at `dpi`.
SIZE FrameFor(int width, int height, DWORD style, DWORD ex_style, int dpi) {
  static const auto adjust_for_dpi =
      SystemCall<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT frame = {0, 0, width, height};
  if (adjust_for_dpi == nullptr ||
      !adjust_for_dpi(&frame, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// A control of the 96-dpi description at `dpi`: its edges are scaled, so that neighbours stay
// neighbours.
TControlProps ScaledProps(TControlProps props, int dpi) {
  const int right = Scaled(props.left + props.width, dpi);
  const int bottom = Scaled(props.top + props.height, dpi);
  props.left = Scaled(props.left, dpi);
  props.top = Scaled(props.top, dpi);
  props.width = right - props.left;
  props.height = bottom - props.top;
  return props;
}

// Moves and sizes the controls as their anchors say, for a client area of `width` x `height`.
void ApplyAnchors(const TForm& form, int width, int height) {
  const TFormProps& design = form.Props();
  const int dpi = form.impl()->dpi;
  for (const TForm::Impl::Control& c : form.impl()->controls) {
    const TBounds b = AnchoredBounds(ScaledProps(c.props, dpi), Scaled(design.client_width, dpi),
                                     Scaled(design.client_height, dpi), width, height);
    ::MoveWindow(c.window, b.left, b.top, b.width, b.height, TRUE);
  }
}

void Rescale(TForm& form, int dpi, const RECT* frame);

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
  if (toolkit_win32::HandleMenuMessage(*form, message, wparam, lparam)) return 0;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        // A label's click (STN_CLICKED) has the same number: only a button's is a click.
        if (auto* button =
                dynamic_cast<TButton*>(ObjectOf<TControl>(reinterpret_cast<HWND>(lparam)));
            button != nullptr && button->OnClick) {
          Dispatch([&] { button->OnClick(button); });
        }
        return 0;
      }
      break;
    case WM_DROPFILES: {
      TWMDropFiles drop = {WM_DROPFILES, reinterpret_cast<HDROP>(wparam), 0};
      DropRelease release(drop.Drop);
      if (form->OnDropFiles) {
        Dispatch([&] { form->OnDropFiles(drop); });
      }
      return drop.Result;
    }
    case WM_COPYDATA: {
      const auto* sent = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      if (sent == nullptr || !form->OnCopyData) return 0;
      TWMCopyData data = {
          sent->dwData,
          sent->lpData != nullptr
              ? std::string_view(static_cast<const char*>(sent->lpData), sent->cbData)
              : std::string_view(),
          0};
      Dispatch([&] { form->OnCopyData(data); });
      return data.Result;
    }
    case WM_CLOSE: Dispatch([&] { form->Close(); }); return 0;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) ApplyAnchors(*form, LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_DPICHANGED:
      Rescale(*form, LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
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

// The form's font at the form's DPI, in its face where the system has it, else in the face of
// the default GUI font.
void MakeFont(const TFont& font, TForm::Impl& impl) {
  const HGDIOBJ gui_font = ::GetStockObject(DEFAULT_GUI_FONT);
  std::string face = font.name;
  if (!FontExists(face)) {
    LOGFONTA gui = {};
    ::GetObjectA(gui_font, sizeof gui, &gui);
    face = gui.lfFaceName;
  }
  const HFONT made =
      ::CreateFontA(-::MulDiv(font.points, impl.dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  impl.font = made != nullptr ? made : static_cast<HFONT>(gui_font);
  impl.own_font = made != nullptr;
}

// Lays the form out for `dpi`: the font, the controls, and the window in `frame`, or centred
// where it was at the size that its client area takes there.
void Rescale(TForm& form, int dpi, const RECT* frame) {
  TForm::Impl& impl = *form.impl();
  impl.dpi = dpi;
  // The old font goes once no control uses it any more.
  const HFONT old_font = impl.own_font ? impl.font : nullptr;
  MakeFont(form.Props().font, impl);
  for (const TForm::Impl::Control& c : impl.controls) {
    ::SendMessageW(c.window, WM_SETFONT, reinterpret_cast<WPARAM>(impl.font), TRUE);
  }
  if (old_font != nullptr) ::DeleteObject(old_font);
  RECT place;
  if (frame != nullptr) {
    place = *frame;
  } else {
    RECT now;
    ::GetWindowRect(impl.window, &now);
    const SIZE size =
        FrameFor(Scaled(form.Props().client_width, dpi), Scaled(form.Props().client_height, dpi),
                 static_cast<DWORD>(::GetWindowLongW(impl.window, GWL_STYLE)),
                 static_cast<DWORD>(::GetWindowLongW(impl.window, GWL_EXSTYLE)), dpi);
    const LONG x = (now.left + now.right - size.cx) / 2, y = (now.top + now.bottom - size.cy) / 2;
    place = {x, y, x + size.cx, y + size.cy};
  }
  ::SetWindowPos(impl.window, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The size may not have changed, and then no WM_SIZE lays the controls out.
  RECT client;
  ::GetClientRect(impl.window, &client);
  ApplyAnchors(form, client.right, client.bottom);
}

}  // namespace

TForm::TForm(TComponent* Owner, const TFormProps& props)
    : TComponent(Owner), props_(props), impl_(std::make_unique<Impl>()) {
  toolkit_win32::RegisterWindowClass(kFormClass, FormProc,
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  // Laid out for the primary monitor's DPI, where it opens; a window on another one is laid
  // out again below.
  impl_->dpi = ScreenDpi();
  MakeFont(props_.font, *impl_);
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_CONTROLPARENT;
  if (props_.border_style == bsDialog) {
    ex_style |= WS_EX_DLGMODALFRAME;
  } else {
    style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  }
  const SIZE frame =
      FrameFor(Scaled(props_.client_width, impl_->dpi), Scaled(props_.client_height, impl_->dpi),
               style, ex_style, impl_->dpi);
  const int width = frame.cx;
  const int height = frame.cy;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (props_.position == poDesktopCenter) {
    x = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  ::CreateWindowExW(ex_style, kFormClass, toolkit_win32::Widen(props_.caption).c_str(), style, x, y,
                    width, height, Application->impl()->owner, nullptr,
                    Application->impl()->instance, this);
  if (impl_->window != nullptr && DpiOf(impl_->window) != impl_->dpi) {
    Rescale(*this, DpiOf(impl_->window), nullptr);
  }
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
  TControlProps props = {control->Left(),   control->Top(),     control->Width(),
                         control->Height(), control->Anchors(), control->TabOrder(),
                         control->Caption()};
  const TControlProps bounds = ScaledProps(props, impl.dpi);
  const HWND window = ::CreateWindowExW(0, window_class, Widen(control->Caption()).c_str(),
                                        WS_CHILD | WS_VISIBLE | style, bounds.left, bounds.top,
                                        bounds.width, bounds.height, impl.window, nullptr,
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
  impl.controls.insert(next, {window, std::move(props)});
  return window;
}

void DestroyControl(TForm* form, HWND window) {
  std::erase_if(form->impl()->controls,
                [&](const TForm::Impl::Control& c) { return c.window == window; });
  if (::IsWindow(window)) ::DestroyWindow(window);
}

}  // namespace toolkit_win32
