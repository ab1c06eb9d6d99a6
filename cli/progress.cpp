#include "cli/progress.h"

#include <cstdio>

namespace unwrap {
namespace {

// Smaller files convert faster than a bar could be read.
constexpr int64_t kMinSizeForBar = 16 << 20;
constexpr int kBarWidth = 40;

}  // namespace

TerminalProgress::TerminalProgress(std::string name, bool enabled)
    : name_(std::move(name)), enabled_(enabled && StandardErrorIsTerminal()) {}

TerminalProgress::~TerminalProgress() { Clear(); }

void TerminalProgress::SetProgressMax(int64_t max) {
  max_ = max;
  if (max_ < kMinSizeForBar) enabled_ = false;
}

void TerminalProgress::SetProgressPosition(int64_t position) {
  position_ = position;
  if (!enabled_ || max_ <= 0) return;
  if (position == 0 && percent_ > 0) {  // the run has ended
    Clear();
    percent_ = -1;
    return;
  }
  const int percent = position <= 0 ? 0 : static_cast<int>(position * 100 / max_);
  if (percent == percent_) return;
  percent_ = percent;
  Draw(percent);
}

void TerminalProgress::Draw(int percent) {
  const int filled = percent * kBarWidth / 100;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%% %s", filled, "########################################",
               kBarWidth - filled, "", percent, name_.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void TerminalProgress::Clear() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace unwrap
