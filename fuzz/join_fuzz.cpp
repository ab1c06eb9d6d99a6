// Random bytes through the line-joining pass (on bytes and on UTF-16 units), through the
// paragraph pass in pieces, and through a run in each mode on each of its strategies, compared
// with the plain rules and with one another.
//
// The first four bytes choose the pieces of the paragraph pass and how a pipe hands the rest to
// the reader; the rest is the text.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "conversion/join.h"
#include "conversion/join_units.h"
#include "conversion/paragraphs.h"
#include "conversion/run.h"
#include "runtime/files.h"
#include "tests/support/oracle.h"
#include "tests/support/paragraph_oracle.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// `join` on one block against `expected`, the rule's bytes for it.
void CheckBlock(int (*join)(const unsigned char*, unsigned char*), const std::string& block,
                const std::string& expected) {
  // One byte more than the pass may fill, to catch a write past the block.
  unsigned char out[unwrap::kBlockSize + 1];
  std::memset(out, 0xA5, sizeof out);
  const int n = join(reinterpret_cast<const unsigned char*>(block.data()), out);
  if (n < 0 || n > unwrap::kBlockSize) Fail("the pass returned a count out of range");
  if (out[unwrap::kBlockSize] != 0xA5) Fail("the pass wrote past the block");
  if (std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) != expected) {
    Fail("the pass differs from its rule");
  }
}

// The block through the pass on bytes and, read as UTF-16 units, in both byte orders.
void CheckBlock(const std::string& block) {
  CheckBlock(unwrap::JoinBlock, block, unwrap::test::JoinOracle(block));
  CheckBlock(unwrap::JoinUnitsLe, block, unwrap::test::JoinUnitsOracle(block, false));
  CheckBlock(unwrap::JoinUnitsBe, block, unwrap::test::JoinUnitsOracle(block, true));
}

int MemoryFile() {
  const int fd = ::memfd_create("unwrap-fuzz", MFD_CLOEXEC);
  if (fd < 0) Fail("memfd_create failed");
  return fd;
}

