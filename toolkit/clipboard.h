// The system's clipboard, as text.
#pragma once

#include <optional>
#include <string>

// A clipboard's text as the clipboard holds it, so that a text made from it goes back the same
// way: bytes are never decoded and encoded again on the way, which would replace what is not
// valid text.
struct TClipboardText {
  enum Form {
    kUtf8,    // UTF-8, or what the clipboard offered as UTF-8, valid or not
    kLatin1,  // one byte a character (X11's STRING)
  };
  std::string bytes;
  Form form = kUtf8;
};

class TClipboard {
 public:
  // How a program with no window reaches the clipboard.
  enum Route {
    kReachable,  // as any program does
    kNoSeat,     // not at all: a Wayland compositor with no seat has no selection
    kNoFocus,    // not: the Wayland compositor gave its window of a moment no focus
  };
  // Called before the application starts by a program that makes no window: on Wayland, reaches
  // the clipboard through the compositor's data-control protocol, or else through a window that
  // has the focus for a moment.
  static Route ForNoWindow();
  // True when the clipboard holds text.
  bool HasText() const;
  // The clipboard's text; nullopt when it holds none, or text that cannot pass exactly (on
  // Windows, UTF-16 with a lone surrogate, which UTF-8 cannot carry).
  std::optional<TClipboardText> AsText() const;
  // Puts `text` on the clipboard, in place of what it held, in its form.
  void SetAsText(const TClipboardText& text);
  // Where the clipboard lasts only as long as the program that put text there (X11, Wayland):
  // serves this program's text until another program takes the clipboard. Elsewhere, or when
  // the clipboard is not this program's, returns at once.
  void KeepUntilTaken();
};

// The one clipboard object.
TClipboard* Clipboard();
