// unwrap-cli -i: the input replaced by its converted text only once that is complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/modes.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/program.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

namespace fs = std::filesystem;

// A file as a run in place must leave it when it fails: bytes, mode, owner, times and inode.
struct Kept {
  std::string bytes;
  struct stat st = {};
};

Kept KeptOf(const std::string& path) {
  Kept k;
  k.bytes = test::ReadBytes(path);
  EXPECT_EQ(::stat(path.c_str(), &k.st), 0) << path;
  return k;
}

void ExpectAsItWas(const Kept& before, const std::string& path) {
  const Kept after = KeptOf(path);
  EXPECT_TRUE(after.bytes == before.bytes) << path << " changed";
  EXPECT_EQ(after.st.st_ino, before.st.st_ino) << path << " was replaced";
  EXPECT_EQ(after.st.st_mode, before.st.st_mode);
  EXPECT_EQ(after.st.st_uid, before.st.st_uid);
  EXPECT_EQ(after.st.st_gid, before.st.st_gid);
  EXPECT_EQ(after.st.st_mtim.tv_sec, before.st.st_mtim.tv_sec);
  EXPECT_EQ(after.st.st_mtim.tv_nsec, before.st.st_mtim.tv_nsec);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kWrapped = test::WrappedProse(30000, 7);

class CliInPlace : public testing::TestWithParam<Mode> {};

TEST_P(CliInPlace, ReplacesTheFileKeepingWhatItWas) {
  const Mode mode = GetParam();
  // What stands at the name given, and how the file is set.
  struct Case {
    const char* name;
    mode_t bits;
    bool through_link;
    bool keep_date;
    uid_t owner;
    gid_t group;
  };
  const Case cases[] = {
      {"plain", 0644, false, false, 0, 0},
      {"closed to others", 0640, false, false, 0, 0},
      {"others' bits alone", 0604, false, true, 0, 0},
      {"set-user-ID and run", 04755, false, false, 0, 0},
      {"through a link", 0600, true, true, 0, 0},
      {"another's", 0660, false, true, 65534, 65534},
      {"another group", 02670, false, false, 0, 65534},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.owner != 0 || c.group != 0) && ::geteuid() != 0) continue;  // none to give it to
    test::TempDir dir;
    const std::string file = dir / "notes.txt";
    test::WriteBytes(file, kWrapped);
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.bits), 0);
    const struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    if (c.through_link) fs::create_symlink("notes.txt", dir / "link.txt");
    const std::string named = c.through_link ? dir / "link.txt" : file;
    std::vector<std::string> argv = {UNWRAP_CLI, "-i"};
    if (c.keep_date) argv.push_back("--keep-date");
    argv.push_back(named);
    const std::vector<std::string> names = Names(dir.path());
    // Two runs on the one file: the second joins what the first made.
    std::string expected = kWrapped;
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      const test::ProgramRun done = test::RunProgram(test::WithModeOption(argv, mode));
      EXPECT_EQ(done.status, 0) << done.err;
      EXPECT_EQ(done.err, "");
      expected = test::ConvertOracle(expected, mode);
      // Looked at before it is read, which may set its access time.
      struct stat st;
      ASSERT_EQ(::lstat(file.c_str(), &st), 0);
      EXPECT_TRUE(test::ReadBytes(file) == expected) << "the text differs";
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, c.bits);
      EXPECT_EQ(st.st_uid, c.owner);
      EXPECT_EQ(st.st_gid, c.group);
      EXPECT_EQ(st.st_nlink, 1u);
      if (c.keep_date) {
        EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
        if (run == 0) {
          EXPECT_EQ(st.st_atim.tv_sec, times[0].tv_sec);
        }
      } else {
        EXPECT_GT(st.st_mtim.tv_sec, times[1].tv_sec);
      }
      if (c.through_link) {
        EXPECT_EQ(fs::read_symlink(dir / "link.txt"), "notes.txt");
      }
      // No _NAME, and no temporary left.
      EXPECT_EQ(Names(dir.path()), names);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, CliInPlace, testing::ValuesIn(test::kModes),
                         [](const auto& info) { return test::ModeTestName(info.param); });

// A file that the user may write but not own: it becomes the user's, keeps the group where the
// user is of it, and under another group gives that group no more than the file gave its own
// group and others alike.
TEST(CliInPlace, AnothersFileKeepsWhatTheUserMaySet) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to others";
  struct Case {
    gid_t group;
    mode_t bits;
    gid_t group_after;
    mode_t bits_after;
  };
  // The user is nobody, of the group nogroup (65534) alone.
  const Case cases[] = {{65534, 0664, 65534, 0664}, {0, 0676, 65534, 0666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.bits);
    test::TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    const std::string file = dir / "in.txt";
    test::WriteBytes(file, kWrapped);
    ASSERT_EQ(::chown(file.c_str(), 0, c.group), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.bits), 0);
    const test::ProgramRun run =
        test::RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                          UNWRAP_CLI, "-i", file});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, c.group_after);
    EXPECT_EQ(st.st_mode & 07777, c.bits_after);
    EXPECT_TRUE(test::ReadBytes(file) == test::ConvertOracle(kWrapped));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"in.txt"});
  }
}

