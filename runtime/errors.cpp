/*
 * Turns the run's numeric error codes into the text a user reads, and picks the file that text
 * names.
 */
#include "runtime/errors.h"

namespace unwrap {

std::string IoMessage(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kFileExists: return "File exists";
    case kReadBeyondEof: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    case kOutputIsInput: return "The output file would overwrite the input file";
    case kNameTooLong: return "File name too long";
    // kCloseFailed has no case above, so code 1 comes out here as "I/O error 1".
    default: return UnnamedIoMessage(code);
  }
}

std::string UnnamedIoMessage(int number) { return "I/O error " + std::to_string(number); }

const std::string& NamedInError(const IoError& e, bool output_made, const std::string& input,
                                const std::string& output) {
  return output_made || e.code() == kOutputIsInput ? input : output;
}

std::string MessageText(const std::string& message) {
  // Compared unsigned, so that a last byte of 0x80 or more sorts above "." even where char is
  // signed. "Disk full" gains a stop; a message ending in "." or ")" does not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace unwrap
