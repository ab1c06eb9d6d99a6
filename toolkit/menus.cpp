// Menus: the parts that are the same on every host.
#include "toolkit/menus.h"

#include <algorithm>

#include "toolkit/form.h"

TMenuItem::TMenuItem(TPopupMenu* Owner, std::string caption, bool radio_item)
    : TComponent(Owner), Caption(std::move(caption)), RadioItem(radio_item), menu_(Owner) {
  menu_->items_.push_back(this);
}

TMenuItem::~TMenuItem() { std::erase(menu_->items_, this); }

TPopupMenu::TPopupMenu(TForm* Owner) : TComponent(Owner), form_(Owner) { form_->PopupMenu = this; }

TPopupMenu::~TPopupMenu() {
  DestroyComponents();
  if (form_->PopupMenu == this) form_->PopupMenu = nullptr;
}
