// What every visible control of a form has: bounds, anchors, tab order.
#pragma once

#include <string>

#include "toolkit/classes.h"

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

// A control's settings from its form's description; sizes at 96 pixels per inch.
struct TControlProps {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  TAnchors anchors = akLeft | akTop;
  int tab_order = 0;
  std::string caption;
};

class TForm;

// A control lives on the form that owns it; the backend makes its native window at once.
class TControl : public TComponent {
 public:
  int Left() const { return props_.left; }
  int Top() const { return props_.top; }
  int Width() const { return props_.width; }
  int Height() const { return props_.height; }
  TAnchors Anchors() const { return props_.anchors; }
  int TabOrder() const { return props_.tab_order; }
  const std::string& Caption() const { return props_.caption; }

 protected:
  TControl(TForm* Owner, TControlProps props);

  TForm* form_;
  TControlProps props_;
};
