#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/controls.h"
#include "toolkit/rules.h"

// Max and Position are 64-bit, the minimum is 0; the backend scales them to the native bar's
// range and repaints only when what it shows changes.
class TProgressBar : public TControl {
 public:
  TProgressBar(TForm* Owner, TControlProps props);
  ~TProgressBar() override;

  int64_t Min() const { return kMin; }
  int64_t Max() const { return max_; }
  int64_t Position() const { return position_; }
  void SetMax(int64_t max);
  void SetPosition(int64_t position);
  // What assistive technology calls the bar, which shows no text of its own.
  void SetAccessibleName(const std::string& name);

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  static constexpr int64_t kMin = 0;
  // The backend's part: puts Min, Max and Position on the native bar.
  void Show();

  int64_t max_ = 100;
  int64_t position_ = 0;
  std::unique_ptr<Impl> impl_;
};
