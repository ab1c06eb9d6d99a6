#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/faults.h"
#include "tests/support/text.h"

namespace unwrap::test {
namespace {

std::string FolderOf(const std::string& path) {
  const std::string folder = ExtractFilePath(path);
  // opendir fails on an empty path, so a path without a folder part stands for the current folder.
  return folder.empty() ? "." : folder;
}

// The list includes "." and "..", and is empty if the folder cannot be opened. It is sorted
// because readdir promises no order and scenes are compared name by name.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Reads errno, so call it straight after the system call, before anything can overwrite it.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

Fault Input(const TempDir& dir, const std::string& name, size_t size = 2500) {
  WriteBytes(dir / name, Prose(size));
  return {dir / name, "", nullptr};
}

Fault MissingInput(const TempDir& dir) { return {dir / "missing.txt", "", nullptr}; }
Fault MissingFolder(const TempDir& dir) { return {dir / "nodir/a.txt", "", nullptr}; }

Fault FileUsedAsFolder(const TempDir& dir) {
  WriteBytes(dir / "a.txt", Prose(100));
  // A regular file in the middle of a path makes the system refuse it with ENOTDIR.
  return {dir / "a.txt/b.txt", "", nullptr};
}

Fault FolderAsInput(const TempDir& dir) {
  Check(::mkdir((dir / "folder").c_str(), 0777) == 0, "mkdir");
  return {dir / "folder", "", nullptr};
}

Fault OutputSymlinkToInput(const TempDir& dir) {
  Fault f = Input(dir, "a.txt", 3000);
  // A relative target is resolved from the link's own folder, so this reaches the input whatever
  // the current folder is.
  Check(::symlink("a.txt", (dir / "_a.txt").c_str()) == 0, "symlink");
  return f;
}

// Both names share one device and inode and neither is a link to follow, so comparing paths cannot
// reveal that they are the same file.
Fault OutputHardLinkToInput(const TempDir& dir) {
  Fault f = Input(dir, "a.txt", 3000);
  Check(::link((dir / "a.txt").c_str(), (dir / "_a.txt").c_str()) == 0, "link");
  return f;
}

// dir/d/../d/a.txt, whose output dir/d/../d/_a.txt is a link that climbs back to the input.
Fault OutputLeadsBackThroughParent(const TempDir& dir) {
  Check(::mkdir((dir / "d").c_str(), 0777) == 0, "mkdir");
  // The returned Fault is dropped because it names the direct path; the case needs the detour
  // through "..".
  Input(dir, "d/a.txt", 3000);
  Check(::symlink("../d/a.txt", (dir / "d/_a.txt").c_str()) == 0, "symlink");
  return {dir / "d/../d/a.txt", "", nullptr};
}

Fault InputSymlinkToOutput(const TempDir& dir) {
  WriteBytes(dir / "_a.txt", Prose(3000));
  Check(::symlink("_a.txt", (dir / "a.txt").c_str()) == 0, "symlink");
  return {dir / "a.txt", "", nullptr};
}

// A dangling link whose target's folder does not exist.
Fault OutputLinkIntoMissingFolder(const TempDir& dir) {
  Fault f = Input(dir, "a.txt");
  Check(::symlink("nodir/a.txt", (dir / "_a.txt").c_str()) == 0, "symlink");
  return f;
}

Fault OutputIsDevFull(const TempDir& dir) {
  Fault f = Input(dir, "a.txt");
  // Linux lets /dev/full be opened but fails writes to it with ENOSPC, which gives a full disk
  // without filling one.
  Check(::symlink("/dev/full", (dir / "_a.txt").c_str()) == 0, "symlink");
  return f;
}

// A FIFO planted as `_NAME`. Without a reader, a program that reads it back itself swallows a
// short output and waits forever once the pipe is full. The reader, where there is one, is a
// process of its own, so that no descriptor of this one stands on the output; it must get
// nothing.
template <size_t kInputSize, bool kWithReader>
Fault OutputIsAFifo(const TempDir& dir) {
  // The table asks for 3400 bytes, which fit in Linux's default pipe of 65536, and for 340000,
  // which do not.
  Fault f = Input(dir, "a.txt", kInputSize);
  const std::string fifo = dir / "_a.txt";
  Check(::mkfifo(fifo.c_str(), 0666) == 0, "mkfifo");
  if (!kWithReader) return f;
  int ready[2], go[2];  // the reader says it is there; the close of `go` tells it to look
  // Close-on-exec keeps a program started by the test from inheriting the write end of `go`, which
  // would stop the reader from ever seeing it close.
  Check(::pipe2(ready, O_CLOEXEC) == 0 && ::pipe2(go, O_CLOEXEC) == 0, "pipe");
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::alarm(120);
    ::close(go[1]);
    // Without O_NONBLOCK this open would wait for a writer, and the last read below could wait for
    // data.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    char byte = 0;
    if (fd < 0 || ::write(ready[1], &byte, 1) != 1) ::_exit(2);
    // Nothing is ever written to `go`, so this blocks until the parent closes its end. The child
    // closed its own copy above, or the end would never come.
    while (::read(go[0], &byte, 1) > 0) {
    }
    ::_exit(::read(fd, &byte, 1) > 0 ? 1 : 0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte;
  // If the child dies before reporting, the read returns 0 instead of hanging, because the parent
  // has closed its copy of the write end.
  const bool started = reader > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  Check(started, "start the FIFO's reader");
  const int to_reader = go[1];
  // The reader looks into the pipe only once this runs, after the program under test is done, and
  // is reaped here.
  f.undo = [reader, to_reader] {
    ::close(to_reader);
    EXPECT_EQ(ExitStatus(reader), 0) << "the FIFO's reader got the output (1) or failed (2)";
  };
  return f;
}

Fault OutputIsAFolder(const TempDir& dir) {
  Fault f = Input(dir, "a.txt");
  Check(::mkdir((dir / "_a.txt").c_str(), 0777) == 0, "mkdir");
  return f;
}

// An earlier output that may not be written keeps its bytes.
Fault ReadOnlyOutput(const TempDir& dir) {
  Fault f = Input(dir, "a.txt");
  WriteBytes(dir / "_a.txt", "an earlier output");
  Check(::chmod((dir / "_a.txt").c_str(), 0444) == 0, "chmod");
  return f;
}

Fault ReadOnlyMedium(const TempDir& dir) {
  Check(::mkdir((dir / "medium").c_str(), 0777) == 0, "mkdir");
  // Shared because the undo function must be copyable, while the mount has to last exactly as long
  // as the fault.
  auto disk = std::make_shared<SmallDisk>(dir / "medium", 1 << 20);
  if (!disk->failure().empty()) return {dir / "medium/a.txt", disk->failure(), nullptr};
  // The input has to be written before the remount, after which nothing can be created here.
  Fault f = Input(dir, "medium/a.txt");
  f.skip = disk->MakeReadOnly();
  f.undo = [disk] {};  // unmounted with the last reference
  return f;
}

// The input is ordinary; the shortage comes from `.few_descriptors` in the case table.
Fault NoDescriptorForInput(const TempDir& dir) { return Input(dir, "a.txt"); }

Fault ReadOnlyInput(const TempDir& dir) {
  Fault f = Input(dir, "ro.txt");
  Check(::chmod(f.input.c_str(), 0444) == 0, "chmod");
  return f;
}

// An input in `folder`, whose mode is then `mode`; opened up again before it is removed.
Fault InAFolderOfMode(const TempDir& dir, const std::string& folder, mode_t mode) {
  const std::string path = dir / folder;
  Check(::mkdir(path.c_str(), 0777) == 0, "mkdir");
  Fault f = Input(dir, folder + "/a.txt");
  Check(::chmod(path.c_str(), mode) == 0, "chmod");
  // Without its write and search bits back, the folder could not be emptied, and TempDir ignores
  // errors when it removes its files.
  f.undo = [path] { ::chmod(path.c_str(), 0777); };
  return f;
}

// Mode 0555 allows listing and entering the folder but not creating an output in it.
Fault UnwritableFolder(const TempDir& dir) { return InAFolderOfMode(dir, "locked", 0555); }

Fault ImmutableInput(const TempDir& dir) {
  Fault f = Input(dir, "a.txt");
  f.skip = MakeImmutable(f.input);
  const std::string input = f.input;
  // An immutable file cannot be deleted, so the attribute must go before the folder does. If it
  // was never set, there is nothing to undo.
  if (f.skip.empty()) f.undo = [input] { ClearImmutable(input); };
  return f;
}

// The input's name has exactly the longest length, 255 bytes on Linux; the leading "_" makes the
// output's 256.
Fault OutputNameTooLong(const TempDir& dir) { return Input(dir, std::string(NAME_MAX, 'n')); }

Fault OutputPathTooLong(const TempDir& dir) {
  // PATH_MAX counts the closing null: of 4096 bytes, 4095 are usable. The input takes all of them
  // and the output needs one more.
  const std::string path = PathOfLength(dir.path(), PATH_MAX - 1, 50);
  WriteBytes(path, Prose(2500));
  return {path, "", nullptr};
}

Fault PathOf5000Bytes(const TempDir& dir) {
  // The folder, the slash and the name add up to 5000 bytes, beyond PATH_MAX, so no file can be
  // made there.
  return {dir.path() + "/" + std::string(5000 - dir.path().size() - 1, 'n'), "", nullptr};
}

Fault InAFolderThatMayNotBeEntered(const TempDir& dir) {
  // Mode 0666 lacks the search bit, so even looking up a name inside is refused.
  return InAFolderOfMode(dir, "closed", 0666);
}

Fault SymbolicLinkLoop(const TempDir& dir) {
  Check(::symlink("b.txt", (dir / "a.txt").c_str()) == 0, "symlink");
  Check(::symlink("a.txt", (dir / "b.txt").c_str()) == 0, "symlink");
  return {dir / "a.txt", "", nullptr};
}

std::string CyrillicName(const TempDir& dir) { return dir / "Книга.txt"; }

std::string BlanksInFolderAndName(const TempDir& dir) {
  Check(::mkdir((dir / "Мои книги").c_str(), 0777) == 0, "mkdir");
  // Relative to `dir`, so the caller must make `dir` the current folder before using it. Only the
  // folder is created here.
  return "Мои книги/Война и мир.txt";
}

std::string LeadingDash(const TempDir&) { return "-name.txt"; }

// "Книга.txt" in CP1251: bytes that are no UTF-8, as a Linux name may hold them.
std::string Cp1251Name(const TempDir& dir) { return dir / "\xCA\xED\xE8\xE3\xE0.txt"; }

// One byte below the limit, so that the output with its "_" just fits.
std::string LongestName(const TempDir& dir) { return dir / std::string(NAME_MAX - 1, 'n'); }

// The output path, one byte longer, is as long as the system takes.
std::string LongestPath(const TempDir& dir) { return PathOfLength(dir.path(), PATH_MAX - 2, 100); }

// Reads the effective set into `effective` or replaces it from there, for the calling thread. The
// current data is fetched in both cases, since capset also takes the permitted and inheritable
// sets and these must go back unchanged.
int Capabilities(int op, uint32_t effective[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return -1;
  if (op == SYS_capget) {
    effective[0] = data[0].effective;
    effective[1] = data[1].effective;
    return 0;
  }
  data[0].effective = effective[0];
  data[1].effective = effective[1];
  return static_cast<int>(::syscall(SYS_capset, &header, data));
}

// Both capabilities have numbers below 32, so the mask belongs to the first of the two words.
constexpr uint32_t kFileModeBypass = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

// Describes the path itself through lstat, so a link is recorded as a link, but `bytes` comes from
// what it leads to. A missing path gives a default FileState.
FileState StateOf(const std::string& path) {
  FileState s;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.type = st.st_mode & S_IFMT;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  if (S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    // readlink adds no closing null, so the length has to come from its result.
    if (n > 0) s.link_target.assign(target, static_cast<size_t>(n));
  }
  // Only regular files are read: a FIFO could block the test, and /dev/full delivers zeros without
  // end.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) s.bytes = ReadBytes(path);
  return s;
}

Scene SceneOf(const std::string& input) {
  const std::string output = OutputPath(input);
  return {StateOf(input), StateOf(output), ExtractFileName(output), NamesIn(FolderOf(input))};
}

void ExpectLeft(OutputLeft expected, const Scene& before, const Scene& after) {
  EXPECT_EQ(after.input, before.input) << "the input changed";
  // Starts from the names seen before; a case that allows a new output adds that one name to it.
  std::vector<std::string> folder = before.folder;
  switch (expected) {
    case OutputLeft::kNothing: EXPECT_FALSE(after.output.exists) << "an output was created"; break;
    case OutputLeft::kEmpty:
      EXPECT_EQ(after.output.type, static_cast<mode_t>(S_IFREG));
      EXPECT_EQ(after.output.bytes, "");
      // With only a.txt before, the expected names become ".", "..", "_a.txt" and "a.txt". An
      // output that already existed is in the list and must not be added twice.
      if (!before.output.exists) folder.push_back(before.output_name);
      std::sort(folder.begin(), folder.end());
      break;
    case OutputLeft::kAsItWas:
      EXPECT_EQ(after.output, before.output) << "the output path changed";
      break;
  }
  // Nothing else appeared beside the input, such as a file under a shortened name.
  EXPECT_EQ(after.folder, folder);
}

const std::vector<FaultCase>& FaultCases() {
  using enum OutputLeft;
  static const std::vector<FaultCase> cases = {
      {"MissingInput", MissingInput, kFileNotFound, kEmpty, {.input_untouched = true}, true},
      {"MissingFolder", MissingFolder, kInvalidFilename, kNothing, {.input_untouched = true}},
      {"FileUsedAsFolder", FileUsedAsFolder, kInvalidFilename, kNothing, {.input_untouched = true}},
      {"FolderAsInput", FolderAsInput, kAccessDenied, kEmpty, {}, true},
      {"OutputSymlinkToInput", OutputSymlinkToInput, kOutputIsInput, kAsItWas, {}},
      {"OutputHardLinkToInput", OutputHardLinkToInput, kOutputIsInput, kAsItWas, {}},
      {"OutputLeadsBackThroughParent", OutputLeadsBackThroughParent, kOutputIsInput, kAsItWas, {}},
      {"InputSymlinkToOutput", InputSymlinkToOutput, kOutputIsInput, kAsItWas, {}},
      {"OutputLinkIntoMissingFolder",
       OutputLinkIntoMissingFolder,
       kInvalidFilename,
       kAsItWas,
       {.input_untouched = true},
       false,
       true},
      {"OutputIsDevFull", OutputIsDevFull, kDiskFull, kAsItWas, {}},
      {"OutputIsAFifo",
       OutputIsAFifo<3400, false>,
       kAccessDenied,
       kAsItWas,
       {.input_untouched = true},
       false,
       true},
      {"OutputIsAFifoFilledUp",
       OutputIsAFifo<340000, false>,
       kAccessDenied,
       kAsItWas,
       {.input_untouched = true},
       false,
       true},
      {"OutputIsAFifoWithAReader",
       OutputIsAFifo<340000, true>,
       kAccessDenied,
       kAsItWas,
       {.input_untouched = true},
       false,
       true},
      {"OutputIsAFolder",
       OutputIsAFolder,
       kAccessDenied,
       kAsItWas,
       {.input_untouched = true},
       false,
       true},
      {"ReadOnlyOutput",
       ReadOnlyOutput,
       kAccessDenied,
       kAsItWas,
       {.without_file_mode_bypass = true, .input_untouched = true},
       false,
       true},
      {"ReadOnlyMedium",
       ReadOnlyMedium,
       kAccessDenied,
       kNothing,
       {.input_untouched = true},
       false,
       true},
      {"NoDescriptorForInput",
       NoDescriptorForInput,
       kTooManyOpenFiles,
       kEmpty,
       {.few_descriptors = true, .input_untouched = true}},
      {"ReadOnlyInput", ReadOnlyInput, kAccessDenied, kEmpty, {.without_file_mode_bypass = true}},
      {"UnwritableFolder",
       UnwritableFolder,
       kAccessDenied,
       kNothing,
       {.without_file_mode_bypass = true, .input_untouched = true},
       false,
       true},
      {"ImmutableInput", ImmutableInput, kAccessDenied, kEmpty, {}},
      {"OutputNameTooLong",
       OutputNameTooLong,
       kNameTooLong,
       kNothing,
       {.input_untouched = true},
       false,
       true},
      {"OutputPathTooLong",
       OutputPathTooLong,
       kNameTooLong,
       kNothing,
       {.input_untouched = true},
       false,
       true},
  };
  return cases;
}

std::string FaultCase::Named(const std::string& input) const {
  return about_output ? OutputPath(input) : input;
}

PreparedFault::PreparedFault(const FaultCase& c) : case_(c), fault_(c.make(dir_)) {
  // A skipped case has neither a scene nor a watch, so ExpectUnharmed must not be called on it.
  if (!fault_.skip.empty()) return;
  // The scene comes first because it reads the input, which the watch would report as an open.
  before_ = SceneOf(fault_.input);
  watch_.emplace(fault_.input);
}

PreparedFault::~PreparedFault() {
  // Runs before the members are destroyed, while the folder still exists and can be made removable
  // again.
  if (fault_.undo) fault_.undo();
}

void PreparedFault::ExpectUnharmed() { ExpectUnharmed(case_.output); }

// Takes the expected output as an argument, for a run whose result differs from the one in the
// table.
void PreparedFault::ExpectUnharmed(OutputLeft output) {
  // Before the scene is read, which opens the input itself.
  EXPECT_FALSE(watch_->modified()) << "the input was written";
  EXPECT_FALSE(watch_->opened_for_writing()) << "the input was opened for writing";
  if (case_.needs.input_untouched) {
    EXPECT_FALSE(watch_->opened()) << "the input was opened";
  }
  ExpectLeft(output, before_, SceneOf(fault_.input));
}

const std::vector<UnreachableCase>& UnreachableCases() {
  static const std::vector<UnreachableCase> cases = {
      {"PathOf5000Bytes", PathOf5000Bytes, kNameTooLong, {}},
      {"InAFolderThatMayNotBeEntered",
       InAFolderThatMayNotBeEntered,
       kAccessDenied,
       {.without_file_mode_bypass = true}},
      {"SymbolicLinkLoop", SymbolicLinkLoop, ELOOP, {}},
  };
  return cases;
}

// The makers create at most the folders of a path; writing the input itself is left to the caller.
const std::vector<NameCase>& NameCases() {
  static const std::vector<NameCase> cases = {
      {"CyrillicName", CyrillicName}, {"BlanksInFolderAndName", BlanksInFolderAndName},
      {"LeadingDash", LeadingDash},   {"Cp1251Name", Cp1251Name},
      {"LongestName", LongestName},   {"LongestPath", LongestPath},
  };
  return cases;
}

// Creates nested folders under `base` and returns a file path of exactly `length` bytes, without
// creating the file. With a base of 20, a length of 4095 and a name of 50, 4024 bytes are left for
// folders: twenty parts of 201 and one of 4.
std::string PathOfLength(const std::string& base, size_t length, size_t name_length) {
  // At least two bytes must remain for a folder such as "/d"; this also keeps the unsigned
  // subtraction below from wrapping.
  if (length < base.size() + 1 + name_length + 2) throw std::invalid_argument("too short");
  std::string path = base;
  size_t left = length - base.size() - 1 - name_length;  // for "/folder" parts
  while (left > 0) {
    // A part is a slash and up to 200 letters, within the limit for one name. With 202 left,
    // taking 201 would strand one byte, so it takes 200 and then 2.
    size_t take = std::min<size_t>(left, 201);
    if (left - take == 1) --take;  // never leave room for a "/" alone
    path += "/" + std::string(take - 1, 'd');
    left -= take;
    // A folder left by an earlier call with the same base is fine.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) Check(false, "mkdir");
  }
  return path + "/" + std::string(name_length, 'f');
}

// The watch is on the file, not on its name, so changes made through a link to it are seen too.
FileWatch::FileWatch(const std::string& path) {
  // Non-blocking, so that Drain stops at an empty queue instead of waiting for the next event.
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  Check(fd_ >= 0, "inotify_init1");
  // A missing file is watched through nothing: it cannot be opened without being created.
  ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE);
}

FileWatch::~FileWatch() { ::close(fd_); }

// Moves all queued events into the flags, which are only ever set. An event drained by one
// question is therefore still there for the next.
void FileWatch::Drain() {
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      opened_ |= (e->mask & IN_OPEN) != 0;
      modified_ |= (e->mask & (IN_MODIFY | IN_ATTRIB)) != 0;
      // The kernel reports this when a writable descriptor is closed, so ask only after the
      // program has closed the file or ended.
      opened_for_writing_ |= (e->mask & IN_CLOSE_WRITE) != 0;
      // Records vary in length: `len` counts the name bytes that follow the fixed part.
      p += sizeof(inotify_event) + e->len;
    }
  }
}

bool FileWatch::opened() {
  Drain();
  return opened_;
}

bool FileWatch::modified() {
  Drain();
  return modified_;
}

bool FileWatch::opened_for_writing() {
  Drain();
  return opened_for_writing_;
}

// NamesIn also returns "." and "..": with three descriptors open it sees six names, and 6 - 3
// gives 3.
int OpenDescriptorCount() {
  // Less the one that reads the folder.
  return static_cast<int>(NamesIn("/proc/self/fd").size()) - 3;
}

DescriptorLimit::DescriptorLimit(int spare) {
  // open returns the lowest free number, which shows where the next descriptors will go.
  const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  Check(next >= 0, "open /dev/null");
  ::close(next);
  rlimit limit;
  Check(::getrlimit(RLIMIT_NOFILE, &limit) == 0, "getrlimit");
  saved_ = limit.rlim_cur;
  // The limit is one above the highest number allowed: if `next` is 3 and `spare` is 1, only
  // descriptor 3 can still be opened. The hard limit stays, so the old value can be restored
  // without privileges.
  limit.rlim_cur = static_cast<rlim_t>(next + spare);
  Check(::setrlimit(RLIMIT_NOFILE, &limit) == 0, "setrlimit");
}

DescriptorLimit::~DescriptorLimit() {
  rlimit limit;
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(saved_);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

NoFileModeBypass::NoFileModeBypass() {
  Check(Capabilities(SYS_capget, saved_) == 0, "capget");
  // Only the effective set is lowered. The permitted set keeps the capabilities, which is what
  // lets the destructor raise them again.
  uint32_t lowered[2] = {saved_[0] & ~kFileModeBypass, saved_[1]};
  Check(Capabilities(SYS_capset, lowered) == 0, "capset");
}

NoFileModeBypass::~NoFileModeBypass() { Capabilities(SYS_capset, saved_); }

SmallDisk::SmallDisk(const std::string& dir, size_t bytes) : dir_(dir) {
  // Once per process: its own mount namespace, whose mounts never reach the machine's.
  static const std::string private_namespace = [] {
    if (::unshare(CLONE_NEWNS) != 0)
      return std::string("cannot unshare the mount namespace: ") + std::strerror(errno);
    // A new namespace inherits the propagation of the old one, so shared mounts would still pass
    // events back until this call.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("cannot make the mounts private: ") + std::strerror(errno);
    }
    return std::string();
  }();
  // The first attempt's result is kept, so after a failure every later disk reports the same
  // reason and mounts nothing.
  failure_ = private_namespace;
  if (!failure_.empty()) return;
  // For 1 << 20 bytes this is "size=1048576,mode=0777"; the mode lets an unprivileged child create
  // files there.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    failure_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
}

std::string SmallDisk::MakeReadOnly() {
  // A remount replaces the mount's flags, so the earlier ones are repeated. It fails while a file
  // on the disk is open for writing.
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr) != 0) {
    return std::string("cannot remount the tmpfs read-only: ") + std::strerror(errno);
  }
  return "";
}