// Whatever the fault, a run in place either converts the file or leaves it, and everything else
// in its folder, as it was: never a part of the text, never a temporary left behind.
class CliInPlaceFaults : public testing::TestWithParam<test::InMode<test::FaultCase>> {};

TEST_P(CliInPlaceFaults, ConvertOrLeaveTheFileWhole) {
  const auto& [c, mode] = GetParam();
  test::PreparedFault fault(c);
  if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
  const test::Scene before = test::SceneOf(fault.input());
  const test::ProgramRun run =
      test::RunProgram(test::WithModeOption({UNWRAP_CLI, "-i", "--", fault.input()}, mode),
                       test::ProgramOptionsFor(c.needs));
  const test::Scene after = test::SceneOf(fault.input());
  EXPECT_EQ(after.folder, before.folder);
  // The _NAME is never written. One that is the input's file, by a link either way, shows the
  // input's bytes, and is the file replaced where the input is a link to it.
  test::FileState output = before.output;
  if (output.exists && output.bytes == before.input.bytes) {
    output.bytes = after.input.bytes;
    if (output.type == S_IFREG) output.inode = after.output.inode;
  }
  EXPECT_TRUE(after.output == output) << "the _NAME changed";
  if (run.status == 0) {
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(after.input.link_target, before.input.link_target);
    EXPECT_TRUE(after.input.bytes == test::ConvertOracle(before.input.bytes, mode));
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("unwrap-cli: " + fault.input() + ": ")) << run.err;
    EXPECT_TRUE(after.input == before.input) << "the input changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Real, CliInPlaceFaults, test::InEveryMode(test::FaultCases()),
                         test::InModeName<test::FaultCase>);

// The faults of a run in place itself: each is reported, and the file and its folder stay as
// they were.
TEST(CliInPlaceFaults, EachIsReportedAndLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    const char* message;  // after "unwrap-cli: PATH: "
    // Sets the file up in `dir`; returns the path to give, or "" to skip with `why`.
    std::string (*make)(const test::TempDir& dir, test::ProgramOptions& options,
                        std::vector<std::string>& before_argv, std::string& why);
  };
  static auto plain = [](const test::TempDir& dir) {
    test::WriteBytes(dir / "in.txt", kWrapped);
    return dir / "in.txt";
  };
  const Case cases[] = {
      {"hard-linked", "Has 2 hard links, which would keep the old text: left as it is.",
       [](const test::TempDir& dir, test::ProgramOptions&, std::vector<std::string>&,
          std::string&) {
         const std::string in = plain(dir);
         fs::create_hard_link(in, dir / "other.txt");
         return in;
       }},
      {"a FIFO", "Not a regular file: left as it is.",
       [](const test::TempDir& dir, test::ProgramOptions&, std::vector<std::string>&,
          std::string&) {
         EXPECT_EQ(::mkfifo((dir / "in").c_str(), 0644), 0);
         return dir / "in";
       }},
      {"a link to a device", "Not a regular file: left as it is.",
       [](const test::TempDir& dir, test::ProgramOptions&, std::vector<std::string>&,
          std::string&) {
         fs::create_symlink("/dev/null", dir / "in");
         return dir / "in";
       }},
      {"a file-size limit", "Disk full.",
       [](const test::TempDir& dir, test::ProgramOptions& options, std::vector<std::string>&,
          std::string&) {
         options.largest_file = 20000;
         return plain(dir);
       }},
      {"a folder that takes no new file", "File access denied.",
       [](const test::TempDir& dir, test::ProgramOptions& options, std::vector<std::string>&,
          std::string&) {
         const std::string in = plain(dir);
         options.without_file_mode_bypass = true;
         ::chmod(dir.path().c_str(), 0555);
         return in;
       }},
      {"a failing flush to the disk", "I/O error 5.",
       [](const test::TempDir& dir, test::ProgramOptions&, std::vector<std::string>& prefix,
          std::string&) {
         prefix = test::Traced({"-o", "/dev/null", "-e", "inject=fsync:error=EIO:when=1"});
         return plain(dir);
       }},
      {"a failing rename", "I/O error 18.",
       [](const test::TempDir& dir, test::ProgramOptions&, std::vector<std::string>& prefix,
          std::string&) {
         prefix = test::Traced({"-o", "/dev/null", "-e", "inject=rename:error=EXDEV"});
         return plain(dir);
       }},
      {"a full disk midway", "Disk full.",
       [](const test::TempDir& dir, test::ProgramOptions&, std::vector<std::string>&,
          std::string& why) -> std::string {
         const std::string mount = dir / "small";
         fs::create_directory(mount);
         if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=48k") != 0) {
           why = "no tmpfs may be mounted here";
           return "";
         }
         test::WriteBytes(mount + "/in.txt", kWrapped);
         return mount + "/in.txt";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::ProgramOptions options;
    std::vector<std::string> prefix;
    std::string why;
    const std::string in = c.make(dir, options, prefix, why);
    if (in.empty()) {
      std::printf("skipped %s: %s\n", c.name, why.c_str());
      continue;
    }
    const std::string folder = fs::path(in).parent_path();
    const bool regular = fs::is_regular_file(in);
    Kept before;
    if (regular) before = KeptOf(in);
    const std::vector<std::string> names = Names(folder);
    std::vector<std::string> argv = prefix;
    for (const std::string& a : {std::string(UNWRAP_CLI), std::string("-i"), in}) argv.push_back(a);
    const test::ProgramRun run = test::RunProgram(argv, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "unwrap-cli: " + in + ": " + c.message + "\n");
    EXPECT_EQ(Names(folder), names);
    if (regular) ExpectAsItWas(before, in);
    ::chmod(dir.path().c_str(), 0755);
    if (folder != dir.path()) ::umount2(folder.c_str(), MNT_DETACH);
  }
}

