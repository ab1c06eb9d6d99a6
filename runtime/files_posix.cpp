#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "runtime/acl_posix.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace unwrap {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The group that a file made at `path` will have: its folder's where the folder hands on its
// group (set-group-ID), the caller's otherwise.
gid_t NewFilesGroup(const std::string& path) {
  struct stat st;
  if (::stat(FolderOf(path).c_str(), &st) == 0 && (st.st_mode & S_ISGID)) return st.st_gid;
  return ::getegid();
}

// What a file operation was doing when it failed.
enum class Step { kOther, kCreating, kClosing };

// The one place where errno becomes an error of the run. A file that is being created cannot be
// missing itself, so its ENOENT is a missing folder, also behind a dangling link. A close says
// only a full disk; anything else is the close that failed.
IoError ErrorFromErrno(int error, const std::string& path, Step step = Step::kOther) {
  if (step == Step::kClosing && error != ENOSPC && error != EDQUOT) return IoError(kCloseFailed);
  switch (error) {
    case ENOENT:
      return IoError(step != Step::kCreating && FolderExists(path) ? kFileNotFound
                                                                   : kInvalidFilename);
    case ENOTDIR: return IoError(kInvalidFilename);
    // Nothing to open there: a FIFO without a reader, a device without its driver.
    case ENXIO: return IoError(kAccessDenied);
    case EMFILE:
    case ENFILE: return IoError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return IoError(kAccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return IoError(kDiskFull);
    case ENAMETOOLONG: return IoError(kNameTooLong);
    // The table's codes are not errno's numbers: EIO, ENETDOWN and ENETUNREACH share theirs
    // with "File access denied", "Read beyond end of file" and "Disk full".
    default: return IoError::Unnamed(error);
  }
}

[[noreturn]] void Fail(const std::string& path) { throw ErrorFromErrno(errno, path); }

// Makes the system call `call` makes again for as long as a signal cuts it short; returns what
// the last one returned, with its errno.
template <class Call>
auto Retried(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

int OpenFd(const std::string& path, int flags) {
  const int fd = Retried([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); });
  if (fd < 0) throw ErrorFromErrno(errno, path, (flags & O_CREAT) ? Step::kCreating : Step::kOther);
  return fd;
}

}  // namespace

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

struct File::Host {
  // The kind of a file of the system's `mode` (st_mode).
  static Identity::Kind KindOf(unsigned mode);
  // A file that an output is measured against, of the system's device, number, `mode` and
  // `group`.
  static Identity InputIdentity(uint64_t volume, uint64_t number, unsigned mode, uint32_t group);
  // CreateOutput, with the input as a file's volume and number; none known: no input.
  static File CreateOutputAgainst(const std::string& path, const Identity& input,
                                  Existing existing);
  // Sets the next step of `file` aside when a write is to end past what is set aside.
  static void ReserveFor(File& file, int64_t end) noexcept;
};

File::Identity::Kind File::Host::KindOf(unsigned mode) {
  return S_ISREG(mode)    ? Identity::Kind::kRegular
         : S_ISFIFO(mode) ? Identity::Kind::kPipe
                          : Identity::Kind::kOther;
}

File::Identity File::Host::InputIdentity(uint64_t volume, uint64_t number, unsigned mode,
                                         uint32_t group) {
  return {.known = true,
          .volume = volume,
          .number = number,
          .kind = KindOf(mode),
          .mode = static_cast<uint32_t>(mode & 07777),
          .group = group};
}