SmallDisk::~SmallDisk() {
  // Unmounts only what was mounted; MNT_DETACH works even while something still uses the disk.
  if (failure_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
}

// Returns an empty string on success and otherwise the reason, which callers use to skip a case,
// as setting the attribute needs a privilege.
std::string MakeImmutable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open the file: ") + std::strerror(errno);
  int flags = 0;
  std::string failure;
  // The flags are read first so that the file's other attributes survive the write.
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    failure = std::string("the file system keeps no file attributes: ") + std::strerror(errno);
  } else {
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
      failure = std::string("cannot set the immutable attribute: ") + std::strerror(errno);
    }
  }
  ::close(fd);
  return failure;
}

void ClearImmutable(const std::string& path) {
  // An immutable file cannot be opened for writing, but a read-only descriptor is enough for the
  // ioctl.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
}

// Returns the child's pid at once; the caller reaps it with ExitStatus, which gives 0 if all bytes
// were written.
pid_t FeedFifo(const std::string& path, const std::string& bytes, unsigned delay_ms) {
  Check(::mkfifo(path.c_str(), 0666) == 0, "mkfifo");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(30);  // a reader that never comes
    ::usleep(delay_ms * 1000);
    // Blocks until a reader opens the FIFO.
    const int fd = ::open(path.c_str(), O_WRONLY);
    size_t put = 0;
    for (ssize_t n; fd >= 0 && put < bytes.size(); put += static_cast<size_t>(n)) {
      // Leaving by break skips the loop's increment, so a result of -1 is never added to `put`.
      if ((n = ::write(fd, bytes.data() + put, bytes.size() - put)) <= 0) break;
    }
    ::_exit(put == bytes.size() ? 0 : 1);
  }
  return pid;
}

