// The run's I/O error: a code and the message that goes with it.
#pragma once

#include <stdexcept>
#include <string>

namespace unwrap {

// Codes with a message of their own; any other code reads "I/O error N".
enum IoCode : int {
  kCloseFailed = 1,
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadBeyondEof = 100,
  kDiskFull = 101,
  kInvalidNumericInput = 106,
  kOutputIsInput = 150,
  kNameTooLong = 206,
};

// The message of a code, as the error box and unwrap-cli show it (before the box's full stop).
std::string IoMessage(int code);

class IoError : public std::runtime_error {
 public:
  explicit IoError(int code) : std::runtime_error(IoMessage(code)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The text of the error box: the message, then a full stop when its last byte sorts above ".".
std::string ErrorBoxText(const std::string& message);

}  // namespace unwrap