namespace {

// A file's `mode` as its access ACL `acl` grants it. With an ACL, the mode's group bits are its
// mask, the most that any named user or group gets; the owning group gets only what its own
// entry allows within that. One that cannot be read grants the group nothing.
unsigned WithOwningGroupsBits(unsigned mode, const std::optional<Acl>& acl) {
  if (!acl) return mode & ~070u;
  for (const Acl::Entry& e : acl->entries) {
    if (e.tag == ACL_GROUP_OBJ) return (mode & ~070u) | (mode & (e.bits & 07u) << 3);
  }
  return mode;
}

// Closes the open file `fd` of `st` to all but the group's and others' bits `allowed`, and
// `elsewhere` for the users and groups that its ACL names; never opens it further. False when
// the system refuses, or the ACL cannot be read.
bool Narrow(int fd, const struct stat& st, mode_t allowed, mode_t elsewhere) {
  std::optional<Acl> acl = ReadAcl(fd);
  if (!acl) return false;
  const bool names = std::any_of(acl->entries.begin(), acl->entries.end(), [](const Acl::Entry& e) {
    return e.tag == ACL_USER || e.tag == ACL_GROUP;
  });
  if (!names) {
    const mode_t wider = st.st_mode & 077 & ~allowed;
    return wider == 0 || ::fchmod(fd, st.st_mode & 07777 & ~wider) == 0;
  }
  bool changed = false;
  for (Acl::Entry& e : acl->entries) {
    const unsigned keep = e.tag == ACL_USER || e.tag == ACL_GROUP       ? elsewhere >> 3
                          : e.tag == ACL_GROUP_OBJ || e.tag == ACL_MASK ? allowed >> 3
                          : e.tag == ACL_OTHER                          ? allowed
                                                                        : 07u;
    const unsigned bits = e.bits & (keep & 07u);
    changed = changed || bits != e.bits;
    e.bits = bits;
  }
  return !changed || WriteAcl(fd, *acl);
}

}  // namespace

File File::CreateOutput(const std::string& path, const std::string& input, Existing existing) {
  struct stat st;
  Identity seen;
  if (::stat(input.c_str(), &st) == 0) {
    const unsigned mode = WithOwningGroupsBits(st.st_mode, ReadAcl(-1, input.c_str()));
    seen = Host::InputIdentity(st.st_dev, st.st_ino, mode, st.st_gid);
  }
  return Host::CreateOutputAgainst(path, seen, existing);
}

File File::CreateOutput(const std::string& path, const File& input, Existing existing) {
  struct stat st;
  Identity seen;
  const int fd = static_cast<int>(input.handle_);
  if (::fstat(fd, &st) == 0) {
    const unsigned mode = WithOwningGroupsBits(st.st_mode, ReadAcl(fd));
    seen = Host::InputIdentity(st.st_dev, st.st_ino, mode, st.st_gid);
  }
  return Host::CreateOutputAgainst(path, seen, existing);
}

