// Who may read what unwrap-cli writes: its outputs are open to nobody whom the input keeps out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/modes.h"
#include "tests/support/oracle.h"
#include "tests/support/program.h"

namespace unwrap {
namespace {

const std::string kText = "A line that\r\nwas wrapped\r\n\r\nand one more.\r\n";

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One way of making an output of `input`: the command and where it writes.
struct FrontEnd {
  const char* name;
  const char* test_name;
  std::vector<std::string> (*argv)(const std::string& input, const std::string& output);
  bool input_on_standard_input;
  bool writes_beside;  // `output` is the input's `_NAME`
  bool makes_only_new;
};

const FrontEnd kFrontEnds[] = {
    {"beside", "Beside",
     [](const std::string& in, const std::string&) -> std::vector<std::string> {
       return {UNWRAP_CLI, "--quiet", in};
     },
     false, true, false},
    {"-n", "NoClobber",
     [](const std::string& in, const std::string&) -> std::vector<std::string> {
       return {UNWRAP_CLI, "--quiet", "-n", in};
     },
     false, true, true},
    {"-o", "Output",
     [](const std::string& in, const std::string& out) -> std::vector<std::string> {
       return {UNWRAP_CLI, "--quiet", "-o", out, in};
     },
     false, false, false},
    {"-o, standard input from the file", "OutputOfStandardInput",
     [](const std::string&, const std::string& out) -> std::vector<std::string> {
       return {UNWRAP_CLI, "--quiet", "-o", out};
     },
     true, false, false},
};

// One test for each front end in each mode, each over the table of input modes: a run of the
// program is slow under a sanitizer, and the whole table in one test would outlast its time.
class EveryFrontEnd : public testing::TestWithParam<std::tuple<const FrontEnd*, Mode>> {};

TEST_P(EveryFrontEnd, AnOutputIsOpenToNobodyWhomTheInputKeepsOut) {
  const auto& [front, mode] = GetParam();
  for (const test::OutputModeCase& c : test::OutputModeCases()) {
    if (c.existing && front->makes_only_new) continue;
    SCOPED_TRACE(testing::PrintToString(c));
    test::TempDir dir;
    const std::string input = dir / "mail.txt";
    const std::string output = front->writes_beside ? dir / "_mail.txt" : dir / "out.txt";
    test::WriteBytes(input, kText);
    ASSERT_EQ(::chmod(input.c_str(), c.input), 0);
    if (c.existing) {
      test::WriteBytes(output, "what stood there before");
      ASSERT_EQ(::chmod(output.c_str(), *c.existing), 0);
    }
    test::ProgramOptions options;
    options.umask = c.umask;
    if (front->input_on_standard_input) options.stdin_path = input;
    const test::SeenWhileHeld seen = test::RunHeld(
        test::WithModeOption(front->argv(input, output), mode), options, UNWRAP_HOLD, output);
    ASSERT_TRUE(seen.held) << seen.run.err;
    EXPECT_EQ(seen.mode, c.expected) << std::oct << seen.mode;
    EXPECT_EQ(seen.size, 0);
    EXPECT_EQ(seen.run.status, 0) << seen.run.err;
    EXPECT_EQ(ModeOf(output), c.expected) << std::oct << ModeOf(output);
    EXPECT_EQ(ModeOf(input), c.input);
    EXPECT_EQ(test::ReadBytes(input), kText);
  }
}

std::vector<const FrontEnd*> FrontEnds() {
  std::vector<const FrontEnd*> fronts;
  for (const FrontEnd& front : kFrontEnds) fronts.push_back(&front);
  return fronts;
}

INSTANTIATE_TEST_SUITE_P(CliOutputModes, EveryFrontEnd,
                         testing::Combine(testing::ValuesIn(FrontEnds()),
                                          testing::ValuesIn(test::kModes)),
                         [](const testing::TestParamInfo<EveryFrontEnd::ParamType>& info) {
                           return std::string(std::get<0>(info.param)->test_name) + "_" +
                                  test::ModeTestName(std::get<1>(info.param));
                         });

// What comes through a pipe says nothing of who may read it: its output is made as any new file
// is, and one that stood there keeps its bits. Standard output and a device are never changed.
TEST(CliOutputModes, APipeAStandardOutputAndADeviceKeepTheirModes) {
  test::TempDir dir;
  const std::string fifo = dir / "fifo";
  struct PipeCase {
    mode_t umask;
    std::optional<mode_t> existing;
    mode_t expected;
  } pipe_cases[] = {{022, {}, 0644}, {027, {}, 0640}, {077, 0755, 0755}};
  for (const PipeCase& c : pipe_cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.umask << " " << c.existing.value_or(0));
    std::filesystem::remove(dir / "out.txt");
    std::filesystem::remove(fifo);
    if (c.existing) {
      test::WriteBytes(dir / "out.txt", "before");
      ASSERT_EQ(::chmod((dir / "out.txt").c_str(), *c.existing), 0);
    }
    const pid_t feeder = test::FeedFifo(fifo, kText, 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0600), 0);
    test::ProgramOptions options;
    options.umask = c.umask;
    options.stdin_path = fifo;
    const test::ProgramRun run =
        test::RunProgram({UNWRAP_CLI, "--quiet", "-o", dir / "out.txt"}, options);
    EXPECT_EQ(test::ExitStatus(feeder), 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ModeOf(dir / "out.txt"), c.expected) << std::oct << ModeOf(dir / "out.txt");
    EXPECT_EQ(test::ReadBytes(dir / "out.txt"), test::ConvertOracle(kText));
  }

