// A form's context menu: items with captions, check marks and click handlers, opened by a right
// click, Shift+F10 or the Menu key; on Windows its items also stand in the form's system menu.
#pragma once

#include <string>
#include <vector>

#include "toolkit/classes.h"

class TForm;
class TPopupMenu;

// One entry of a menu, shown as its fields say whenever the menu opens; the caption "-" is a
// separating line.
class TMenuItem : public TComponent {
 public:
  TMenuItem(TPopupMenu* Owner, std::string caption, bool radio_item = false);
  ~TMenuItem() override;

  std::string Caption;
  // A radio item shows its check as a dot, one of a choice.
  bool RadioItem;
  bool Checked = false;
  bool Enabled = true;
  TNotifyEvent OnClick;

 private:
  TPopupMenu* menu_;
};

class TPopupMenu : public TComponent {
 public:
  // Becomes the context menu of `Owner`.
  explicit TPopupMenu(TForm* Owner);
  ~TPopupMenu() override;

  // In the order they were made.
  const std::vector<TMenuItem*>& Items() const { return items_; }

  // Runs before the menu opens, wherever it is opened from, so that its items show what holds
  // then.
  TNotifyEvent OnPopup;

  // Opens the menu at the screen point (x, y) and waits for the choice; the chosen item's
  // OnClick runs once the menu has closed.
  void Popup(int x, int y);

 private:
  friend class TMenuItem;

  TForm* form_;
  std::vector<TMenuItem*> items_;
};
