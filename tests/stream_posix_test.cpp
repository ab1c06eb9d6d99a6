// The run's strategies against pipes, full devices, file size limits and a file system that
// refuses to set room aside; and which strategy the files call for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "conversion/join.h"
#include "conversion/run.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

// Reads at offsets need a file: a pipe goes in order.
constexpr Strategy kInOrder[] = {Strategy::kOneThread, Strategy::kReaderAndWriter};

class StreamFromPipe : public testing::TestWithParam<Strategy> {};

// `input` through a pipe into a run on `strategy` in `mode`, compared with the rule. The writer
// sends it in `pieces` in turn, pausing for `pause` after every fifth from the first.
void JoinsFromAPipe(const std::string& input, Encoding encoding, Strategy strategy,
                    Mode mode = Mode::kJoinEveryLine,
                    const std::vector<size_t>& pieces = {1, 999, 1001, 4096, 333, 65536},
                    std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  std::thread writer([&] {
    size_t done = 0;
    for (size_t i = 0; done < input.size(); ++i) {
      const size_t piece = std::min(pieces[i % pieces.size()], input.size() - done);
      if (::write(pipe_ends[1], input.data() + done, piece) != static_cast<ssize_t>(piece)) break;
      done += piece;
      if (i % 5 == 0) std::this_thread::sleep_for(pause);
    }
    ::close(pipe_ends[1]);
  });
  test::TempDir dir;
  {
    // The run reads standard input; for the test that is the pipe.
    const int saved_stdin = ::dup(0);
    ::dup2(pipe_ends[0], 0);
    ::close(pipe_ends[0]);
    File in = File::StandardInput();
    ::dup2(saved_stdin, 0);
    ::close(saved_stdin);
    File out = File::CreateOutput(dir / "out", dir / "in");
    NullHost host;
    JoinStream(in, out, host, mode, {strategy});
  }
  writer.join();
  EXPECT_TRUE(
      test::SameBytes(test::ReadBytes(dir / "out"), test::ConvertOracle(input, mode, encoding)));
}

TEST_P(StreamFromPipe, InputEndsOnlyAtItsEnd) {
  // The writer hands the bytes over in pieces that end inside blocks, pausing now and then, so
  // the reads meet a pipe that holds less than they ask for; the first piece is one byte, half
  // the byte-order mark of a UTF-16 text, or half its first unit, which the run reads on past
  // to tell its encoding.
  const std::string prose = test::WrappedProse(3 * kReadSize + 777, 5);
  for (const auto& [input, encoding] : test::InEveryEncoding(prose)) {
    SCOPED_TRACE(testing::PrintToString(input.substr(0, 2)));
    JoinsFromAPipe(input, encoding, GetParam());
  }
}

TEST_P(StreamFromPipe, ParagraphsWhateverTheReadsMeet) {
  // Reads that end inside CR LF pairs, list markers and characters, and a paragraph of several
  // reads that becomes one line.
  const std::string lines = test::ParagraphProse(3 * kReadSize + 777);
  const std::string paragraph =
      test::WithoutEmptyLines(test::WrappedProse(3 * kReadSize, 8, 70, "\n"), "\n");
  for (const std::string& text : {lines, paragraph}) {
    for (const auto& [input, encoding] : test::InEveryEncoding(text)) {
      for (const Mode mode : {Mode::kParagraphs, Mode::kDehyphenate}) {
        SCOPED_TRACE(testing::PrintToString(input.substr(0, 12)));
        JoinsFromAPipe(input, encoding, GetParam(), mode);
      }
    }
  }
}

TEST_P(StreamFromPipe, AStartThatComesInPausesTellsTheWidth) {
  // The first read ends with the first piece, whose width is not the start's: the run reads on
  // to the start's end before it joins.
  const std::string text = test::WidthChangingProse(kReadSize);
  for (const auto& [input, encoding] : test::InEveryEncoding(text)) {
    for (const Mode mode : {Mode::kParagraphs, Mode::kDehyphenate}) {
      SCOPED_TRACE(testing::PrintToString(input.substr(0, 12)));
      JoinsFromAPipe(input, encoding, GetParam(), mode, {5000, 1500, 100000},
                     std::chrono::milliseconds(50));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Every, StreamFromPipe, testing::ValuesIn(kInOrder),
                         test::StrategyTestName);

// The file that standard input (0) or output (1) would be while `fd` stands in for it.
File StandardStreamOf(int number, int fd) {
  const int saved = ::dup(number);
  ::dup2(fd, number);
  File file = number == 0 ? File::StandardInput() : File::StandardOutput();
  ::dup2(saved, number);
  ::close(saved);
  return file;
}

// Reads what `fd` gives until it holds `size` bytes, for at most ten seconds.
std::string ReadFor(int fd, size_t size) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < size) {
    pollfd ready = {fd, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) break;
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, size - bytes.size()));
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

