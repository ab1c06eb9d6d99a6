/*
 * Reads the clipboard's text, joins it and writes it back, turning a refusal into an error box and
 * exit status.
 */
#include "ui/clipboard_command.h"

#include <optional>
#include <stdexcept>

#include "conversion/paragraphs.h"
#include "conversion/text_join.h"
#include "toolkit/application.h"
#include "toolkit/clipboard.h"

namespace unwrap {

bool UnwrapClipboardText(Mode mode) {
  std::optional<TClipboardText> text = Clipboard()->AsText();
  if (!text) return false;
  // Only the bytes are replaced; the rest of the value goes back to SetAsText as it was read.
  text->bytes = mode == Mode::kJoinEveryLine
                    ? JoinInput(text->bytes, mode)
                    : JoinParagraphsOfInput(text->bytes, mode == Mode::kDehyphenate);
  Clipboard()->SetAsText(*text);
  return true;
}

int JoinClipboardOrSay(Mode mode) {
  if (UnwrapClipboardText(mode)) return 0;
  // False alone does not tell absent text from text that AsText refused, so HasText picks the
  // message.
  Application->ShowException(std::runtime_error(
      Clipboard()->HasText() ? "The clipboard's text is not valid text; it is left as it is."
                             : "The clipboard holds no text."));
  return 1;
}

}  // namespace unwrap
