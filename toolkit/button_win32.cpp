#include "toolkit/win32/impl.h"

// Its clicks reach the form's window as WM_COMMAND, which finds the button on the control.
TButton::TButton(TForm* Owner, TControlProps props)
    : TControl(Owner, std::move(props)), impl_(std::make_unique<Impl>()) {
  impl_->window = toolkit_win32::CreateControl(form_, this, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON);
}

TButton::~TButton() { toolkit_win32::DestroyControl(form_, impl_->window); }
