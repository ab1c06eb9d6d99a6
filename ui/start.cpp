/*
 * Reads leading options in one pass, stops at the first argument that is none, and moves the rest
 * into the request.
 */
#include "ui/start.h"

#include <iterator>

#include "ui/handoff.h"

namespace unwrap {

StartRequest ParseStart(std::vector<CommandLineArgument> arguments) {
  StartRequest request;
  auto first_file = arguments.begin();
  // An argument that carries an error ends the options and becomes the first file, error included.
  for (; first_file != arguments.end() && first_file->error == 0; ++first_file) {
    const std::string& option = first_file->text;
    if (option == "--paragraphs") {
      // --dehyphenate keeps paragraphs too, so a later --paragraphs must not undo it.
      if (request.mode != Mode::kDehyphenate) request.mode = Mode::kParagraphs;
    } else if (option == "--dehyphenate") {
      request.mode = Mode::kDehyphenate;
    } else if (option == "--one-window" && kTakesOneWindow) {
      request.one_window = true;
    } else {
      if (option == "--") ++first_file;
      break;
    }
  }
  request.files.assign(std::make_move_iterator(first_file),
                       std::make_move_iterator(arguments.end()));
  return request;
}

}  // namespace unwrap