std::string AccessAclOf(const std::string& path) {
  char acl[4096];
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);
  return size > 0 ? std::string(acl, static_cast<size_t>(size)) : "";
}

SeenWhileHeld RunHeld(const std::vector<std::string>& argv, ProgramOptions options,
                      const std::string& hold_library, const std::string& output, HoldPoint point) {
  TempDir dir;
  const std::string hold = dir / "hold";
  Check(::mkfifo(hold.c_str(), 0600) == 0, "mkfifo");
  options.environment.push_back("LD_PRELOAD=" + hold_library);
  options.environment.push_back(
      (point == HoldPoint::kCreated ? "UNWRAP_HOLD_CREATE=" : "UNWRAP_HOLD_WRITE=") + output + ":" +
      hold);
  SeenWhileHeld seen;
  Program program(argv, options);
  // The hold's reader opens the FIFO once the program is at the point.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int fd = -1;
  while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
    fd = ::open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) break;
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(program.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) ==
            0 &&
        ended.si_pid != 0) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (fd >= 0) {
    struct stat st;
    seen.held = ::stat(output.c_str(), &st) == 0;
    seen.mode = st.st_mode & 07777;
    seen.group = st.st_gid;
    seen.size = static_cast<int64_t>(st.st_size);
    seen.acl = AccessAclOf(output);
    ::close(fd);
  }
  seen.run = program.Wait();
  return seen;
}

