// The built window program end to end: under a virtual X server, and with no display at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/paths.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"

namespace unwrap::test {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs the program with `args` under `env_prefix` (an env(1) command line), killed after
// `limit_s` seconds (status 124 then).
Outcome RunProgram(const std::string& env_prefix, const std::vector<std::string>& args,
                   int limit_s = 20) {
  TempDir scratch;
  std::string command =
      env_prefix + " timeout " + std::to_string(limit_s) + " " + Quoted(UNWRAP_PROGRAM);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " </dev/null >" + Quoted(scratch / "stdout") + " 2>" + Quoted(scratch / "stderr");
  const auto start = std::chrono::steady_clock::now();
  const int raw = std::system(command.c_str());
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = ReadBytes(scratch / "stdout");
  o.err = ReadBytes(scratch / "stderr");
  return o;
}

const char kNoDisplay[] = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
const char kOffscreen[] = "env -u WAYLAND_DISPLAY -u UNWRAP_TEST_WINDOW QT_QPA_PLATFORM=offscreen";
const char kMinimal[] = "env -u WAYLAND_DISPLAY -u UNWRAP_TEST_WINDOW QT_QPA_PLATFORM=minimal";

// A name that sets the terminal's title, clears its screen and starts a line of its own.
const char kEvilName[] = "evil\x1b]0;owned\a\x1b[2J\nforged line";
const char kEvilShown[] = "evil\\033]0;owned\\007\\033[2J\\nforged line";

const std::string kText =
    std::string(995, 'w') + "end.\r\nnext line\r\nmore\n" + std::string(1200, 'v') + "\r\n";

// A virtual X server on a display number of its own choosing, so parallel tests never meet.
class UnderXvfb : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "800x600x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c;
    while (::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string Env() const {
    return "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display_;
  }

  pid_t pid_ = -1;
  std::string display_;
};

TEST_F(UnderXvfb, ConvertsTheArgumentAndEndsAboutASecondLater) {
  TempDir dir;
  WriteBytes(dir / "book.txt", kText);
  const Outcome o = RunProgram(Env(), {dir / "book.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_GE(o.seconds, 0.9);
  EXPECT_LT(o.seconds, 15);
  EXPECT_EQ(ReadBytes(dir / "_book.txt"), ConvertOracle(kText));
  EXPECT_EQ(ReadBytes(dir / "book.txt"), kText);
}

TEST_F(UnderXvfb, WithoutAnArgumentTheWindowStaysOpen) {
  EXPECT_EQ(RunProgram(Env(), {}, 2).status, 124);
}

TEST(NoDisplay, ConvertsLikeTheCommandLineAndExitsAtOnce) {
  TempDir dir;
  WriteBytes(dir / "book.txt", kText);
  WriteBytes(dir / "full.txt", kText);
  std::filesystem::create_symlink("/dev/full", dir / "_full.txt");
  WriteBytes(dir / kEvilName, kText);
  std::filesystem::create_symlink("/dev/full", dir / ("_" + std::string(kEvilName)));
  struct Case {
    std::string env;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {kNoDisplay, {dir / "book.txt"}, 0, ""},
      {kNoDisplay, {dir / "missing.txt"}, 0, ""},
      {kNoDisplay, {dir.path()}, 0, ""},
      {kNoDisplay, {dir / "full.txt"}, 1, "unwrap: " + (dir / "full.txt") + ": Disk full.\n"},
      // A display that names no server is no display either, nor a platform that shows nothing.
      {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4711", {dir / "book.txt"}, 0, ""},
      {kOffscreen, {dir / "full.txt"}, 1, "unwrap: " + (dir / "full.txt") + ": Disk full.\n"},
      {kMinimal, {dir / "full.txt"}, 1, "unwrap: " + (dir / "full.txt") + ": Disk full.\n"},
      // A name cannot forge a line or drive the terminal.
      {kNoDisplay, {dir / kEvilName}, 1, "unwrap: " + (dir / kEvilShown) + ": Disk full.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + " " + c.args[0]);
    const Outcome o = RunProgram(c.env, c.args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_EQ(ReadBytes(dir / "_book.txt"), ConvertOracle(kText));
  EXPECT_FALSE(Exists(dir / "_missing.txt"));
  EXPECT_EQ(ReadBytes(dir / "full.txt"), kText);
}

// The faults of a run that starts, met without a display: each is said on standard error.
class NoDisplayFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(NoDisplayFaults, SaysWhyAndExitsWithOne) {
  const FaultCase& c = GetParam();
  PreparedFault fault(c);
  if (!fault.skip().empty()) GTEST_SKIP() << fault.skip();
  if (!Exists(fault.input()) || std::filesystem::is_directory(fault.input())) {
    GTEST_SKIP() << "names no file: the program converts nothing and exits with 0";
  }
  if (c.few_descriptors) {
    GTEST_SKIP() << "without a spare descriptor the program's libraries cannot even be loaded; "
                    "the run's own failure is met in-process and by unwrap-cli";
  }
  ProgramOptions options;
  options.without_display = true;
  options.without_file_mode_bypass = c.without_file_mode_bypass;
  const ProgramRun run = test::RunProgram({UNWRAP_PROGRAM, fault.input()}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "unwrap: " + fault.input() + ": " + MessageText(IoMessage(c.code)) + "\n");
  fault.ExpectUnharmed();
}

INSTANTIATE_TEST_SUITE_P(Real, NoDisplayFaults, testing::ValuesIn(FaultCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// A path that cannot be looked at is no missing file: it is the program's error.
class NoDisplayUnreachable : public testing::TestWithParam<UnreachableCase> {};

TEST_P(NoDisplayUnreachable, SaysWhyAndExitsWithOne) {
  const UnreachableCase& c = GetParam();
  TempDir dir;
  const Fault fault = c.make(dir);
  ProgramOptions options;
  options.without_display = true;
  options.without_file_mode_bypass = c.without_file_mode_bypass;
  const ProgramRun run = test::RunProgram({UNWRAP_PROGRAM, fault.input}, options);
  if (fault.undo) fault.undo();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "unwrap: " + fault.input + ": " + MessageText(IoMessage(c.code)) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Real, NoDisplayUnreachable, testing::ValuesIn(UnreachableCases()),
                         [](const testing::TestParamInfo<UnreachableCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(NoDisplay, WithoutAnArgumentItSaysSoAndExits) {
  for (const char* env : {kNoDisplay, kOffscreen, kMinimal}) {
    SCOPED_TRACE(env);
    const Outcome o = RunProgram(env, {});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("display"), std::string::npos) << o.err;
  }
}

TEST(NoDisplay, HelpAndVersionAnswerAndAMarkerMakesThemPaths) {
  TempDir dir;
  WriteBytes(dir / "--help", kText);
  struct Case {
    std::vector<std::string> args;
    std::string out_starts;
  } cases[] = {
      {{"--help"}, "Usage: unwrap [FILE]\n"},
      {{"--version"}, "unwrap "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Answered in the folder that holds a file of that name, and even with a display.
    const Outcome o = RunProgram("cd " + Quoted(dir.path()) + " && " + kOffscreen, c.args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(o.err, "");
  }
  EXPECT_FALSE(Exists(dir / "_--help"));
  const Outcome o = RunProgram("cd " + Quoted(dir.path()) + " && " + kNoDisplay, {"--", "--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(ReadBytes(dir / "_--help"), ConvertOracle(kText));
}

TEST(Install, PutsTheLauncherAndTheIconInPlace) {
  TempDir prefix;
  const std::string command = Quoted(UNWRAP_CMAKE) + " --install " + Quoted(UNWRAP_BUILD_DIR) +
                              " --prefix " + Quoted(prefix.path()) + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(Exists(prefix / "bin/unwrap"));
  EXPECT_TRUE(Exists(prefix / "share/icons/hicolor/scalable/apps/unwrap.svg"));
  EXPECT_TRUE(Exists(prefix / "share/icons/hicolor/48x48/apps/unwrap.png"));
  const std::string desktop = ReadBytes(prefix / "share/applications/unwrap.desktop");
  EXPECT_NE(desktop.find("\nExec=unwrap %f\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nMimeType=text/plain;\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nIcon=unwrap\n"), std::string::npos);
}

}  // namespace
}  // namespace unwrap::test
