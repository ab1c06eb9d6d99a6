// Untyped files of record size 1: the operations a run needs, each checked as it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace unwrap {

// An open file. Every failing operation throws IoError; the destructor closes quietly, so a
// run that fails leaves no handle behind.
class File {
 public:
  // Creates `path`, or truncates it to length 0, for writing, shared with other openers.
  // Throws IoError(kOutputIsInput), changing nothing, when `path` is the same file as `input`,
  // and IoError(kAccessDenied), writing nothing, when it is neither a file nor a character
  // device (a FIFO, a socket, a block device).
  static File CreateOutput(const std::string& path, const std::string& input);
  // Opens an existing file for reading, shared with other openers; one that may not be
  // written is refused with IoError(kAccessDenied), as the input of a run.
  static File OpenInput(const std::string& path);
  static File StandardInput();
  static File StandardOutput();
  // Takes over an open descriptor (a handle on Windows); `name` stands for it in errors.
  static File Adopt(intptr_t handle, std::string name);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  int64_t Size();
  // Reads until `n` bytes or the end of the input; fewer than `n` means the input has ended.
  size_t Read(void* buffer, size_t n);
  // Writes all `n` bytes (a write of 0 bytes is made and is no error); a write that stores
  // fewer bytes throws IoError(kDiskFull).
  void Write(const void* buffer, size_t n);
  // Throws when the system refuses the close; the file is closed either way.
  void Close();
  // True when both name the same file on the same volume.
  bool SameFileAs(const File& other) const;
  // True for a file on a disk; false for a pipe, a terminal or another device.
  bool IsRegularFile() const;

 private:
  explicit File(intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void Release() noexcept;

  intptr_t handle_;
  std::string path_;  // kept for telling a missing file from a missing folder
};

}  // namespace unwrap
