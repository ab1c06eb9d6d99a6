#include "ui/requests.h"

namespace unwrap {

// Unwrap.exe has no console to answer on.
const bool kAnswersOnTheConsole = false;

bool AnswerRequest(const StartRequest&) { return false; }

std::string UsageHint() {
  return "\nUsage: Unwrap.exe [OPTION]... [FILE]...\n" + WindowOptionsHelp();
}

}  // namespace unwrap