File File::Host::CreateOutputAgainst(const std::string& path, const Identity& input,
                                     Existing existing) {
  // An output that leads back to the input is refused before it is opened: even an open for
  // writing that writes nothing copies a file up on overlayfs and tells watchers it changed.
  struct stat st_out, st_path;
  const auto is_input = [&](const struct stat& st) {
    return input.known && st.st_dev == input.volume && st.st_ino == input.number;
  };
  // Looked at without following, so that a plain name is looked at once; a link is followed.
  const bool path_seen = ::lstat(path.c_str(), &st_path) == 0;
  const bool path_free = !path_seen && errno == ENOENT;
  if (path_seen && S_ISLNK(st_path.st_mode) && ::stat(path.c_str(), &st_out) == 0 &&
      is_input(st_out)) {
    throw IoError(kOutputIsInput);
  }
  if (path_seen && is_input(st_path)) throw IoError(kOutputIsInput);
  const bool keep = existing == Existing::kKept;
  if (keep && path_seen) throw IoError(kFileExists);
  // Opened without truncating, so that a link made meanwhile is still seen before a byte of
  // the input is lost; and without waiting, so that a FIFO is refused rather than waited on.
  // A FIFO without a reader answers ENXIO. A free name is taken only if it is still free, so
  // that what was made is surely a file of that very name and no link planted meanwhile.
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // The group's and others' bits of an input file, so that its text is open to nobody whom the
  // input keeps out; its owner may read it and run again. A pipe or a terminal says nothing of
  // who may read what comes through it: its output is made as any file is. The umask takes its
  // part of a new file, as for any.
  const bool input_says = input.known && input.kind == Identity::Kind::kRegular;
  const mode_t bits = input_says ? input.mode & 077 : 077;
  // An output of another group than the input's: its members may read the input as its group
  // or as others, so the output's group gets only what both grant.
  const mode_t bits_elsewhere = (bits & 007) | (bits & (bits & 007) << 3);
  const auto shared_with = [&](gid_t group) {
    return group == input.group ? bits : bits_elsewhere;
  };
  // The folder is looked at only where the group that it gives a new file would matter.
  const mode_t made_mode =
      !input_says
          ? 0666
          : S_IRUSR | S_IWUSR | (bits == bits_elsewhere ? bits : shared_with(NewFilesGroup(path)));
  bool made = path_free || keep;
  int fd;
  for (;;) {
    fd = Retried([&] { return ::open(path.c_str(), made ? flags | O_EXCL : flags, made_mode); });
    if (fd >= 0 || !made || errno != EEXIST) break;
    if (keep) throw IoError(kFileExists);
    made = false;  // made meanwhile by someone else: opened as a name that was taken
  }
  if (fd < 0) throw ErrorFromErrno(errno, path, Step::kCreating);
  File out(fd, path);
  if (::fstat(fd, &st_out) != 0) Fail(path);
  out.named_by_its_path_ =
      S_ISREG(st_out.st_mode) &&
      (made || (path_seen && S_ISREG(st_path.st_mode) && SameFile(st_path, st_out)));
  if (is_input(st_out)) throw IoError(kOutputIsInput);
  // Whoever planted a FIFO or a socket there gets nothing, and a disk is never written raw.
  // A character device such as /dev/full or /dev/null is written as it is.
  if (!S_ISREG(st_out.st_mode) && !S_ISCHR(st_out.st_mode)) throw IoError(kAccessDenied);
  // Not waiting means nothing to a file on a disk; a device would answer EAGAIN.
  if (!S_ISREG(st_out.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    Fail(path);
  // One run at a time writes a file: a second run on the same output is refused before it
  // truncates a byte of the first's. Where the file system keeps no locks, runs go unlocked.
  if (S_ISREG(st_out.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    throw IoError(kAccessDenied);
  // A file that stood there is closed to whom the input keeps out before a byte of the input's
  // text is in it, and opened to nobody new; a user or group that its ACL names (for a new file,
  // the folder's ACL) gets only what the input grants its group and others alike. Another's that
  // cannot be narrowed is left whole. A file system that keeps no modes (FAT: every file the
  // mounter's, of the mount's mode) refuses any: a file just made there, or the caller's own, is
  // written as every file there is.
  if (S_ISREG(st_out.st_mode) && !Narrow(fd, st_out, shared_with(st_out.st_gid), bits_elsewhere) &&
      !made && st_out.st_uid != ::geteuid())
    throw IoError(kAccessDenied);
  if (S_ISREG(st_out.st_mode) && st_out.st_size != 0 && ::ftruncate(fd, 0) != 0) Fail(path);
  out.identity_ = {.known = true,
                   .volume = st_out.st_dev,
                   .number = st_out.st_ino,
                   .kind = KindOf(st_out.st_mode)};
  return out;
}

File File::OpenInput(const std::string& path) {
  // The input is never written, so it is opened for reading only: a writable open would copy
  // it up on overlayfs and tell watchers that it changed. An input that may not be written is
  // still refused, as the system's own check says (modes, ACLs, immutable files, read-only
  // media). A FIFO's open waits for a writer, as any reader's does.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Fail(path);
  File in(OpenFd(path, O_RDONLY | O_NOCTTY), path);
  struct stat st;
  if (::fstat(static_cast<int>(in.handle_), &st) != 0) Fail(path);
  if (S_ISDIR(st.st_mode)) throw ErrorFromErrno(EISDIR, path);
  in.identity_ = {.known = true,
                  .volume = st.st_dev,
                  .number = st.st_ino,
                  .size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1,
                  .kind = Host::KindOf(st.st_mode)};
  return in;
}

namespace {

// How long a read waits for more on a pipe that gave it less than it asked for before it asks
// whether to hand over what it holds: a writer in full flow sends more well within it.
constexpr int kQuietMs = 1;

// The largest pipe buffer worth having: a read of a run then takes a pipe's bytes in a few
// pieces instead of in 64 KiB ones.
constexpr int kPipeBufferWanted = 1 << 20;

// Gives a pipe the largest buffer that the system allows, up to kPipeBufferWanted. Only a speed-up:
// whatever the system refuses is left as it is.
void GrowPipeBuffer(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  int wanted = kPipeBufferWanted;
  if (FILE* limit = std::fopen("/proc/sys/fs/pipe-max-size", "re")) {
    int most = 0;
    if (std::fscanf(limit, "%d", &most) == 1 && most > 0 && most < wanted) wanted = most;
    std::fclose(limit);
  }
  const int now = ::fcntl(fd, F_GETPIPE_SZ);
  // A user over the system's share of pipe pages gets a smaller buffer or none.
  for (int size = wanted; size > now; size /= 2) {
    if (::fcntl(fd, F_SETPIPE_SZ, size) >= 0) return;
  }
}

File StandardStream(int number) {
  const int fd = ::fcntl(number, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) Fail("-");
  GrowPipeBuffer(fd);
  return File::Adopt(fd, "-");
}

}  // namespace

File File::StandardInput() { return StandardStream(0); }

File File::StandardOutput() { return StandardStream(1); }

ReadWaker::ReadWaker() : handle_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ReadWaker::~ReadWaker() {
  if (usable()) ::close(static_cast<int>(handle_));
}

void ReadWaker::Wake() {
  if (!usable()) return;
  const uint64_t one = 1;
  // Only a full counter refuses, and that is woken already.
  Retried([&] { return ::write(static_cast<int>(handle_), &one, sizeof one); });
}

bool File::IsPipe() {
  if (identity_.kind != Identity::Kind::kAsk) return identity_.kind == Identity::Kind::kPipe;
  struct stat st;
  return ::fstat(static_cast<int>(handle_), &st) == 0 && S_ISFIFO(st.st_mode);
}

size_t File::ReadUnlessWoken(void* buffer, size_t n, const std::function<bool(size_t)>& enough,
                             const ReadWaker& waker, bool& woken, bool& ended) {
  return ReadUntil(buffer, n, &enough, &waker, woken, ended);
}

void File::Reserve(int64_t bytes) noexcept {
  if (bytes <= 0) return;
  reserve_end_ = bytes;
  reserved_to_ = 0;
  Host::ReserveFor(*this, 1);
}

void File::Host::ReserveFor(File& file, int64_t end) noexcept {
  if (end <= file.reserved_to_ || file.reserved_to_ >= file.reserve_end_) return;
  const int64_t to = std::min(file.reserve_end_, std::max(end, file.reserved_to_) + kReserveStep);
  const int fd = static_cast<int>(file.handle_);
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, file.reserved_to_, to - file.reserved_to_) == 0) {
    file.reserved_ = true;
    file.reserved_to_ = to;
    return;
  }
  // A file system short of room may have set aside a part before it refused; one that cannot
  // set room aside is not asked again.
  file.reserve_end_ = 0;
  if (errno == ENOSPC || errno == EDQUOT || errno == EINTR || errno == EFBIG) {
    file.reserved_ = true;
    file.ReleaseReserve();
  }
}

void File::ReleaseReserve() noexcept {
  reserve_end_ = 0;
  if (!std::exchange(reserved_, false)) return;
  // Cutting a file to its own length frees what was set aside beyond it.
  struct stat st;
  const int fd = static_cast<int>(handle_);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    Retried([&] { return ::ftruncate(fd, st.st_size); });
  }
}

void File::Release() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

int64_t File::Size() {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) Fail(path_);
  return static_cast<int64_t>(st.st_size);
}

