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
  kFileExists = 80,
  kReadBeyondEof = 100,
  kDiskFull = 101,
  kInvalidNumericInput = 106,
  kOutputIsInput = 150,
  kNameTooLong = 206,
};

// The message of a code, as the error box and unwrap-cli show it (before the box's full stop).
std::string IoMessage(int code);
// "I/O error N", the message of any other code.
std::string UnnamedIoMessage(int number);

class IoError : public std::runtime_error {
 public:
  explicit IoError(int code) : IoError(code, IoMessage(code)) {}
  // A system's error number that has no code of its own: always "I/O error N", also where N
  // is a code of the table in another meaning (EIO is 5, which is no "File access denied").
  static IoError Unnamed(int number) { return IoError(number, UnnamedIoMessage(number)); }
  int code() const { return code_; }

 private:
  IoError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

  int code_;
};

// The file that a run's error is about, as a message names it: the output where making it failed
// (`output_made` false: it exists already under -n, or cannot be made), else the input, also
// where the output would overwrite it.
const std::string& NamedInError(const IoError& e, bool output_made, const std::string& input,
                                const std::string& output);

// An error as the user reads it, in the box and on standard error: the message, then a full stop
// when its last byte sorts above ".".
std::string MessageText(const std::string& message);

}  // namespace unwrap
