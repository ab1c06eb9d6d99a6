// The Wayland clipboard for a program with no focused window. A compositor hands the selection
// only to the client with the keyboard's focus, except through its data-control protocol (ext or
// wlr), which KDE Plasma and the wlroots compositors offer. Elsewhere this program does as
// wl-clipboard does: a window of one pixel has the focus for the moment of the read and the
// write, and the text is served after it has gone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace toolkit_qt {

class WindowlessSelection {
 public:
  enum Way { kNone, kDataControl, kFocusedSurface };
  // What a look at the compositor found.
  struct Found {
    bool compositor = false;  // false: no compositor answered at WAYLAND_DISPLAY
    bool seat = false;        // false: there is no clipboard for anyone
    Way way = kNone;          // kNone: the compositor gave neither way
    std::unique_ptr<WindowlessSelection> selection;
  };
  // Connects to the compositor of WAYLAND_DISPLAY on a connection of its own; the focused
  // surface, where it is the way, has the focus on return.
  static Found Connect();

  ~WindowlessSelection();
  WindowlessSelection(const WindowlessSelection&) = delete;
  WindowlessSelection& operator=(const WindowlessSelection&) = delete;

  // The types that the clipboard's owner offers; empty when nobody owns it.
  std::vector<std::string> Types() const;
  // The selection's bytes as `type`; nullopt when the owner does not hand them in time. The owner
  // must be another process.
  std::optional<std::string> Receive(const std::string& type);
  // Takes the clipboard, offering each pair's bytes as its type (types of the same bytes share
  // them); false when the compositor refuses it. The focused surface goes.
  using Bytes = std::shared_ptr<const std::string>;
  bool Own(std::vector<std::pair<std::string, Bytes>> offers);
  bool Owns() const;
  // Hands the bytes to every program that asks, each through a process of its own, until another
  // program takes the clipboard, or the compositor goes away. SIGPIPE and SIGCHLD are ignored
  // from then on.
  void ServeUntilTaken();

  struct State;

 private:
  explicit WindowlessSelection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace toolkit_qt