int64_t File::Position() {
  const off_t at = ::lseek(static_cast<int>(handle_), 0, SEEK_CUR);
  if (at < 0) Fail(path_);
  return static_cast<int64_t>(at);
}

size_t File::Read(void* buffer, size_t n) {
  bool woken, ended;
  return ReadUntil(buffer, n, nullptr, nullptr, woken, ended);
}

size_t File::ReadUntil(void* buffer, size_t n, const std::function<bool(size_t)>* enough,
                       const ReadWaker* waker, bool& woken, bool& ended) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  const int fd = static_cast<int>(handle_);
  size_t got = 0;
  woken = false;
  ended = false;
  // Set once the pipe gave less than asked: the waits are then short, to ask `enough` between.
  bool drained = false;
  while (got < n) {
    if (waker != nullptr) {
      // Waits for the input or the waker, whichever comes first.
      pollfd ready[2] = {{fd, POLLIN, 0}, {static_cast<int>(waker->handle()), POLLIN, 0}};
      const int timeout = drained && enough != nullptr ? kQuietMs : -1;
      const int count = Retried([&] { return ::poll(ready, 2, timeout); });
      if (count < 0) Fail(path_);
      if (count == 0) {
        if ((*enough)(got)) break;  // nothing more for now, and what is here is wanted
        continue;
      }
      if (ready[1].revents != 0) {
        woken = true;
        break;
      }
    }
    const ssize_t r = Retried([&] { return ::read(fd, bytes + got, n - got); });
    if (r < 0) Fail(path_);
    if (r == 0) {
      ended = true;
      break;
    }
    drained = static_cast<size_t>(r) < n - got;
    got += static_cast<size_t>(r);
  }
  return got;
}