  test::WriteBytes(dir / "private.txt", kText);
  ASSERT_EQ(::chmod((dir / "private.txt").c_str(), 0600), 0);
  test::WriteBytes(dir / "stdout.txt", "");
  ASSERT_EQ(::chmod((dir / "stdout.txt").c_str(), 0666), 0);
  test::ProgramOptions to_stdout;
  to_stdout.stdout_path = dir / "stdout.txt";
  EXPECT_EQ(
      test::RunProgram({UNWRAP_CLI, "--quiet", "-o", "-", dir / "private.txt"}, to_stdout).status,
      0);
  EXPECT_EQ(ModeOf(dir / "stdout.txt"), 0666u);
  EXPECT_EQ(test::ReadBytes(dir / "stdout.txt"), test::ConvertOracle(kText));

  // A null device of the test's own, so that a fault could change no other's.
  if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device here";
  }
  ASSERT_EQ(::chmod((dir / "null").c_str(), 0666), 0);
  const test::ProgramRun to_device =
      test::RunProgram({UNWRAP_CLI, "--quiet", "-o", dir / "null", dir / "private.txt"});
  EXPECT_EQ(to_device.status, 0) << to_device.err;
  EXPECT_EQ(ModeOf(dir / "null"), 0666u);
}

// Another's file that stood there and cannot be closed to whom the input keeps out is not
// written at all; a file system that keeps no modes, which refuses every change of the caller's
// own files too, has its files written as they are.
TEST(CliOutputModes, AnOutputThatCannotBeNarrowedIsWrittenOnlyWhenItIsTheCallersOwn) {
  test::TempDir dir;
  test::WriteBytes(dir / "mail.txt", kText);
  ASSERT_EQ(::chmod((dir / "mail.txt").c_str(), 0600), 0);
  ASSERT_EQ(::chown((dir / "mail.txt").c_str(), 65534, 65534), 0);
  test::WriteBytes(dir / "_mail.txt", "another's");
  ASSERT_EQ(::chmod((dir / "_mail.txt").c_str(), 0666), 0);
  const test::ProgramRun as_nobody =
      test::RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                        UNWRAP_CLI, "--quiet", dir / "mail.txt"});
  EXPECT_EQ(as_nobody.status, 1);
  EXPECT_EQ(as_nobody.err, "unwrap-cli: " + (dir / "_mail.txt") + ": File access denied.\n");
  EXPECT_EQ(test::ReadBytes(dir / "_mail.txt"), "another's");
  EXPECT_EQ(ModeOf(dir / "_mail.txt"), 0666u);

  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace";
  ASSERT_EQ(::chown((dir / "mail.txt").c_str(), 0, 0), 0);
  test::WriteBytes(dir / "_mail.txt", "mine");
  ASSERT_EQ(::chmod((dir / "_mail.txt").c_str(), 0644), 0);
  std::vector<std::string> argv =
      test::Traced({"-o", "/dev/null", "-e", "inject=fchmod:error=EPERM"});
  argv.insert(argv.end(), {UNWRAP_CLI, "--quiet", dir / "mail.txt"});
  const test::ProgramRun own = test::RunProgram(argv);
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(test::ReadBytes(dir / "_mail.txt"), test::ConvertOracle(kText));
}