TEST(CliInPlace, TextWrittenToTheFileDuringTheRunIsKeptAndTheRunFails) {
  test::TempDir dir;
  const std::string in = dir / "in.txt";
  test::WriteBytes(in, kWrapped);
  ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0666), 0);
  test::ProgramOptions options;
  // Held at the temporary's first write, the input read as it stood at the open.
  options.environment = {"LD_PRELOAD=" UNWRAP_HOLD,
                         "UNWRAP_HOLD_WRITE=" + (dir / ".in.txt.*") + ":" + (dir / "hold")};
  test::Program cli({UNWRAP_CLI, "-i", in}, options);
  const int hold = ::open((dir / "hold").c_str(), O_WRONLY);
  ASSERT_GE(hold, 0);
  {
    const int fd = ::open(in.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "more\n", 5), 5);
    ::close(fd);
  }
  ::close(hold);
  const test::ProgramRun run = cli.Wait();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "unwrap-cli: " + in + ": Changed during the run: left as it is.\n");
  EXPECT_TRUE(test::ReadBytes(in) == kWrapped + "more\n");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"hold", "in.txt"}));
}

// Killed at each step of the run: up to the rename the file stays as it was and the temporary
// goes; after it the file is the converted text. The program is held at the step by the holding
// library, and dies there: the signal is taken on a thread of its own.
TEST(CliInPlaceInterrupted, LeavesTheFileWholeAtEveryStep) {
  struct Case {
    const char* hold;  // the holding library's setting
    bool temporary;    // the path held is the temporary's, not the file's
    bool converted;
  };
  const Case cases[] = {
      {"UNWRAP_HOLD_CREATE", true, false},
      {"UNWRAP_HOLD_WRITE", true, false},
      {"UNWRAP_HOLD_BEFORE_RENAME", false, false},
      {"UNWRAP_HOLD_AFTER_RENAME", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold);
    test::TempDir dir;
    const std::string in = dir / "in.txt";
    test::WriteBytes(in, kWrapped);
    ASSERT_EQ(::chmod(in.c_str(), 0640), 0);
    const Kept before = KeptOf(in);
    ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir / "then").c_str(), 0666), 0);
    test::ProgramOptions options;
    const std::string held = c.temporary ? dir / ".in.txt.*" : in;
    options.environment = {"LD_PRELOAD=" UNWRAP_HOLD,
                           std::string(c.hold) + "=" + held + ":" + (dir / "hold")};
    // An interrupt waits while the temporary is made and not yet registered: the run goes on to
    // its first write and is held there once more.
    const bool waits = c.hold == std::string("UNWRAP_HOLD_CREATE");
    if (waits) options.environment.push_back("UNWRAP_HOLD_WRITE=" + held + ":" + (dir / "then"));
    test::Program cli({UNWRAP_CLI, "-i", in}, options);
    const int hold = ::open((dir / "hold").c_str(), O_WRONLY);
    ASSERT_GE(hold, 0);
    // Until the rename, the temporary stands beside the file.
    EXPECT_EQ(Names(dir.path()).size(), c.converted ? 3u : 4u);
    ::kill(cli.pid(), SIGTERM);
    // Let go where the interrupt waits; a run that reaches its first write waits there for a
    // writer that never comes.
    if (waits) ::close(hold);
    EXPECT_EQ(cli.Wait().signal, SIGTERM);
    if (!waits) ::close(hold);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"hold", "in.txt", "then"}));
    if (c.converted) {
      EXPECT_TRUE(test::ReadBytes(in) == test::ConvertOracle(kWrapped));
    } else {
      ExpectAsItWas(before, in);
    }
  }
}

}  // namespace
}  // namespace unwrap
