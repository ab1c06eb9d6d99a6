// Untyped files of record size 1: the operations a run needs, each checked as it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace unwrap {

class IoError;

// Ends, from another thread, a read that waits on a pipe for its writer (File::ReadUnlessWoken).
// Once woken it stays woken. Where reads cannot be woken (IsPipe is never true) it does nothing.
class ReadWaker {
 public:
  ReadWaker();
  ~ReadWaker();
  ReadWaker(const ReadWaker&) = delete;
  ReadWaker& operator=(const ReadWaker&) = delete;
  // False when the system had nothing to make it of (no descriptor left): it then wakes nobody.
  bool usable() const { return handle_ >= 0; }
  void Wake();
  intptr_t handle() const { return handle_; }

 private:
  intptr_t handle_;
};

// An open file. Every failing operation throws IoError; the destructor closes quietly, so a
// run that fails leaves no handle behind.
class File {
 public:
  // Creates `path`, or truncates it to length 0, for writing, shared with other openers but
  // with no other run: a file is held by one run at a time until it is closed. Throws
  // IoError(kOutputIsInput), changing nothing, when `path` is the same file as `input`, and
  // IoError(kAccessDenied), writing nothing, when it is neither a file nor a character device
  // (a FIFO, a socket, a block device) or another run holds it (on Windows the system's sharing
  // violation, as for any file that another holds). With Existing::kKept, anything already at
  // `path` (also a link, a FIFO or a device) is left as it is and IoError(kFileExists) thrown.
  // On POSIX hosts a file of the output is open to nobody whom an input file keeps out: a new
  // one gets the input's bits for group and others (less the umask; a group other than the
  // input's, only what the input grants both) and read and write for its owner; one that stood
  // there is narrowed to those bits before it is truncated, never widened, and another's that
  // cannot be narrowed is refused with IoError(kAccessDenied), unchanged.
  enum class Existing : uint8_t { kReplaced, kKept };
  static File CreateOutput(const std::string& path, const std::string& input,
                           Existing existing = Existing::kReplaced);
  // As above, with the open file `input` (standard input) as the input.
  static File CreateOutput(const std::string& path, const File& input, Existing existing);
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
  // The size the open found, where it looked (an input on a host that keeps it); Size otherwise.
  int64_t SizeWhenOpened();
  // Where the next Read starts, in a file on a disk.
  int64_t Position();
  // Reads until `n` bytes or the end of the input; fewer than `n` means the input has ended.
  size_t Read(void* buffer, size_t n);
  // Writes all `n` bytes (a write of 0 bytes is made and is no error); a write that stores
  // fewer bytes throws IoError(kDiskFull).
  void Write(const void* buffer, size_t n);
  // As Read and Write, at `offset` bytes into a file on a disk, without moving or minding its
  // position: for threads that share one file (where AtOffsets is true).
  size_t ReadAt(void* buffer, size_t n, int64_t offset);
  void WriteAt(const void* buffer, size_t n, int64_t offset);
  // True for a pipe or FIFO, whose reads may wait without end for the writer on the other side
  // and can be ended by a ReadWaker. False for everything else, and on hosts that cannot wake
  // a read.
  bool IsPipe();
  // As Read, but returns early once `waker` is woken, with `woken` set and the bytes got so far,
  // and when the pipe has had no more for a moment, as soon as `enough(got)` says the `got`
  // bytes in hand are worth handing over. `ended` says whether the input has ended.
  size_t ReadUnlessWoken(void* buffer, size_t n, const std::function<bool(size_t)>& enough,
                         const ReadWaker& waker, bool& woken, bool& ended);
  // Asks the file system to set `bytes` aside for the writes to come, without changing the
  // size, kReserveStep at a time ahead of the writes, so that a run killed midway leaves at most
  // a step set aside beyond what it wrote. A file system that refuses, or a file that is no
  // regular file, is left as it is. Called on an empty output before its first write.
  // ReleaseReserve gives back what the writes did not use.
  void Reserve(int64_t bytes) noexcept;
  void ReleaseReserve() noexcept;
  // Chosen by measurement (bench/README.md): a run of 1 GiB went as fast as with all of it
  // set aside at once.
  static constexpr int64_t kReserveStep = int64_t{64} << 20;
  // Throws when the system refuses the close; the file is closed either way.
  void Close();
  // True when both name the same file on the same volume.
  bool SameFileAs(const File& other) const;
  // True for a file on a disk; false for a pipe, a terminal or another device.
  bool IsRegularFile() const;
  // True for an output whose path names the regular file written itself, not a link to it nor
  // a device: removing the path then removes this output and nothing else. False where unknown.
  bool NamedByItsPath() const { return named_by_its_path_; }

 private:
  // Sets a finished temporary's owner, permissions and times through the open file.
  friend class InPlace;
  explicit File(intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void Release() noexcept;
  // Read and ReadUnlessWoken, the latter with a waker.
  size_t ReadUntil(void* buffer, size_t n, const std::function<bool(size_t)>* enough,
                   const ReadWaker* waker, bool& woken, bool& ended);

  intptr_t handle_;
  std::string path_;  // kept for telling a missing file from a missing folder
  bool reserved_ = false;
  // The room still to set aside, up to `reserve_end_`, and how far it is set aside so far.
  int64_t reserve_end_ = 0;
  int64_t reserved_to_ = 0;
  int64_t write_end_ = 0;  // where the next Write ends up: an output is written from its start
  bool named_by_its_path_ = false;
  // What the open's own look at the file found, so that a run need not ask again. A file's
  // volume and number never change while it is open.
  struct Identity {
    bool known = false;
    uint64_t volume = 0;
    uint64_t number = 0;
    int64_t size = -1;  // a regular file's size at the open; -1: ask the file
    // What the open found the file to be, which never changes while it is open.
    enum class Kind : uint8_t { kAsk, kRegular, kPipe, kOther } kind = Kind::kAsk;
    uint32_t mode = 0;   // its permission bits (POSIX), where an output is measured against it
    uint32_t group = 0;  // and its group
  };
  Identity identity_;
  // This host's own steps, declared and defined in its source.
  struct Host;
};

// True when `path` names something that exists and is not a folder; false when nothing is
// there or it is a folder. Any other failure to look (a path too long, a folder that may not
// be entered, a loop of links) throws the IoError that a run would meet.
bool FileExists(const std::string& path);

// The error of a run that the system's error number `error` (errno; GetLastError on Windows)
// stands for, met at `path`.
IoError SystemError(int error, const std::string& path);

// From now on a write past the process's file-size limit fails, and is reported as a full disk,
// wherever the limit falls, instead of ending the program without a word. Called at the start,
// before any other thread; on hosts without such a limit it does nothing.
void FailWritesPastTheFileSizeLimit();

}  // namespace unwrap