// In a folder whose files take its group (set-group-ID), an output's group is another than the
// input's: its members may read the input as its group or as others, so the output's group
// gets only what both grant, from the open on.
TEST(CliOutputModes, AnOutputOfAnotherGroupGetsWhatTheInputGrantsItsGroupAndOthersAlike) {
  constexpr gid_t kOtherGroup = 65534;
  const struct {
    mode_t input;
    std::optional<mode_t> existing;
    mode_t expected;
  } cases[] = {
      {0640, {}, 0600}, {0644, {}, 0644},   {0604, {}, 0604},
      {0660, {}, 0600}, {0640, 0664, 0600}, {0644, 0664, 0644},
  };
  test::TempDir dir;
  const std::string shared = dir / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chown(shared.c_str(), static_cast<uid_t>(-1), kOtherGroup), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02777), 0);
  const std::string input = dir / "mail.txt";
  const std::string output = shared + "/out.txt";
  test::WriteBytes(input, kText);
  ASSERT_EQ(::chown(input.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
  ASSERT_NE(::getegid(), kOtherGroup);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.input << " " << c.existing.value_or(0));
    ASSERT_EQ(::chmod(input.c_str(), c.input), 0);
    std::filesystem::remove(output);
    if (c.existing) {
      test::WriteBytes(output, "before");
      ASSERT_EQ(::chown(output.c_str(), static_cast<uid_t>(-1), kOtherGroup), 0);
      ASSERT_EQ(::chmod(output.c_str(), *c.existing), 0);
    }
    test::ProgramOptions options;
    options.umask = 022;
    // A new one is made so; one that stood there is narrowed before the first byte.
    const test::SeenWhileHeld seen =
        test::RunHeld({UNWRAP_CLI, "--quiet", "-o", output, input}, options, UNWRAP_HOLD, output,
                      c.existing ? test::HoldPoint::kFirstWrite : test::HoldPoint::kCreated);
    ASSERT_TRUE(seen.held) << seen.run.err;
    EXPECT_EQ(seen.group, kOtherGroup);
    EXPECT_EQ(seen.mode, c.expected) << std::oct << seen.mode;
    EXPECT_EQ(seen.run.status, 0) << seen.run.err;
    EXPECT_EQ(ModeOf(output), c.expected) << std::oct << ModeOf(output);
    EXPECT_EQ(test::ReadBytes(output), test::ConvertOracle(kText));
  }
}

// An access ACL as the system stores it (system.posix_acl_access): the owner's, the owning
// group's and others' bits, a named user's, and the mask, which the mode's group bits then show.
std::string AccessAcl(unsigned owner, unsigned group, unsigned named_user, unsigned mask,
                      unsigned other, int more_users = 0) {
  std::string acl;
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  const auto entry = [&](uint16_t tag, unsigned bits, uint32_t id) {
    put(tag, 2);
    put(bits, 2);
    put(id, 4);
  };
  put(2, 4);  // the format's version
  entry(0x01, owner, ~0u);
  for (int i = 0; i < more_users; ++i) entry(0x02, named_user, 1000 + static_cast<uint32_t>(i));
  entry(0x02, named_user, 65534);
  entry(0x04, group, ~0u);
  entry(0x10, mask, ~0u);
  entry(0x20, other, ~0u);
  return acl;
}

// With an ACL, an input's group bits are the most that any named user or group gets; its owning
// group gets what its own entry says, and no more than that is what the output's group gets.
TEST(CliOutputModes, AnInputsAclGivesTheOutputsGroupOnlyWhatTheOwningGroupGets) {
  struct Case {
    unsigned group, mask;
    std::optional<mode_t> existing;
    mode_t expected;
    int more_users = 0;
  } cases[] = {
      {0, 4, {}, 0600},         // shared with one user: the group gets nothing
      {0, 4, 0664, 0600},       //   and what stood there is narrowed so far
      {4, 4, {}, 0640},         // the group reads it
      {6, 4, {}, 0640},         // the mask takes its part of the group's entry
      {4, 0, 0666, 0600},       // nothing passes the mask
      {4, 4, {}, 0640, 100},    // an ACL longer than most
      {0, 4, 0664, 0600, 100},  //   both ways
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << ", mask " << c.mask << ", "
                                    << std::oct << c.existing.value_or(0));
    test::TempDir dir;
    const std::string input = dir / "mail.txt";
    test::WriteBytes(input, kText);
    const std::string acl = AccessAcl(6, c.group, 4, c.mask, 0, c.more_users);
    if (::setxattr(input.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "this file system keeps no ACLs";
    }
    ASSERT_EQ(ModeOf(input), 0600u | (c.mask << 3));
    // Beside the input, and from it as standard input.
    for (const bool from_standard_input : {false, true}) {
      const std::string output = from_standard_input ? dir / "out.txt" : dir / "_mail.txt";
      if (c.existing) {
        test::WriteBytes(output, "before");
        ASSERT_EQ(::chmod(output.c_str(), *c.existing), 0);
      }
      test::ProgramOptions options;
      options.umask = 022;
      std::vector<std::string> argv = {UNWRAP_CLI, "--quiet", input};
      if (from_standard_input) {
        options.stdin_path = input;
        argv = {UNWRAP_CLI, "--quiet", "-o", output};
      }
      const test::ProgramRun run = test::RunProgram(argv, options);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ModeOf(output), c.expected) << output << " " << std::oct << ModeOf(output);
      EXPECT_EQ(test::ReadBytes(output), test::ConvertOracle(kText));
    }
  }
}

