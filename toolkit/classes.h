// The base classes of the toolkit: objects, owned components, event handlers.
#pragma once

#include <functional>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event handler; Sender is the component that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component is destroyed by its owner, after the owner's own destructor has run, newest
// first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

 protected:
  // Destroys every owned component now, newest first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};
