#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "runtime/acl_posix.h"
#include "runtime/errors.h"
#include "runtime/in_place.h"
#include "runtime/paths.h"

namespace unwrap {
namespace {

// libacl removes only a folder's default ACL: an access ACL goes as the attribute it is kept in.
constexpr char kAccessAcl[] = "system.posix_acl_access";

template <class Call>
auto Retried(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

bool Same(const struct stat& a, uint64_t volume, uint64_t number) {
  return static_cast<uint64_t>(a.st_dev) == volume && static_cast<uint64_t>(a.st_ino) == number;
}

}  // namespace

InPlace::InPlace(const std::string& path) {
  char* const resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) throw SystemError(errno, path);
  target_ = resolved;
  ::free(resolved);
  struct stat st;
  if (::stat(target_.c_str(), &st) != 0) throw SystemError(errno, target_);
  if (!S_ISREG(st.st_mode)) throw NotReplaced("Not a regular file: left as it is");
  if (st.st_nlink > 1) {
    throw NotReplaced("Has " + std::to_string(st.st_nlink) +
                      " hard links, which would keep the old text: left as it is");
  }
  input_ = {.volume = static_cast<uint64_t>(st.st_dev),
            .number = static_cast<uint64_t>(st.st_ino),
            .size = static_cast<uint64_t>(st.st_size),
            .modified_s = st.st_mtim.tv_sec,
            .modified_ns = st.st_mtim.tv_nsec,
            .accessed_s = st.st_atim.tv_sec,
            .accessed_ns = st.st_atim.tv_nsec,
            .mode = static_cast<uint32_t>(st.st_mode & 07777),
            .owner = st.st_uid,
            .group = st.st_gid};
}

InPlace::~InPlace() {
  if (committed_ || temporary_.empty()) return;
  // Only the file that was made: whatever someone put at its name meanwhile stays.
  struct stat st;
  if (::lstat(temporary_.c_str(), &st) == 0 && Same(st, made_.volume, made_.number))
    ::unlink(temporary_.c_str());
}

void InPlace::NoteTemporary(const File& out) {
  struct stat st;
  if (::fstat(static_cast<int>(out.handle_), &st) != 0) throw SystemError(errno, target_);
  made_.volume = static_cast<uint64_t>(st.st_dev);
  made_.number = static_cast<uint64_t>(st.st_ino);
}

void InPlace::CheckInput(const File& in) {
  struct stat st;
  if (::fstat(static_cast<int>(in.handle_), &st) != 0) throw SystemError(errno, target_);
  // Another file put at the name since the look, or a link made to it, is not replaced.
  if (!Same(st, input_.volume, input_.number) || st.st_nlink > 1 || !S_ISREG(st.st_mode))
    throw NotReplaced("Changed while it was being opened: left as it is");
}

void InPlace::Commit(File& out, bool keep_date) {
  const int fd = static_cast<int>(out.handle_);
  // The owner first: a change of owner takes the set-ID bits away.
  bool owner_kept = true, group_kept = true;
  struct stat made;
  if (::fstat(fd, &made) != 0) throw SystemError(errno, target_);
  if (made.st_uid != input_.owner || made.st_gid != input_.group) {
    if (::fchown(fd, input_.owner, input_.group) != 0) {
      owner_kept = made.st_uid == input_.owner;
      group_kept =
          ::fchown(fd, static_cast<uid_t>(-1), input_.group) == 0 || made.st_gid == input_.group;
    }
  }
  // Of another group, its members get only what the input grants its group and others alike,
  // as the temporary had; a set-ID bit stays only on the file of the owner and group it was for.
  mode_t mode = input_.mode;
  if (!owner_kept) mode &= ~static_cast<mode_t>(S_ISUID);
  if (!group_kept) {
    mode &= ~static_cast<mode_t>(S_ISGID | 070);
    mode |= (input_.mode & 070) & ((input_.mode & 007) << 3);
  }
  // The input's ACL as it is, or none where it has none (a folder's default ACL gave the
  // temporary one); where the group is another, the mode alone.
  const int in_fd = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  std::optional<Acl> acl;
  if (in_fd >= 0) {
    // Read again while it grows as it is read.
    do acl = ReadAcl(in_fd);
    while (!acl && errno == ERANGE);
    ::close(in_fd);
  }
  if (!acl || acl->entries.empty() || !group_kept) {
    if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
      throw SystemError(errno, target_);
  } else if (!WriteAcl(fd, *acl)) {
    throw SystemError(errno, target_);
  }
  if (::fchmod(fd, mode) != 0) throw SystemError(errno, target_);
  if (keep_date) {
    const struct timespec times[2] = {{input_.accessed_s, input_.accessed_ns},
                                      {input_.modified_s, input_.modified_ns}};
    if (::futimens(fd, times) != 0) throw SystemError(errno, target_);
  }
  // On the disk before it takes the input's name, so that a crash after the rename finds the
  // whole text there and not an empty file.
  if (Retried([&] { return ::fsync(fd); }) != 0) throw SystemError(errno, target_);
  // Text written to the input since the look would be lost; another file put at its name is
  // someone else's.
  struct stat now;
  if (::lstat(target_.c_str(), &now) != 0) throw SystemError(errno, target_);
  if (!Same(now, input_.volume, input_.number) || now.st_nlink > 1 ||
      static_cast<uint64_t>(now.st_size) != input_.size ||
      now.st_mtim.tv_sec != input_.modified_s || now.st_mtim.tv_nsec != input_.modified_ns) {
    throw NotReplaced("Changed during the run: left as it is");
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw SystemError(errno, target_);
  committed_ = true;
  // The rename itself on the disk: best effort, since either name then holds a whole text.
  const std::string folder = ExtractFilePath(target_);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace unwrap
