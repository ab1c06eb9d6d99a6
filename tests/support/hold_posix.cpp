// Preloaded into a program under test (LD_PRELOAD) to hold it, for as long as the test wants,
// at a point that a test cannot otherwise reach on time:
//   UNWRAP_HOLD_CREATE=PATH:FIFO  right after the open that creates PATH, waits until the
//                                 writer of FIFO has opened and closed it;
//   UNWRAP_HOLD_CLOSE=PATH:FIFO   right after the first close of PATH, the same;
//   UNWRAP_HOLD_WRITE=PATH:FIFO   right before the first write to PATH, the same;
//   UNWRAP_HOLD_READS=PATH:BYTES:MARK  once BYTES of PATH have been read, creates MARK, and
//                                 every later read of PATH waits for ever;
//   UNWRAP_HOLD_READ_AT=PATH:FROM:TO:FIFO  the first read of PATH that starts at an offset in
//                                 [FROM, TO) (a read at the file's position, or a pread) waits
//                                 until the writer of FIFO has opened and closed it, then reads;
//   UNWRAP_HOLD_BEFORE_RENAME=PATH:FIFO, UNWRAP_HOLD_AFTER_RENAME=PATH:FIFO  before or after the
//                                 first rename onto PATH, the same.
// A PATH that ends in '*' stands for every name that starts with what comes before it.
// Paths are compared as the system names an open file (/proc/self/fd), so they are absolute
// and free of links. Built without sanitizers, whose interceptors in a sanitized program call on
// into these; so it touches no memory that they watch: its settings are read once before main,
// and compared by hand.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

namespace {

using OpenFn = int (*)(const char*, int, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using CloseFn = int (*)(int);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using RenameFn = int (*)(const char*, const char*);

OpenFn real_open;
ReadFn real_read;
PreadFn real_pread;
CloseFn real_close;
WriteFn real_write;
PwriteFn real_pwrite;
RenameFn real_rename;

char created[PATH_MAX], create_fifo[PATH_MAX];
char closed[PATH_MAX], close_fifo[PATH_MAX];
char written[PATH_MAX], write_fifo[PATH_MAX];
char renamed_before[PATH_MAX], before_rename_fifo[PATH_MAX];
char renamed_after[PATH_MAX], after_rename_fifo[PATH_MAX];
std::atomic<bool> rename_held{false};
char held[PATH_MAX], held_mark[PATH_MAX];
long long held_after = 0;
char late[PATH_MAX], late_fifo[PATH_MAX];
long long late_from = 0, late_to = 0;
std::atomic<bool> late_held{false};
std::atomic<long long> read_so_far{0};
std::atomic<bool> marked{false};
std::atomic<bool> close_held{false};
std::atomic<bool> write_held{false};

// Copies the fields of `value` split by ':' into `fields`; returns how many it found.
int Split(const char* value, char* const* fields, int most) {
  int n = 0;
  while (value != nullptr && n < most) {
    size_t i = 0;
    for (; *value != '\0' && *value != ':' && i + 1 < PATH_MAX; ++value) fields[n][i++] = *value;
    fields[n++][i] = '\0';
    if (*value != ':') break;
    ++value;
  }
  return n;
}

__attribute__((constructor)) void Start() {
  real_open = reinterpret_cast<OpenFn>(::dlsym(RTLD_NEXT, "open"));
  real_read = reinterpret_cast<ReadFn>(::dlsym(RTLD_NEXT, "read"));
  real_pread = reinterpret_cast<PreadFn>(::dlsym(RTLD_NEXT, "pread"));
  real_close = reinterpret_cast<CloseFn>(::dlsym(RTLD_NEXT, "close"));
  real_write = reinterpret_cast<WriteFn>(::dlsym(RTLD_NEXT, "write"));
  real_pwrite = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, "pwrite"));
  real_rename = reinterpret_cast<RenameFn>(::dlsym(RTLD_NEXT, "rename"));
  char* const before_fields[] = {renamed_before, before_rename_fifo};
  if (Split(::getenv("UNWRAP_HOLD_BEFORE_RENAME"), before_fields, 2) != 2) renamed_before[0] = '\0';
  char* const after_fields[] = {renamed_after, after_rename_fifo};
  if (Split(::getenv("UNWRAP_HOLD_AFTER_RENAME"), after_fields, 2) != 2) renamed_after[0] = '\0';
  char* const create_fields[] = {created, create_fifo};
  if (Split(::getenv("UNWRAP_HOLD_CREATE"), create_fields, 2) != 2) created[0] = '\0';
  char* const close_fields[] = {closed, close_fifo};
  if (Split(::getenv("UNWRAP_HOLD_CLOSE"), close_fields, 2) != 2) closed[0] = '\0';
  char* const write_fields[] = {written, write_fifo};
  if (Split(::getenv("UNWRAP_HOLD_WRITE"), write_fields, 2) != 2) written[0] = '\0';
  char after[32];
  char* const read_fields[] = {held, after, held_mark};
  if (Split(::getenv("UNWRAP_HOLD_READS"), read_fields, 3) == 3) {
    held_after = ::atoll(after);
  } else {
    held[0] = '\0';
  }
  char from[32], to[32];
  char* const late_fields[] = {late, from, to, late_fifo};
  if (Split(::getenv("UNWRAP_HOLD_READ_AT"), late_fields, 4) == 4) {
    late_from = ::atoll(from);
    late_to = ::atoll(to);
  } else {
    late[0] = '\0';
  }
}

