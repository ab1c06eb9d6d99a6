// The X11 clipboard asked for its bytes directly: Qt hands the common text targets (UTF8_STRING,
// STRING) only decoded into a QString, which replaces the bytes that are not valid text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace toolkit_qt {

struct SelectionBytes {
  std::string target;
  std::string bytes;
};

// The CLIPBOARD selection's bytes in the first of `targets` that its owner offers, asked for on a
// connection of this call's own to the display of DISPLAY. nullopt where there is no display,
// no owner, none of the targets, or no answer in time. The owner must be another process: this
// one answers only from its event loop, which waits meanwhile.
std::optional<SelectionBytes> ReadClipboardSelection(const std::vector<std::string>& targets);

}  // namespace toolkit_qt
