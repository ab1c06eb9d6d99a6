// Labels on Windows: a STATIC control, whose text the system's accessibility reads as its name,
// and a tool tip of its own for the hint.
#include <cstddef>

#include "runtime/win32/names.h"
#include "toolkit/win32/impl.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace {

// The size that every version of the common controls takes, with or without the manifest.
constexpr UINT kToolInfoSize = offsetof(TTTOOLINFOW, lpReserved);

TTTOOLINFOW ToolOf(const TLabel::Impl& impl, wchar_t* text) {
  TTTOOLINFOW info = {};
  info.cbSize = kToolInfoSize;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = ::GetParent(impl.window);
  info.uId = reinterpret_cast<UINT_PTR>(impl.window);
  info.lpszText = text;
  return info;
}

}  // namespace

TLabel::TLabel(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  // SS_NOTIFY lets the pointer reach the label, so that the tool tip sees it rest there.
  impl_->window = toolkit_win32::CreateControl(form_, this, L"STATIC",
                                               SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS | SS_NOTIFY);
  impl_->tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form_->Handle(),
                                 nullptr, Application->impl()->instance, nullptr);
  if (impl_->tip != nullptr && impl_->window != nullptr) {
    wchar_t none[] = L"";
    TTTOOLINFOW info = ToolOf(*impl_, none);
    ::SendMessageW(impl_->tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

TLabel::~TLabel() {
  if (impl_->tip != nullptr) ::DestroyWindow(impl_->tip);
  toolkit_win32::DestroyControl(form_, impl_->window);
}

void TLabel::SetCaption(const std::string& caption) {
  props_.caption = caption;
  ::SetWindowTextW(impl_->window, toolkit_win32::Widen(caption).c_str());
}

void TLabel::SetHint(const std::string& hint) {
  hint_ = hint;
  if (impl_->tip == nullptr) return;
  std::wstring text = toolkit_win32::Widen(hint);
  TTTOOLINFOW info = ToolOf(*impl_, text.data());
  ::SendMessageW(impl_->tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

std::string CaptionOfPath(const std::string& path) {
  return toolkit_win32::Utf8(unwrap::WideOf(path));
}