// What the user 65534 may do by the stored ACL `acl` (its entry within the mask), or -1 where
// it names none.
int NamedUsersBits(const std::string& acl) {
  int user = -1, mask = 07;
  for (size_t i = 4; i + 8 <= acl.size(); i += 8) {
    if (acl[i] == 0x10) mask = acl[i + 2] & 07;
    if (acl[i] == 0x02 && static_cast<unsigned char>(acl[i + 4]) == 0xfe &&
        static_cast<unsigned char>(acl[i + 5]) == 0xff) {
      user = acl[i + 2] & 07;
    }
  }
  return user < 0 ? -1 : user & mask;
}

// A user that the ACL of what stood there names is named by no input: the user gets only what
// the input grants its group and others alike, before the first byte, and nobody gets more
// than before.
TEST(CliOutputModes, AUserThatAnOutputsAclNamesGetsOnlyWhatTheInputGrantsEveryone) {
  struct Case {
    unsigned user, group, mask, other;  // the ACL of what stood there
    mode_t input;
    int user_after;
    mode_t expected;
  } cases[] = {
      {6, 6, 6, 4, 0640, 0, 0640},  // the group reads the input, the named user does not
      {6, 6, 6, 4, 0644, 4, 0644},  // everyone reads the input
      {6, 4, 6, 0, 0600, 0, 0600},  // nobody else does
      {4, 0, 4, 0, 0644, 4, 0640},  // the group had nothing, and gets nothing
      {0, 4, 4, 4, 0644, 0, 0644},  // the named user was kept out, and stays out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "user " << c.user << ", group " << c.group << ", mask " << c.mask << ", other "
                 << c.other << ", input " << std::oct << c.input);
    test::TempDir dir;
    const std::string input = dir / "mail.txt";
    const std::string output = dir / "_mail.txt";
    test::WriteBytes(input, kText);
    ASSERT_EQ(::chmod(input.c_str(), c.input), 0);
    test::WriteBytes(output, "before");
    const std::string acl = AccessAcl(6, c.group, c.user, c.mask, c.other);
    if (::setxattr(output.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "this file system keeps no ACLs";
    }
    test::ProgramOptions options;
    options.umask = 022;
    const test::SeenWhileHeld seen =
        test::RunHeld({UNWRAP_CLI, "--quiet", input}, options, UNWRAP_HOLD, output);
    ASSERT_TRUE(seen.held) << seen.run.err;
    EXPECT_EQ(NamedUsersBits(seen.acl), c.user_after);
    EXPECT_EQ(seen.mode, c.expected) << std::oct << seen.mode;
    EXPECT_EQ(seen.size, 0);
    EXPECT_EQ(seen.run.status, 0) << seen.run.err;
    EXPECT_EQ(NamedUsersBits(test::AccessAclOf(output)), c.user_after);
    EXPECT_EQ(ModeOf(output), c.expected) << std::oct << ModeOf(output);
    EXPECT_EQ(test::ReadBytes(output), test::ConvertOracle(kText));
  }
}

// A folder whose ACL names a user for every new file in it: that user of a new output, too,
// gets only what the input grants its group and others alike.
TEST(CliOutputModes, AUserThatAFoldersAclNamesForNewFilesGetsOnlyWhatTheInputGrantsEveryone) {
  const struct {
    mode_t input;
    int user_after;
    mode_t expected;
  } cases[] = {{0640, 0, 0640}, {0644, 4, 0644}, {0600, 0, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.input);
    test::TempDir dir;
    const std::string folder = dir / "shared";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string acl = AccessAcl(7, 7, 6, 7, 5);
    if (::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "this file system keeps no ACLs";
    }
    const std::string input = dir / "mail.txt";
    const std::string output = folder + "/out.txt";
    test::WriteBytes(input, kText);
    ASSERT_EQ(::chmod(input.c_str(), c.input), 0);
    const test::SeenWhileHeld seen =
        test::RunHeld({UNWRAP_CLI, "--quiet", "-o", output, input}, {}, UNWRAP_HOLD, output);
    ASSERT_TRUE(seen.held) << seen.run.err;
    EXPECT_EQ(NamedUsersBits(seen.acl), c.user_after);
    EXPECT_EQ(seen.mode, c.expected) << std::oct << seen.mode;
    EXPECT_EQ(seen.run.status, 0) << seen.run.err;
    EXPECT_EQ(NamedUsersBits(test::AccessAclOf(output)), c.user_after);
    EXPECT_EQ(test::ReadBytes(output), test::ConvertOracle(kText));
  }
}

}  // namespace
}  // namespace unwrap
