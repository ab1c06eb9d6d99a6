#pragma once

#include <memory>

#include "toolkit/classes.h"

// Ticks every Interval milliseconds while enabled, on the event loop's thread.
class TTimer : public TComponent {
 public:
  TTimer(TComponent* Owner, bool enabled, unsigned interval_ms);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }

  TNotifyEvent OnTimer;

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  bool enabled_;
  unsigned interval_;
  std::unique_ptr<Impl> impl_;
};
