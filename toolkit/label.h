// A line of text on a form, which assistive technology reads as a label.
#pragma once

#include <memory>
#include <string>

#include "toolkit/controls.h"

class TLabel : public TControl {
 public:
  TLabel(TForm* Owner, TControlProps props);
  ~TLabel() override;

  // UTF-8, as every caption; a caption wider than the label is cut with an ellipsis on the
  // screen, while assistive technology reads it whole.
  void SetCaption(const std::string& caption);
  // The tool tip that a pointer resting on the label shows; none while it is empty.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::string hint_;
  std::unique_ptr<Impl> impl_;
};

// A path as a caption shows it: the host's 8-bit name made UTF-8.
std::string CaptionOfPath(const std::string& path);
