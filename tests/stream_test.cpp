// The run's reads of many blocks at once: the bytes, the steps of the bar and the servicing of
// the window stay those of a run that reads one block at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/join.h"
#include "conversion/run.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/run_host.h"
#include "tests/support/text.h"

namespace unwrap {
namespace {

using test::RecordingHost;

// Running text with CR LF and LF line ends, a CR alone now and then.
std::string Text(size_t size) {
  std::string text = test::WrappedProse(size, static_cast<unsigned>(size), 50);
  for (size_t i = 333; i < text.size(); i += 777) text[i] = '\r';
  for (size_t i = 555; i < text.size(); i += 1111) text[i] = '\n';
  return text;
}

TEST(Stream, EveryReadSizeGivesTheSameBytesAndSteps) {
  test::TempDir dir;
  for (int blocks_per_read : {1, 2, 3, 7, kBlocksPerRead}) {
    for (size_t size : {size_t{0}, size_t{999}, size_t{1000}, size_t{2500}, size_t{7000},
                        size_t{7001}, 2 * kBlocksPerRead * size_t{kBlockSize} + 1999}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << blocks_per_read << " per read");
      const std::string input = Text(size);
      test::WriteBytes(dir / "book.txt", input);
      RecordingHost log;
      work(dir / "book.txt", log, blocks_per_read);

      EXPECT_EQ(test::ReadBytes(dir / "_book.txt"), test::ConvertOracle(input));
      std::vector<int64_t> positions = {0}, serviced_at;
      for (size_t done = 1000; done <= size; done += 1000) positions.push_back(done);
      positions.push_back(0);
      EXPECT_EQ(log.positions, positions);
      // Asked to, the run services the window before every block and before the read that
      // finds the end, where the bar stands then.
      for (size_t done = 0; done <= size; done += 1000) serviced_at.push_back(done);
      EXPECT_EQ(log.serviced_at, serviced_at);
    }
  }
}

TEST(Stream, ServicesTheWindowByTheClockNotByTheBlock) {
  test::TempDir dir;
  const std::string input = Text(10 * kBlocksPerRead * size_t{kBlockSize} + 500);
  test::WriteBytes(dir / "a.txt", input);
  // An interval longer than any run: only the call before the first read is left.
  RecordingHost patient(std::chrono::hours(1));
  work(dir / "a.txt", patient);
  EXPECT_EQ(patient.serviced_at, std::vector<int64_t>{0});
  EXPECT_EQ(test::ReadBytes(dir / "_a.txt"), test::ConvertOracle(input));
  // The usual interval: whatever the speed of the machine, at most once per read, first at 0.
  RecordingHost usual(kServiceInterval);
  work(dir / "a.txt", usual);
  ASSERT_FALSE(usual.serviced_at.empty());
  EXPECT_EQ(usual.serviced_at.front(), 0);
  EXPECT_LE(usual.serviced_at.size(), 11u);
  // The bar still moves over each block on its own, from 0 back to 0.
  std::vector<int64_t> positions = {0};
  for (size_t done = 1000; done <= input.size(); done += 1000) positions.push_back(done);
  positions.push_back(0);
  EXPECT_EQ(usual.positions, positions);
}

}  // namespace
}  // namespace unwrap