const std::vector<OutputModeCase>& OutputModeCases() {
  // Made anew, the group and others get the input's bits less the umask, the owner read and
  // write; what stood there loses what the input does not grant, and gains nothing.
  static const std::vector<OutputModeCase> cases = {
      {0600, 022, {}, 0600},   {0600, 027, {}, 0600},   {0600, 022, 0666, 0600},
      {0600, 022, 0640, 0600}, {0640, 022, {}, 0640},   {0640, 027, {}, 0640},
      {0640, 022, 0666, 0640}, {0640, 022, 0640, 0640}, {0644, 022, {}, 0644},
      {0644, 027, {}, 0640},   {0644, 022, 0666, 0644}, {0644, 022, 0640, 0640},
      {0444, 022, {}, 0644},   {0444, 027, {}, 0640},   {0444, 022, 0666, 0644},
      {0444, 022, 0640, 0640}, {0755, 022, {}, 0655},   {0755, 027, {}, 0650},
      {0755, 022, 0666, 0644}, {0755, 022, 0640, 0640},
  };
  return cases;
}

void PrintTo(const OutputModeCase& c, std::ostream* os) {
  *os << std::oct << "input 0" << c.input << ", umask 0" << c.umask << ", ";
  if (c.existing) {
    *os << "over 0" << *c.existing;
  } else {
    *os << "new";
  }
  *os << ": 0" << c.expected << std::dec;
}

// Returns -1 for a failed fork, a failed wait and a child killed by a signal, such as its own
// alarm.
int ExitStatus(pid_t pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

ProgramOptions ProgramOptionsFor(const FaultCase::Needs& needs) {
  ProgramOptions options;
  options.without_file_mode_bypass = needs.without_file_mode_bypass;
  if (needs.few_descriptors) options.descriptors = 4;
  return options;
}

}  // namespace unwrap::test
