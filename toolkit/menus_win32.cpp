// Menus on Windows: a popup menu made afresh each time it opens, and the same items at the end
// of the form's system menu, made afresh each time that opens.
#include "toolkit/win32/impl.h"

namespace {

// Item i has the number kFirstItem + 16 i: the system menu keeps the low four bits of a command
// for itself.
constexpr UINT kFirstItem = 0x1000;
constexpr UINT kItemStep = 16;

void AppendItems(HMENU menu, const TPopupMenu& popup) {
  UINT id = kFirstItem;
  for (const TMenuItem* item : popup.Items()) {
    if (item->Caption == "-") {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      const std::wstring caption = toolkit_win32::Widen(item->Caption);
      MENUITEMINFOW info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
      info.fType = item->RadioItem ? MFT_RADIOCHECK : MFT_STRING;
      info.fState = (item->Checked ? MFS_CHECKED : MFS_UNCHECKED) |
                    (item->Enabled ? MFS_ENABLED : MFS_GRAYED);
      info.wID = id;
      info.dwTypeData = const_cast<wchar_t*>(caption.c_str());
      ::InsertMenuItemW(menu, ::GetMenuItemCount(menu), TRUE, &info);
    }
    id += kItemStep;
  }
}

// The item of command `id`, if it is one of the menu's.
TMenuItem* ItemOf(const TPopupMenu& popup, UINT id) {
  if (id < kFirstItem || (id - kFirstItem) % kItemStep != 0) return nullptr;
  const size_t index = (id - kFirstItem) / kItemStep;
  return index < popup.Items().size() ? popup.Items()[index] : nullptr;
}

void Choose(TMenuItem* item) {
  if (item != nullptr && item->Enabled && item->OnClick) Dispatch([&] { item->OnClick(item); });
}

// The system menu without the items of ours that its last opening added.
void RemoveItems(HMENU menu) {
  for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_DATA;
    if (::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) &&
        info.dwItemData == kFirstItem) {
      ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
  }
}

// Marks the items from position `from` on as ours.
void MarkItems(HMENU menu, int from) {
  for (int i = from; i < ::GetMenuItemCount(menu); ++i) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    info.dwItemData = kFirstItem;
    ::SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
  }
}

}  // namespace

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) Dispatch([&] { OnPopup(this); });
  const HMENU menu = ::CreatePopupMenu();
  AppendItems(menu, *this);
  ::SetForegroundWindow(form_->Handle());
  const UINT chosen = static_cast<UINT>(::TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, form_->Handle(), nullptr));
  ::DestroyMenu(menu);
  Choose(ItemOf(*this, chosen));
}

namespace toolkit_win32 {

bool HandleMenuMessage(TForm& form, UINT message, WPARAM wparam, LPARAM lparam) {
  TPopupMenu* popup = form.PopupMenu;
  if (popup == nullptr) return false;
  switch (message) {
    case WM_CONTEXTMENU: {
      int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
      // From the keyboard (Shift+F10, the Menu key): at the control that has the focus.
      if (lparam == -1) {
        const HWND at = ::GetFocus() != nullptr ? ::GetFocus() : form.Handle();
        RECT r;
        ::GetWindowRect(at, &r);
        x = (r.left + r.right) / 2;
        y = (r.top + r.bottom) / 2;
      }
      popup->Popup(x, y);
      return true;
    }
    case WM_INITMENUPOPUP: {
      if (HIWORD(lparam) == 0) return false;
      const HMENU system = reinterpret_cast<HMENU>(wparam);
      if (popup->OnPopup) Dispatch([&] { popup->OnPopup(popup); });
      RemoveItems(system);
      const int from = ::GetMenuItemCount(system);
      ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
      AppendItems(system, *popup);
      MarkItems(system, from);
      return false;  // the system goes on to set up its own items
    }
    case WM_SYSCOMMAND: {
      TMenuItem* item = ItemOf(*popup, static_cast<UINT>(wparam & 0xFFF0));
      if (item == nullptr) return false;
      Choose(item);
      return true;
    }
    default: return false;
  }
}

}  // namespace toolkit_win32
