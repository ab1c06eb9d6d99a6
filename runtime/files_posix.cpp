#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"

namespace unwrap {
namespace {

bool FolderExists(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The one place where errno becomes an error of the run. A file that is being created cannot be
// missing itself, so its ENOENT is a missing folder, also behind a dangling link.
IoError ErrorFromErrno(int error, const std::string& path, bool creating = false) {
  switch (error) {
    case ENOENT: return IoError(!creating && FolderExists(path) ? kFileNotFound : kInvalidFilename);
    case ENOTDIR: return IoError(kInvalidFilename);
    case EMFILE:
    case ENFILE: return IoError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return IoError(kAccessDenied);
    case ENOSPC:
    case EDQUOT: return IoError(kDiskFull);
    case ENAMETOOLONG: return IoError(kNameTooLong);
    // The table's codes are not errno's numbers: EIO, ENETDOWN and ENETUNREACH share theirs
    // with "File access denied", "Read beyond end of file" and "Disk full".
    default: return IoError::Unnamed(error);
  }
}

[[noreturn]] void Fail(const std::string& path) { throw ErrorFromErrno(errno, path); }

int OpenFd(const std::string& path, int flags) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw ErrorFromErrno(errno, path, (flags & O_CREAT) != 0);
  return fd;
}

}  // namespace

File File::CreateOutput(const std::string& path, const std::string& input) {
  // Opened without truncating, so that an output that leads back to the input is seen before
  // a byte of it is lost.
  File out(OpenFd(path, O_RDWR | O_CREAT), path);
  struct stat st_out, st_in;
  if (::fstat(static_cast<int>(out.handle_), &st_out) != 0) Fail(path);
  if (::stat(input.c_str(), &st_in) == 0 && st_in.st_dev == st_out.st_dev &&
      st_in.st_ino == st_out.st_ino) {
    throw IoError(kOutputIsInput);
  }
  // A device such as /dev/full is written as it is.
  if (S_ISREG(st_out.st_mode) && st_out.st_size != 0 &&
      ::ftruncate(static_cast<int>(out.handle_), 0) != 0) {
    Fail(path);
  }
  return out;
}

namespace {

// A second opening of an open file, as a reader that does not wait.
File ReopenForReading(intptr_t handle, const std::string& path) {
  return File::Adopt(OpenFd("/proc/self/fd/" + std::to_string(handle), O_RDONLY | O_NONBLOCK),
                     path);
}

}  // namespace

File File::OpenInput(const std::string& path) {
  File in(OpenFd(path, O_RDWR), path);
  struct stat st;
  if (::fstat(static_cast<int>(in.handle_), &st) != 0 || !S_ISFIFO(st.st_mode)) return in;
  // Our own write end would keep a FIFO's end from ever arriving. Once write access has been
  // granted, read it as a reader only, then wait, as any reader of a FIFO does, for a writer.
  // A reader held meanwhile keeps what was written already; the last one, opened when our
  // write end is gone, is the one that sees a writer come (and go).
  File keeper = ReopenForReading(in.handle_, path);
  in.Release();
  File reader = ReopenForReading(keeper.handle_, path);
  keeper.Release();
  const int fd = static_cast<int>(reader.handle_);
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) Fail(path);
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) Fail(path);
  return reader;
}

File File::StandardInput() {
  const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) Fail("-");
  return File(fd, "-");
}

File File::StandardOutput() {
  const int fd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) Fail("-");
  return File(fd, "-");
}

void File::Release() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

int64_t File::Size() {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) Fail(path_);
  return static_cast<int64_t>(st.st_size);
}

size_t File::Read(void* buffer, size_t n) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(static_cast<int>(handle_), bytes + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      Fail(path_);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void File::Write(const void* buffer, size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  size_t put = 0;
  do {
    const ssize_t w = ::write(static_cast<int>(handle_), bytes + put, n - put);
    if (w < 0) {
      if (errno == EINTR) continue;
      Fail(path_);
    }
    // A file that takes fewer bytes than asked is full; a pipe may legitimately take a part.
    if (static_cast<size_t>(w) < n - put) {
      struct stat st;
      if (w == 0 || (::fstat(static_cast<int>(handle_), &st) == 0 && S_ISREG(st.st_mode))) {
        throw IoError(kDiskFull);
      }
    }
    put += static_cast<size_t>(w);
  } while (put < n);
}

void File::Close() {
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  if (::close(fd) != 0 && errno != EINTR) {
    throw IoError(errno == ENOSPC || errno == EDQUOT ? kDiskFull : kCloseFailed);
  }
}

bool File::SameFileAs(const File& other) const {
  struct stat a, b;
  return ::fstat(static_cast<int>(handle_), &a) == 0 &&
         ::fstat(static_cast<int>(other.handle_), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace unwrap
