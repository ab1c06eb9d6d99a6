// unwrap-cli killed in the middle of a run: by kill(1), and by Ctrl-C on its terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/program.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `path` holds at least `bytes` bytes; false after ten seconds.
bool GrowsTo(const std::string& path, uintmax_t bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) >= bytes && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A feed whose reader died must fail, not end the test.
struct IgnorePipe {
  IgnorePipe() { ::signal(SIGPIPE, SIG_IGN); }
  ~IgnorePipe() { ::signal(SIGPIPE, SIG_DFL); }
};

const std::string kText = std::string(995, 'w') + "end.\r\nnext line\r\nmore\n";

TEST(CliInterrupted, RemovesTheOutputUnderWayAndDiesOfTheSignal) {
  // What stands at the output's name before the run. A link that the run writes through is no
  // file of its own; a file there before is the output.
  enum class There { kNothing, kLinkToDevice, kFile, kLinkToFile, kReplacedDuringTheRun };
  struct Case {
    int signal;
    There there;
  };
  const Case cases[] = {{SIGINT, There::kNothing},
                        {SIGTERM, There::kNothing},
                        {SIGHUP, There::kNothing},
                        {SIGTERM, There::kLinkToDevice},
                        {SIGTERM, There::kFile},
                        {SIGTERM, There::kLinkToFile},
                        {SIGTERM, There::kReplacedDuringTheRun}};
  const IgnorePipe ignore_pipe;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << strsignal(c.signal) << ", before: " << static_cast<int>(c.there));
    const bool to_device = c.there == There::kLinkToDevice;
    test::TempDir dir;
    test::WriteBytes(dir / "earlier.txt", kText);
    ASSERT_EQ(::mkfifo((dir / "in").c_str(), 0666), 0);
    if (to_device) std::filesystem::create_symlink("/dev/null", dir / "_in");
    if (c.there == There::kFile) test::WriteBytes(dir / "_in", "old");
    if (c.there == There::kLinkToFile) {
      test::WriteBytes(dir / "target", "old");
      std::filesystem::create_symlink(dir / "target", dir / "_in");
    }
    test::Program cli({UNWRAP_CLI, dir / "earlier.txt", dir / "in"});
    // More than two reads' worth, and less than three: the run writes two, then waits.
    const int writer = ::open((dir / "in").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string fed(1200000, 'x');
    std::thread feed([&] { static_cast<void>(::write(writer, fed.data(), fed.size())); });
    if (!to_device) {
      EXPECT_TRUE(GrowsTo(dir / "_in", 1024000));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Someone else's file now stands at the name: the run's own output has moved away.
    if (c.there == There::kReplacedDuringTheRun) {
      std::filesystem::rename(dir / "_in", dir / "moved");
      test::WriteBytes(dir / "_in", "someone else's");
    }
    ::kill(cli.pid(), c.signal);
    EXPECT_EQ(cli.Wait().signal, c.signal);
    // With its reader gone the feed ends, having written all or failed.
    feed.join();
    ::close(writer);

    if (to_device) {
      EXPECT_EQ(std::filesystem::read_symlink(dir / "_in"), "/dev/null");
    } else if (c.there == There::kReplacedDuringTheRun) {
      EXPECT_EQ(test::ReadBytes(dir / "_in"), "someone else's");
    } else if (c.there == There::kLinkToFile) {
      EXPECT_EQ(std::filesystem::read_symlink(dir / "_in"), dir / "target");
      EXPECT_TRUE(test::Exists(dir / "target"));
    } else {
      EXPECT_FALSE(test::Exists(dir / "_in"));
    }
    // The input, and the output of the file before, stay as they were.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "in"));
    EXPECT_EQ(test::ReadBytes(dir / "earlier.txt"), kText);
    EXPECT_EQ(test::ReadBytes(dir / "_earlier.txt"), test::ConvertOracle(kText));
  }
}

TEST(CliInterrupted, RemovesTheOutputThatStandardInputGoesInto) {
  const IgnorePipe ignore_pipe;
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "in").c_str(), 0666), 0);
  test::ProgramOptions options;
  options.stdin_path = dir / "in";
  test::Program cli({UNWRAP_CLI, "-o", dir / "out.txt"}, options);
  const int writer = ::open((dir / "in").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string fed(1200000, 'x');
  std::thread feed([&] { static_cast<void>(::write(writer, fed.data(), fed.size())); });
  EXPECT_TRUE(GrowsTo(dir / "out.txt", 1024000));
  ::kill(cli.pid(), SIGTERM);
  EXPECT_EQ(cli.Wait().signal, SIGTERM);
  feed.join();
  ::close(writer);
  EXPECT_FALSE(test::Exists(dir / "out.txt"));
}

