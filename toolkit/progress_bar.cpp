// The progress bar's values: the same on every host; the backend shows them.
#include "toolkit/progress_bar.h"

void TProgressBar::SetMax(int64_t max) {
  max_ = max;
  Show();
}

void TProgressBar::SetPosition(int64_t position) {
  position_ = position;
  Show();
}
