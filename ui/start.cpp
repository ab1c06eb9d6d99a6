#include "ui/start.h"

#include <iterator>

namespace unwrap {

StartRequest ParseStart(std::vector<CommandLineArgument> arguments) {
  auto first_file = arguments.begin();
  if (first_file != arguments.end() && first_file->error == 0 && first_file->text == "--") {
    ++first_file;
  }
  StartRequest request;
  request.files.assign(std::make_move_iterator(first_file),
                       std::make_move_iterator(arguments.end()));
  return request;
}

}  // namespace unwrap
