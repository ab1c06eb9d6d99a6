// Components and controls: the same on every host.
#include "toolkit/controls.h"

#include <algorithm>

// TForm is a TComponent: a control's owner is its form.
#include "toolkit/form.h"

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* newest = components_.back();
    delete newest;  // its destructor takes it off the list
  }
}

TControl::TControl(TForm* Owner, TControlProps props)
    : TComponent(Owner), form_(Owner), props_(std::move(props)) {}
