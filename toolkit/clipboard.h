// The system's clipboard, as text.
#pragma once

#include <optional>
#include <string>

class TClipboard {
 public:
  // True when the clipboard holds text.
  bool HasText() const;
  // The clipboard's text in UTF-8; nullopt when it holds none, or text that UTF-8 cannot carry
  // exactly (on Windows, UTF-16 with a lone surrogate).
  std::optional<std::string> AsText() const;
  // Puts `utf8` on the clipboard as text, in place of what it held.
  void SetAsText(const std::string& utf8);
};

// The one clipboard object.
TClipboard* Clipboard();