TEST(CliTwoRuns, ASecondRunOnTheSameOutputIsRefusedAndChangesNothing) {
  // The first run holds its output while a FIFO keeps it waiting for more input.
  const IgnorePipe ignore_pipe;
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "in").c_str(), 0666), 0);
  test::Program first({UNWRAP_CLI, dir / "in"});
  const int writer = ::open((dir / "in").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string fed = test::Prose(1200000);
  ASSERT_EQ(::write(writer, fed.data(), 1100000), 1100000);
  // Whole blocks, all of which a pipe's run writes while it waits for more: the output then
  // stands still until the writer goes on.
  ASSERT_TRUE(GrowsTo(dir / "_in", test::ConvertOracle(fed.substr(0, 1100000)).size()));
  const std::string before = test::ReadBytes(dir / "_in");

  // The second run's input is the same FIFO, and it is never opened: the output is refused first.
  test::ProgramOptions options;
  options.timeout_seconds = 10;
  const test::ProgramRun second = test::RunProgram({UNWRAP_CLI, dir / "in"}, options);
  EXPECT_EQ(second.status, 1);
  // It names the output that it could not take.
  EXPECT_EQ(second.err, "unwrap-cli: " + (dir / "_in") + ": File access denied.\n");
  EXPECT_TRUE(test::ReadBytes(dir / "_in") == before) << "the second run changed the output";

  // The first run ends as if it had been alone.
  ASSERT_EQ(::write(writer, fed.data() + 1100000, fed.size() - 1100000),
            static_cast<ssize_t>(fed.size() - 1100000));
  ::close(writer);
  EXPECT_EQ(first.Wait().status, 0);
  EXPECT_TRUE(test::ReadBytes(dir / "_in") == test::ConvertOracle(fed)) << "the output differs";
}

// The signal comes while the output has been created and not yet registered: it waits until
// then, and the output is removed. The input, a FIFO with no writer, then holds the run.
TEST(CliInterrupted, BetweenTheOutputsCreationAndItsRegistrationStillRemovesIt) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "in").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0666), 0);
  test::ProgramOptions options;
  options.environment = {"LD_PRELOAD=" UNWRAP_HOLD,
                         "UNWRAP_HOLD_CREATE=" + (dir / "_in") + ":" + (dir / "hold")};
  test::Program cli({UNWRAP_CLI, dir / "in"}, options);
  // Opens once the output has been made and the program waits right after its creation.
  const int hold = ::open((dir / "hold").c_str(), O_WRONLY);
  ASSERT_GE(hold, 0);
  EXPECT_TRUE(test::Exists(dir / "_in"));
  ::kill(cli.pid(), SIGTERM);
  ::close(hold);
  EXPECT_EQ(cli.Wait().signal, SIGTERM);
  EXPECT_FALSE(test::Exists(dir / "_in"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "in"));
}

// The signal comes once the output is complete and closed, before the program has gone on:
// the output stays. A reader's lock on it then must not pass for the run's own. The next file,
// a FIFO with no writer, holds the program until the signal has been taken.
TEST(CliInterrupted, AfterTheOutputIsClosedLeavesIt) {
  test::TempDir dir;
  test::WriteBytes(dir / "in.txt", kText);
  ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((dir / "next").c_str(), 0666), 0);
  test::ProgramOptions options;
  options.environment = {"LD_PRELOAD=" UNWRAP_HOLD,
                         "UNWRAP_HOLD_CLOSE=" + (dir / "_in.txt") + ":" + (dir / "hold")};
  test::Program cli({UNWRAP_CLI, dir / "in.txt", dir / "next"}, options);
  // Opens once the program waits right after the output's close.
  const int hold = ::open((dir / "hold").c_str(), O_WRONLY);
  ASSERT_GE(hold, 0);
  const int reader = ::open((dir / "_in.txt").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  ::kill(cli.pid(), SIGTERM);
  ::close(hold);
  EXPECT_EQ(cli.Wait().signal, SIGTERM);
  ::close(reader);
  EXPECT_EQ(test::ReadBytes(dir / "_in.txt"), test::ConvertOracle(kText));
  EXPECT_EQ(test::ReadBytes(dir / "in.txt"), kText);
  EXPECT_FALSE(test::Exists(dir / "_next"));
}

TEST(CliInterrupted, CtrlCOnTheTerminalWipesTheBar) {
  test::TempDir dir;
  std::string text;
  while (text.size() < (20u << 20)) text += "A hard-wrapped line of prose.\r\nand on it goes\r\n";
  test::WriteBytes(dir / "big.txt", text);
  // The reads of the input stop for good after a quarter of it, so that the run is under way,
  // its bar on the terminal, when the key comes.
  test::ProgramOptions options;
  options.on_terminal = true;
  // A terminal that can move back over its line, whatever the suite's own runs on.
  options.environment = {"TERM=xterm", "LD_PRELOAD=" UNWRAP_HOLD,
                         "UNWRAP_HOLD_READS=" + (dir / "big.txt") + ":" +
                             std::to_string(text.size() / 4) + ":" + (dir / "held")};
  test::Program cli({UNWRAP_CLI, dir / "big.txt"}, options);
  const int master = cli.terminal();
  ASSERT_GE(master, 0);
  std::string shown;
  bool pressed = false;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, pressed ? 20000 : 50) < 0) break;
    if (ready.revents != 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO: the terminal's other side has gone
      shown.append(buffer, static_cast<size_t>(n));
    } else if (pressed) {
      break;
    }
    if (!pressed && test::Exists(dir / "held") && shown.find("% ") != std::string::npos) {
      ASSERT_EQ(::write(master, "\x03", 1), 1);
      pressed = true;
    }
  }
  ASSERT_TRUE(pressed) << shown;
  EXPECT_EQ(cli.Wait().signal, SIGINT);
  EXPECT_FALSE(test::Exists(dir / "_big.txt"));
  EXPECT_TRUE(test::ReadBytes(dir / "big.txt") == text) << "the input changed";
  // The terminal's echo of the key may come first; the bar's line is wiped last.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
}

}  // namespace
}  // namespace unwrap
