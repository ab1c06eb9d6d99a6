#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/controls.h"

// Min, Max and Position are 64-bit; the backend scales them to the native bar's range and
// repaints only when what it shows changes.
class TProgressBar : public TControl {
 public:
  TProgressBar(TForm* Owner, TControlProps props);
  ~TProgressBar() override;

  int64_t Min() const { return min_; }
  int64_t Max() const { return max_; }
  int64_t Position() const { return position_; }
  void SetMin(int64_t min);
  void SetMax(int64_t max);
  void SetPosition(int64_t position);

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  int64_t min_ = 0;
  int64_t max_ = 100;
  int64_t position_ = 0;
  std::unique_ptr<Impl> impl_;
};