TEST(Stream, APipeDeliversEveryBlockItHasWithoutWaitingForMore) {
  // A writer that sends part of a read and waits for the answer before it sends the rest.
  const std::string input = test::Prose(kReadSize + 1500);
  const size_t first = 300 * 1000 + 500;
  int in_ends[2], out_ends[2];
  ASSERT_EQ(::pipe(in_ends), 0);
  ASSERT_EQ(::pipe(out_ends), 0);
  std::thread run([&] {
    File in = File::Adopt(in_ends[0], "in");
    File out = File::Adopt(out_ends[1], "out");
    NullHost host;
    JoinStream(in, out, host);
  });
  ASSERT_EQ(::write(in_ends[1], input.data(), first), static_cast<ssize_t>(first));
  // Every block sent comes back; the half block waits for the rest.
  const std::string decided = test::ConvertOracle(input.substr(0, 300 * 1000));
  EXPECT_TRUE(test::SameBytes(ReadFor(out_ends[0], decided.size()), decided));
  ASSERT_EQ(::write(in_ends[1], input.data() + first, input.size() - first),
            static_cast<ssize_t>(input.size() - first));
  ::close(in_ends[1]);
  const std::string rest = ReadFor(out_ends[0], SIZE_MAX);
  run.join();
  ::close(out_ends[0]);
  EXPECT_TRUE(test::SameBytes(decided + rest, test::ConvertOracle(input)));
}

TEST(Stream, APipeInParagraphsDeliversEveryParagraphItHasWithoutWaitingForMore) {
  // The same in paragraph mode, whose reads of a pipe are joined in parts: every paragraph
  // before the last empty line sent comes back while the writer waits.
  const std::string input = test::ParagraphProse(kReadSize + 1500);
  const size_t first = 300 * 1000 + 500;
  const size_t seam = input.rfind("\r\n\r\n", first - 4) + 4;
  for (const Mode mode : {Mode::kParagraphs, Mode::kDehyphenate}) {
    SCOPED_TRACE(test::ModeTestName(mode));
    int in_ends[2], out_ends[2];
    ASSERT_EQ(::pipe(in_ends), 0);
    ASSERT_EQ(::pipe(out_ends), 0);
    std::thread run([&] {
      File in = File::Adopt(in_ends[0], "in");
      File out = File::Adopt(out_ends[1], "out");
      NullHost host;
      JoinStream(in, out, host, mode);
    });
    ASSERT_EQ(::write(in_ends[1], input.data(), first), static_cast<ssize_t>(first));
    const std::string decided = test::ConvertOracle(input.substr(0, seam), mode);
    EXPECT_TRUE(test::SameBytes(ReadFor(out_ends[0], decided.size()), decided));
    ASSERT_EQ(::write(in_ends[1], input.data() + first, input.size() - first),
              static_cast<ssize_t>(input.size() - first));
    ::close(in_ends[1]);
    const std::string rest = ReadFor(out_ends[0], SIZE_MAX);
    run.join();
    ::close(out_ends[0]);
    EXPECT_TRUE(test::SameBytes(decided + rest, test::ConvertOracle(input, mode)));
  }
}

