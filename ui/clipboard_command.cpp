#include "ui/clipboard_command.h"

#include <optional>

#include "conversion/paragraphs.h"
#include "conversion/text_join.h"
#include "toolkit/clipboard.h"

namespace unwrap {

bool UnwrapClipboardText(Mode mode) {
  std::optional<TClipboardText> text = Clipboard()->AsText();
  if (!text) return false;
  text->bytes = mode == Mode::kJoinEveryLine
                    ? JoinInput(text->bytes, mode)
                    : JoinParagraphsOfInput(text->bytes, mode == Mode::kDehyphenate);
  Clipboard()->SetAsText(*text);
  return true;
}

}  // namespace unwrap
