// What the window program answers on its command line instead of opening its window.
#pragma once

namespace unwrap {

// When the first argument asks for the help or the version, prints it and returns true: only
// these two take the place of a file name, which -- gives back. False otherwise, and on hosts
// whose program answers no such request.
bool AnswerRequest(int argc, char** argv);

}  // namespace unwrap