TEST(Stream, AFailedWriteEndsAPipesRunWhileItsWriterWaits) {
  // The pipe holds all that the writer sends, so its write is whole before the run fails.
  int in_ends[2];
  ASSERT_EQ(::pipe(in_ends), 0);
  ASSERT_GE(::fcntl(in_ends[1], F_SETPIPE_SZ, 1 << 20), 1 << 19);
  const std::string input = test::Prose(300 * 1000 + 500);
  ASSERT_EQ(::write(in_ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  std::atomic<int> code{-1};
  std::thread run([&] {
    File in = File::Adopt(in_ends[0], "in");
    File out = File::Adopt(::open("/dev/full", O_WRONLY | O_CLOEXEC), "/dev/full");
    NullHost host;
    try {
      JoinStream(in, out, host);
      code = 0;
    } catch (const IoError& e) {
      code = e.code();
    }
  });
  for (int waited = 0; code < 0 && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(code, kDiskFull) << "the run waited for the writer to close its end";
  ::close(in_ends[1]);
  run.join();
}

TEST(Stream, StandardStreamsThatArePipesGetTheLargestBufferAllowed) {
  int most = 0;
  if (FILE* limit = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(limit, "%d", &most) != 1) most = 0;
    std::fclose(limit);
  }
  const int wanted = most > 0 && most < (1 << 20) ? most : 1 << 20;
  for (int number : {0, 1}) {
    SCOPED_TRACE(number == 0 ? "standard input" : "standard output");
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    // The reading end for standard input, the writing end for standard output.
    const int ours = pipe_ends[number];
    const int theirs = pipe_ends[1 - number];
    {
      File file = StandardStreamOf(number, ours);
      EXPECT_EQ(::fcntl(theirs, F_GETPIPE_SZ), wanted);
    }
    ::close(ours);
    ::close(theirs);
  }
}

TEST(Stream, APipesReadsGoOnWhileAWriteWaits) {
  // Nobody reads the output pipe while the input flows: a write waits, and the reads ahead of
  // it must still take the input pipe's bytes, a whole read of them. (While the writer is idle a
  // read hands over what it has early, so the reads before may be small ones.)
  const std::string input = test::WrappedProse(kReadSize, 7);
  int in_ends[2], out_ends[2];
  ASSERT_EQ(::pipe(in_ends), 0);
  ASSERT_EQ(::pipe(out_ends), 0);
  ::fcntl(in_ends[1], F_SETPIPE_SZ, 4096);
  std::atomic<bool> all_taken{false};
  std::thread feeder([&] {
    for (size_t done = 0; done < input.size();) {
      const ssize_t put = ::write(in_ends[1], input.data() + done, input.size() - done);
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    all_taken = true;
  });
  std::string output;
  std::thread run([&] {
    File in = File::Adopt(in_ends[0], "in");
    File out = File::Adopt(out_ends[1], "out");
    NullHost host;
    JoinStream(in, out, host);
  });
  for (int waited = 0; !all_taken && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(all_taken) << "the input stopped flowing while the output waited";
  // Now the output is read, and the input ends.
  ::close(in_ends[1]);
  char buffer[65536];
  for (ssize_t got; (got = ::read(out_ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<size_t>(got));
  feeder.join();
  run.join();
  ::close(out_ends[0]);
  EXPECT_TRUE(test::SameBytes(output, test::ConvertOracle(input)));
}

// Makes the calling thread, and the threads that it starts from now on, meet a file system
// that cannot set room aside: fallocate fails with EOPNOTSUPP. Returns why it could not, or "".
std::string RefuseReservations() {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fallocate, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program = {static_cast<unsigned short>(std::size(code)), code};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return "no PR_SET_NO_NEW_PRIVS";
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return "no seccomp filter";
  return "";
}

// A file of more than one read, and its output, opened as a run opens them.
struct OpenRun {
  explicit OpenRun(const test::TempDir& dir)
      : input((test::WriteBytes(dir / "a.txt", test::Prose(2 * kPieceSize + 1)), dir / "a.txt")),
        out(File::CreateOutput(dir / "_a.txt", input)),
        in(File::OpenInput(input)) {}
  std::string input;
  File out;
  File in;
};

TEST(Strategy, EachIsTakenWhereTheFilesCallForIt) {
  test::TempDir dir;
  NullHost usual;
  test::RecordingHost every_block;
  std::set<Strategy> taken;
  auto expect = [&](const char* situation, RunFacts facts, Strategy strategy) {
    SCOPED_TRACE(situation);
    EXPECT_EQ(StrategyName(ChooseStrategy(facts).strategy), std::string(StrategyName(strategy)));
    taken.insert(ChooseStrategy(facts).strategy);
  };
  {
    test::WriteBytes(dir / "small.txt", test::Prose(kReadSize));
    File out = File::CreateOutput(dir / "_small.txt", dir / "small.txt");
    File in = File::OpenInput(dir / "small.txt");
    expect("a file of one read", FactsOf(in, out, usual, true), Strategy::kOneThread);
  }
  {
    test::WriteBytes(dir / "piece.txt", test::Prose(kPieceSize));
    File out = File::CreateOutput(dir / "_piece.txt", dir / "piece.txt");
    File in = File::OpenInput(dir / "piece.txt");
    RunFacts facts = FactsOf(in, out, usual, true);
    facts.processors = 4;
    expect("a file of more reads but one piece", facts, Strategy::kReaderAndWriter);
  }
  {
    OpenRun run(dir);
    RunFacts facts = FactsOf(run.in, run.out, usual, true);
    facts.processors = 4;
    expect("a file of more reads, four processors", facts, Strategy::kThreadsAtOffsets);
    // The plan's numbers come with it: a heavy join gets more threads on smaller pieces, never
    // more threads than the processors.
    struct Numbers {
      JoinCost join;
      int processors, blocks, threads;
    };
    for (const Numbers& c : {Numbers{JoinCost::kLight, 4, kBlocksPerPiece, kPieceThreads},
                             Numbers{JoinCost::kHeavy, 4, kHeavyJoinBlocksPerPiece, 4},
                             Numbers{JoinCost::kHeavy, 3, kHeavyJoinBlocksPerPiece, 3},
                             Numbers{JoinCost::kLight, 1, kBlocksPerRead, 1}}) {
      RunFacts numbered = facts;
      numbered.join = c.join;
      numbered.processors = c.processors;
      const RunPlan plan = ChooseStrategy(numbered);
      EXPECT_EQ(plan.blocks_per_read, c.blocks) << c.processors;
      EXPECT_EQ(plan.threads, c.threads) << c.processors;
      // What a plan of a test's leaves open is taken as the choice takes it.
      const RunPlan completed = Completed({plan.strategy}, numbered);
      EXPECT_EQ(completed.blocks_per_read, plan.blocks_per_read);
      EXPECT_EQ(completed.threads, plan.threads);
    }
    facts.processors = 1;
    expect("a file of more reads, one processor", facts, Strategy::kReaderAndWriter);
    RunFacts serviced = FactsOf(run.in, run.out, every_block, true);
    serviced.processors = 4;
    expect("a file of more reads, a window serviced every block", serviced,
           Strategy::kReaderAndWriter);
    RunFacts streams = FactsOf(run.in, run.out, usual, false);
    streams.processors = 4;
    expect("standard streams on files, whose positions stay", streams, Strategy::kReaderAndWriter);
  }
  {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    File in = File::Adopt(ends[0], "pipe");
    File writer = File::Adopt(ends[1], "pipe");
    File out = File::CreateOutput(dir / "out", dir / "in");
    expect("a pipe", FactsOf(in, out, usual, false), Strategy::kReaderAndWriter);
    // A heavy join of a pipe joins each read on as many threads as kHeavyJoinReadThreads, never
    // more than the processors.
    struct Threads {
      JoinCost join;
      int processors, threads;
    };
    for (const Threads& c :
         {Threads{JoinCost::kHeavy, 4, kHeavyJoinReadThreads}, Threads{JoinCost::kHeavy, 2, 2},
          Threads{JoinCost::kHeavy, 1, 1}, Threads{JoinCost::kLight, 4, 1}}) {
      RunFacts facts = FactsOf(in, out, usual, false);
      facts.join = c.join;
      facts.processors = c.processors;
      EXPECT_EQ(ChooseStrategy(facts).threads, c.threads) << c.processors;
      EXPECT_EQ(Completed({Strategy::kReaderAndWriter}, facts).threads, c.threads);
    }
  }
  {
    File in = File::OpenInput("/dev/null");
    File out = File::CreateOutput(dir / "out", dir / "in");
    expect("a device", FactsOf(in, out, usual, false), Strategy::kOneThread);
  }
  for (const Strategy strategy : kStrategies)
    EXPECT_EQ(taken.count(strategy), 1u) << StrategyName(strategy) << " is never taken";
}

TEST(Strategy, AFileSystemThatCannotSetRoomAsideStillGetsWritesAtOffsets) {
  test::TempDir dir;
  std::string skip;
  int64_t allocated = -1;
  RunFacts facts;
  std::thread refused([&] {
    skip = RefuseReservations();
    if (!skip.empty()) return;
    OpenRun run(dir);
    run.out.Reserve(static_cast<int64_t>(2 * kPieceSize + 1));
    allocated = test::AllocatedBytes(dir / "_a.txt");
    NullHost host;
    facts = FactsOf(run.in, run.out, host, true);
    run.out.ReleaseReserve();
  });
  refused.join();
  if (!skip.empty()) GTEST_SKIP() << skip;
  // The empty output has nothing set aside.
  EXPECT_EQ(allocated, 0);
  facts.processors = 4;
  EXPECT_EQ(ChooseStrategy(facts).strategy, Strategy::kThreadsAtOffsets);
  // And a whole run there in each mode, on two threads however many processors this machine has.
  const std::string input = test::Prose(5 * kReadSize + 7);
  test::WriteBytes(dir / "b.txt", input);
  for (const Mode mode : test::kModes) {
    SCOPED_TRACE(test::ModeTestName(mode));
    std::thread run([&] {
      if (!RefuseReservations().empty()) return;
      NullHost host;
      JoinFile(dir / "b.txt", host, mode, {Strategy::kThreadsAtOffsets, 0, 2});
    });
    run.join();
    EXPECT_TRUE(test::SameBytes(test::ReadBytes(dir / "_b.txt"), test::ConvertOracle(input, mode)));
  }
}

}  // namespace
}  // namespace unwrap