// Whether `name` is `path`, or starts as `path` does before its final '*'.
bool Matches(const char* path, const char* name) {
  for (; *path != '\0'; ++path, ++name) {
    if (path[0] == '*' && path[1] == '\0') return true;
    if (*path != *name) return false;
  }
  return *name == '\0';
}

// Whether `fd` is open on `path`.
bool Names(int fd, const char* path) {
  if (path[0] == '\0') return false;
  char link[32] = "/proc/self/fd/";
  size_t at = 14;
  char digits[16];
  int n = 0;
  for (int v = fd; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  while (n > 0) link[at++] = digits[--n];
  link[at] = '\0';
  char name[PATH_MAX];
  const ssize_t got = ::readlink(link, name, sizeof name - 1);
  if (got <= 0) return false;
  name[got] = '\0';
  return Matches(path, name);
}

// Waits until the writer of `fifo` has opened and closed it.
void WaitFor(const char* fifo) {
  const int fd = real_open(fifo, O_RDONLY | O_CLOEXEC);
  char byte;
  while (fd >= 0 && real_read(fd, &byte, 1) > 0) {
  }
  if (fd >= 0) real_close(fd);
}

void AfterOpen(int fd, int flags) {
  if (fd >= 0 && (flags & O_CREAT) && Names(fd, created)) WaitFor(create_fifo);
}

// True for a read of the held file, which waits for ever once enough of it has been read.
bool Watched(int fd) {
  if (!Names(fd, held)) return false;
  if (read_so_far.load() < held_after) return true;
  if (!marked.exchange(true)) {
    const int mark = real_open(held_mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (mark >= 0) ::close(mark);
  }
  for (;;) ::pause();
}

// Holds the first read of the late file that starts in its range.
void HoldIfLate(int fd, long long offset) {
  if (offset >= late_from && offset < late_to && Names(fd, late) && !late_held.exchange(true))
    WaitFor(late_fifo);
}

// Holds the first write to the watched file until the test lets it go.
void BeforeWrite(int fd) {
  if (Names(fd, written) && !write_held.exchange(true)) WaitFor(write_fifo);
}

ssize_t Counted(bool watched, ssize_t got) {
  if (watched && got > 0) read_so_far += got;
  return got;
}

int Open(const char* path, int flags, va_list modes) {
  if (real_open == nullptr) Start();  // an open from a library's start, before this one's
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(modes, mode_t) : 0;
  const int fd = real_open(path, flags, mode);
  AfterOpen(fd, flags);
  return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  const int fd = Open(path, flags, modes);
  va_end(modes);
  return fd;
}

// The same functions under their other names, as the C library has them.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int close(int fd) {
  if (real_close == nullptr) Start();
  const bool hold = Names(fd, closed) && !close_held.exchange(true);
  const int result = real_close(fd);
  if (hold) WaitFor(close_fifo);
  return result;
}

ssize_t read(int fd, void* buffer, size_t n) {
  if (real_read == nullptr) Start();
  const bool watched = Watched(fd);
  if (late[0] != '\0') HoldIfLate(fd, ::lseek(fd, 0, SEEK_CUR));
  return Counted(watched, real_read(fd, buffer, n));
}

ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
  if (real_pread == nullptr) Start();
  const bool watched = Watched(fd);
  HoldIfLate(fd, offset);
  return Counted(watched, real_pread(fd, buffer, n, offset));
}

ssize_t pread64(int fd, void* buffer, size_t n, off_t offset) __attribute__((alias("pread")));

ssize_t write(int fd, const void* buffer, size_t n) {
  if (real_write == nullptr) Start();
  BeforeWrite(fd);
  return real_write(fd, buffer, n);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) {
  if (real_pwrite == nullptr) Start();
  BeforeWrite(fd);
  return real_pwrite(fd, buffer, n, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t offset)
    __attribute__((alias("pwrite")));

int rename(const char* from, const char* to) {
  if (real_rename == nullptr) Start();
  const bool before = renamed_before[0] != '\0' && Matches(renamed_before, to);
  const bool after = renamed_after[0] != '\0' && Matches(renamed_after, to);
  if ((before || after) && rename_held.exchange(true)) return real_rename(from, to);
  if (before) WaitFor(before_rename_fifo);
  const int result = real_rename(from, to);
  if (after) WaitFor(after_rename_fifo);
  return result;
}

}  // extern "C"
