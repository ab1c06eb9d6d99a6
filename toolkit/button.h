/*
 * Declares a push button whose clicks run OnClick through Dispatch; Impl holds the host's native
 * widget.
 */
#pragma once

#include <memory>

#include "toolkit/controls.h"

class TButton : public TControl {
 public:
  TButton(TForm* Owner, TControlProps props);
  ~TButton() override;

  TNotifyEvent OnClick;

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};
