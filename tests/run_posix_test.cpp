#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "conversion/join.h"
#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::CodeOf;
using test::Prose;
using test::RecordingHost;

// Notes the blocks that the output holds at the 600th block of the run, and then fails the run
// there when asked to.
class BlockWatchingHost : public RecordingHost {
 public:
  BlockWatchingHost(std::string output, bool fail) : output_(std::move(output)), fail_(fail) {}
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    if (serviced != 600) return;
    blocks_during_run = test::AllocatedBytes(output_);
    if (fail_) throw IoError(kCloseFailed);
  }
  int64_t blocks_during_run = -1;

 private:
  std::string output_;
  bool fail_;
};

TEST(Run, TheOutputsRoomIsSetAsideAndWhatItDidNotUseGivenBack) {
  // Each block joins to a tenth of itself, so the output needs far less than the input's room.
  std::string input;
  for (int block = 0; block < 3 * kBlocksPerRead + 7; ++block)
    input += std::string(100, 'w') + std::string(900, '\r');
  const struct {
    const char* name;
    bool fail;
    int code;
  } cases[] = {{"a run", false, 0}, {"a failed run", true, kCloseFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::WriteBytes(dir / "a.txt", input);
    BlockWatchingHost host(dir / "_a.txt", c.fail);
    EXPECT_EQ(CodeOf(dir / "a.txt", host), c.code);
    // Set aside before the first write: the whole input's room, not only what was written.
    EXPECT_GE(host.blocks_during_run, static_cast<int64_t>(input.size()));
    const std::string output = test::ReadBytes(dir / "_a.txt");
    EXPECT_EQ(output, test::ConvertOracle(input).substr(0, output.size()));
    if (!c.fail) {
      EXPECT_EQ(output.size(), input.size() / 10);
    }
    // Given back: no more than the written bytes' pages, whatever the file system rounds to.
    const int64_t slack = 64 << 10;
    EXPECT_LE(test::AllocatedBytes(dir / "_a.txt"), static_cast<int64_t>(output.size()) + slack);
  }
}

// Kills its own process once the bar passes `at`, as SIGKILL or the OOM killer would mid-run.
class KillingHost : public NullHost {
 public:
  explicit KillingHost(int64_t at) : at_(at) {}
  void SetProgressPosition(int64_t position) override {
    NullHost::SetProgressPosition(position);
    if (position >= at_) ::raise(SIGKILL);
  }

 private:
  int64_t at_;
};

TEST(Run, AKilledRunLeavesAtMostOneStepOfRoomSetAside) {
  // An input far longer than a step, so that room for all of it would show.
  const int64_t step = File::kReserveStep;
  const std::string input(static_cast<size_t>(step + step / 2), 'w');
  for (const Strategy strategy : kStrategies) {
    SCOPED_TRACE(StrategyName(strategy));
    test::TempDir dir;
    test::WriteBytes(dir / "a.txt", input);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      KillingHost host(8 << 20);
      JoinFile(dir / "a.txt", host, Mode::kJoinEveryLine, {strategy});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const int64_t written = static_cast<int64_t>(test::ReadBytes(dir / "_a.txt").size());
    EXPECT_GE(written, 1 << 20);
    EXPECT_LT(written, static_cast<int64_t>(input.size()));
    // What was written, one step ahead of it, and the file system's rounding.
    EXPECT_LE(test::AllocatedBytes(dir / "_a.txt"), written + step + (1 << 20));
  }
}

}  // namespace
}  // namespace unwrap