std::string Contents(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  for (off_t at = 0; (n = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += n) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// The paragraph pass over `text` fed in pieces of random sizes, against the plain rules.
void CheckParagraphPass(const std::string& text, uint32_t seed, unwrap::Encoding encoding,
                        bool dehyphenate) {
  using unwrap::ParagraphPass;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::unique_ptr<ParagraphPass> pass = unwrap::MakeParagraphPass(
      encoding, dehyphenate, unwrap::ProfileOf(bytes, text.size(), encoding, dehyphenate));
  std::minstd_rand random(seed | 1);
  std::string joined;
  std::string out;
  const auto take = [&](size_t room, size_t written) {
    if (written > room) Fail("the paragraph pass wrote past its room");
    joined.append(out, 0, written);
  };
  for (size_t at = 0; at < text.size();) {
    const size_t n = std::min<size_t>(text.size() - at, 1 + random() % (random() % 2 ? 7 : 3000));
    out.assign(n + ParagraphPass::kSlack, '\0');
    take(out.size(), pass->Feed(bytes + at, n, reinterpret_cast<unsigned char*>(out.data())));
    at += n;
  }
  out.assign(ParagraphPass::kSlack, '\0');
  take(out.size(), pass->Finish(reinterpret_cast<unsigned char*>(out.data())));
  if (joined != unwrap::test::ParagraphOracle(text, encoding, dehyphenate)) {
    Fail("the paragraph pass differs from its rules");
  }
}

// The run's output for `text` in `mode`: the rules' bytes.
std::string Expected(const std::string& text, unwrap::Mode mode) {
  if (mode == unwrap::Mode::kJoinEveryLine) return unwrap::test::ConvertOracle(text);
  const unwrap::Encoding encoding =
      unwrap::EncodingOf(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return unwrap::test::ParagraphOracle(text, encoding, mode == unwrap::Mode::kDehyphenate);
}

// The run from `in` into a fresh memory file on `strategy`; returns what it wrote.
std::string JoinFrom(unwrap::File& in, const unwrap::RunPlan& plan, unwrap::Mode mode) {
  const int view = MemoryFile();
  unwrap::File out = unwrap::File::Adopt(::dup(view), "out");
  unwrap::NullHost host;
  unwrap::JoinStream(in, out, host, mode, plan);
  in.Close();
  out.Close();
  std::string joined = Contents(view);
  ::close(view);
  return joined;
}

// Over a file the reads, or the pieces at offsets, are of 1 to 3 blocks on 1 to 4 threads, as
// `seed` says, so that a short text meets the edges of several.
std::string JoinFromFile(const std::string& text, uint32_t seed, unwrap::Strategy strategy,
                         unwrap::Mode mode) {
  const int fd = MemoryFile();
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    Fail("cannot fill a memory file");
  }
  unwrap::File in = unwrap::File::Adopt(fd, "file");
  return JoinFrom(
      in, {strategy, static_cast<int>(1 + seed % 3), static_cast<int>(1 + seed / 3 % 4)}, mode);
}

// The text trickles through a pipe in chunks of random sizes, each one taken by the reader
// before the next is written, so that the reader's reads come back short where the chunks end.
std::string JoinFromPipe(const std::string& text, uint32_t seed, unwrap::Strategy strategy,
                         unwrap::Mode mode) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2 failed");
  std::atomic<bool> reader_done{false};
  std::thread writer([&] {
    std::minstd_rand random(seed | 1);
    for (size_t at = 0; at < text.size() && !reader_done;) {
      // Never more than the pipe holds, so that a write never waits for the reader.
      size_t chunk = random() % 2 ? 1 + random() % 16 : 1 + random() % (2 * unwrap::kBlockSize);
      chunk = std::min(chunk, text.size() - at);
      for (size_t put = 0; put < chunk;) {
        const ssize_t n = ::write(fds[1], text.data() + at + put, chunk - put);
        if (n <= 0) Fail("cannot write to the pipe");
        put += static_cast<size_t>(n);
      }
      at += chunk;
      int queued = 0;
      while (!reader_done && ::ioctl(fds[1], FIONREAD, &queued) == 0 && queued > 0) {
        std::this_thread::yield();
      }
    }
    ::close(fds[1]);
  });
  unwrap::File in = unwrap::File::Adopt(fds[0], "pipe");
  std::string joined = JoinFrom(in, {strategy}, mode);
  reader_done = true;
  writer.join();
  return joined;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool pipes_ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)pipes_ignored;
  if (size < 4) return 0;
  uint32_t seed;
  std::memcpy(&seed, data, 4);
  const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);

  // The pass over every full block, and over the text repeated to fill one block.
  for (size_t at = 0; at + unwrap::kBlockSize <= text.size(); at += unwrap::kBlockSize) {
    CheckBlock(text.substr(at, unwrap::kBlockSize));
  }
  if (!text.empty()) {
    std::string block;
    while (block.size() < static_cast<size_t>(unwrap::kBlockSize)) block += text;
    CheckBlock(block.substr(0, unwrap::kBlockSize));
  }

  // The paragraph pass on the text as each encoding would read it.
  for (const unwrap::Encoding encoding :
       {unwrap::Encoding::kBytes, unwrap::Encoding::kUtf16Le, unwrap::Encoding::kUtf16Be}) {
    CheckParagraphPass(text, seed, encoding, (seed & 1) != 0);
  }

  // A run in each mode on every strategy, over a file and, where the strategy reads in order,
  // over a pipe that hands the bytes over in pieces.
  for (const unwrap::Mode mode :
       {unwrap::Mode::kJoinEveryLine, unwrap::Mode::kParagraphs, unwrap::Mode::kDehyphenate}) {
    const std::string expected = Expected(text, mode);
    for (const unwrap::Strategy strategy : unwrap::kStrategies) {
      const char* const name = unwrap::StrategyName(strategy);
      if (JoinFromFile(text, seed, strategy, mode) != expected) {
        std::fprintf(stderr, "%s, mode %d: ", name, static_cast<int>(mode));
        Fail("the run over a file differs from the rules");
      }
      if (strategy != unwrap::Strategy::kThreadsAtOffsets &&
          JoinFromPipe(text, seed, strategy, mode) != expected) {
        std::fprintf(stderr, "%s, mode %d: ", name, static_cast<int>(mode));
        Fail("the run over a pipe differs from the rules");
      }
    }
  }
  return 0;
}
