// The parts of the toolkit that are the same on every host.
#include <algorithm>

#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/progress_bar.h"

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  // A component deleted early leaves its owner's list here, so the owner does not delete it again.
  if (owner_ != nullptr) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() {
  // No iterator is kept across the delete, since each destructor erases from components_.
  while (!components_.empty()) {
    TComponent* newest = components_.back();
    delete newest;  // its destructor takes it off the list
  }
}

TControl::TControl(TForm* Owner, TControlProps props)
    : TComponent(Owner), form_(Owner), props_(std::move(props)) {}

void TForm::DoCreate() {
  if (OnCreate) Dispatch([&] { OnCreate(this); });
}

TNativeProgress NativeProgress(int64_t min, int64_t max, int64_t position, int steps) {
  // Subtracting as unsigned keeps a range as wide as int64_t itself from overflowing.
  const uint64_t span = max > min ? static_cast<uint64_t>(max) - static_cast<uint64_t>(min) : 0;
  const int64_t clamped = std::clamp(position, std::min(min, max), std::max(min, max));
  const uint64_t offset = static_cast<uint64_t>(clamped) - static_cast<uint64_t>(min);
  const int resolution = std::max(steps, 1);
  // A span within the resolution maps one to one: 0 to 50 at 20 with 100 steps gives {50, 20}.
  if (span <= static_cast<uint64_t>(resolution)) {
    return {static_cast<int>(span), static_cast<int>(offset)};
  }
  // Wider spans are scaled in double and truncated: 0 to 1000 at 255 with 100 steps gives {100,
  // 25}.
  const double shown = static_cast<double>(offset) / static_cast<double>(span) * resolution;
  return {resolution, std::min(resolution, static_cast<int>(shown))};
}