void File::Write(const void* buffer, size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  write_end_ += static_cast<int64_t>(n);
  Host::ReserveFor(*this, write_end_);
  size_t put = 0;
  do {
    const ssize_t w =
        Retried([&] { return ::write(static_cast<int>(handle_), bytes + put, n - put); });
    if (w < 0) Fail(path_);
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

size_t File::ReadAt(void* buffer, size_t n, int64_t offset) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = Retried([&] {
      return ::pread(static_cast<int>(handle_), bytes + got, n - got,
                     static_cast<off_t>(offset + static_cast<int64_t>(got)));
    });
    if (r < 0) Fail(path_);
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void File::WriteAt(const void* buffer, size_t n, int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  Host::ReserveFor(*this, offset + static_cast<int64_t>(n));
  size_t put = 0;
  do {
    const ssize_t w = Retried([&] {
      return ::pwrite(static_cast<int>(handle_), bytes + put, n - put,
                      static_cast<off_t>(offset + static_cast<int64_t>(put)));
    });
    if (w < 0) Fail(path_);
    // Only a file on a disk has a place to write at: one that takes fewer bytes is full.
    if (static_cast<size_t>(w) < n - put) throw IoError(kDiskFull);
    put += static_cast<size_t>(w);
  } while (put < n);
}

void File::Close() {
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  if (::close(fd) != 0 && errno != EINTR) throw ErrorFromErrno(errno, path_, Step::kClosing);
}

bool File::SameFileAs(const File& other) const {
  if (identity_.known && other.identity_.known) {
    return identity_.volume == other.identity_.volume && identity_.number == other.identity_.number;
  }
  struct stat a, b;
  return ::fstat(static_cast<int>(handle_), &a) == 0 &&
         ::fstat(static_cast<int>(other.handle_), &b) == 0 && SameFile(a, b);
}

bool File::IsRegularFile() const {
  if (identity_.kind != Identity::Kind::kAsk) return identity_.kind == Identity::Kind::kRegular;
  struct stat st;
  return ::fstat(static_cast<int>(handle_), &st) == 0 && S_ISREG(st.st_mode);
}

IoError SystemError(int error, const std::string& path) { return ErrorFromErrno(error, path); }

void FailWritesPastTheFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

bool FileExists(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  // Only a path that leads nowhere names no file; any other failure to look is the caller's
  // error, as a run would meet it.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  Fail(path);
}

}  // namespace unwrap
