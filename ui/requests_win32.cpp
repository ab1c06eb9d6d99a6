#include "ui/requests.h"

namespace unwrap {

// Unwrap.exe has no console to answer on: every argument is a file.
bool AnswerRequest(int, char**) { return false; }

}  // namespace unwrap
