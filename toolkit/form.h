// A top-level window with its settings, creation handler, and handlers of what other programs
// hand it: dropped files and blocks of bytes.
#pragma once

#include <memory>
#include <string>

#include "toolkit/classes.h"
#include "toolkit/handles.h"

struct TWMCopyData;
struct TWMDropFiles;
class TPopupMenu;

enum TBorderStyle { bsSizeable, bsDialog };
enum TPosition { poDesigned, poDesktopCenter };
enum TColor { clBtnFace };

struct TFont {
  std::string name;  // used where the system has it, else the system's sans-serif font
  int points = 8;
};

// A form's settings from its description; sizes at 96 pixels per inch.
struct TFormProps {
  std::string caption;
  int client_width = 0;
  int client_height = 0;
  TBorderStyle border_style = bsSizeable;  // bsDialog: fixed frame, close box, system menu
  TPosition position = poDesigned;
  TColor color = clBtnFace;
  TFont font;
};

class TForm : public TComponent {
 public:
  TForm(TComponent* Owner, const TFormProps& props);
  ~TForm() override;

  const TFormProps& Props() const { return props_; }
  // The native window, as the shell's drop registration takes it.
  HWND Handle() const;
  void Show();
  void Hide();
  // Closing the main form ends the application once control is back in its event loop; any
  // other form is hidden.
  void Close();
  bool Visible() const;

  // Runs OnCreate; an error that escapes it is shown in the error box, and creation goes on.
  void DoCreate();

  TNotifyEvent OnCreate;
  // The handler of WM_DROPFILES; the backend frees the dropped set after it returns.
  std::function<void(TWMDropFiles& Message)> OnDropFiles;
  // The handler of WM_COPYDATA: a block that another program of the session sends the form.
  std::function<void(TWMCopyData& Message)> OnCopyData;
  // The menu that a right click, Shift+F10 or the Menu key opens on the form, if any; on
  // Windows its items also stand at the end of the form's system menu.
  TPopupMenu* PopupMenu = nullptr;

  class Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  TFormProps props_;
  std::unique_ptr<Impl> impl_;
};
