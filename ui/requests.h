// What the window program answers on its command line instead of opening its window.
#pragma once

#include <string>

#include "ui/start.h"

namespace unwrap {

// Whether this host's window program has a console to answer --help and --version on.
extern const bool kAnswersOnTheConsole;

// When `start` asks for the help or the version, prints it and returns true; false otherwise.
bool AnswerRequest(const StartRequest& start);

// The lines that follow a usage error's: where to read more, or on a host without --help the
// usage itself.
std::string UsageHint();

}  // namespace unwrap
