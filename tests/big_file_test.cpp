// An input past the 32-bit limit converts whole, and its progress runs on a 64-bit scale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/run.h"
#include "tests/support/files.h"
#include "tests/support/oracle.h"
#include "tests/support/run_host.h"

namespace unwrap {
namespace {

constexpr int64_t kSize = 2'147'484'500;  // past 2^31, with a short final block of 500 bytes

// Text at the start, across the 2 GiB mark and at the end; zeros, never stored, between.
const std::pair<int64_t, std::string> kText[] = {
    {0, "It begins here.\r\nand runs on\r\n"},
    {(int64_t{1} << 31) - 20, "across the mark.\r\nStill one line\r\nhere.\r\n"},
    {kSize - 1600, "The last full block.\r\nends\r\n"},
    {kSize - 300, "The short block is copied.\r\nas read\r\n"},
};

// Reads `n` bytes at the file's current position, fewer only at its end.
size_t ReadFully(int fd, char* buffer, size_t n) {
  size_t got = 0;
  for (ssize_t r; got < n && (r = ::read(fd, buffer + got, n - got)) > 0;) got += r;
  return got;
}

TEST(BigFile, ConvertsWholeWithProgressOnTheFullScale) {
  test::TempDir dir;
  struct statvfs fs;
  ASSERT_EQ(::statvfs(dir.path().c_str(), &fs), 0);
  const uint64_t free_bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  const uint64_t needed = static_cast<uint64_t>(kSize) + (512u << 20);
  if (free_bytes < needed) {
    GTEST_SKIP() << "the output needs " << (needed >> 20) << " MiB free in " << dir.path()
                 << ", which has " << (free_bytes >> 20) << " MiB";
  }
  const std::string input = dir / "big.txt";
  {
    const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    for (const auto& [at, text] : kText) {
      ASSERT_EQ(::pwrite(fd, text.data(), text.size(), at), static_cast<ssize_t>(text.size()));
    }
    ::close(fd);
  }

  test::RecordingHost host;
  JoinFile(input, host);

  const int64_t full_blocks = kSize / 1000;
  EXPECT_EQ(host.max, kSize);
  ASSERT_EQ(host.positions.size(), static_cast<size_t>(full_blocks + 2));
  for (int64_t k = 0; k <= full_blocks; ++k) {
    ASSERT_EQ(host.positions[k], 1000 * k) << "block " << k;
  }
  EXPECT_EQ(host.positions.back(), 0);

  // Block by block against the byte rule; a block of zeros comes out as it went in.
  const int in = ::open(input.c_str(), O_RDONLY);
  const int out = ::open((dir / "_big.txt").c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  static const char kZeros[1000] = {};
  std::vector<char> block(1000), joined(1000);
  int64_t blocks = 0;
  size_t got;
  while ((got = ReadFully(in, block.data(), 1000)) == 1000) {
    ++blocks;
    if (std::memcmp(block.data(), kZeros, 1000) == 0) {
      ASSERT_EQ(ReadFully(out, joined.data(), 1000), 1000u) << "block " << blocks;
      ASSERT_EQ(std::memcmp(joined.data(), kZeros, 1000), 0) << "block " << blocks;
      continue;
    }
    const std::string expected = test::JoinOracle(std::string(block.data(), 1000));
    ASSERT_EQ(ReadFully(out, joined.data(), expected.size()), expected.size());
    ASSERT_EQ(std::string(joined.data(), expected.size()), expected) << "block " << blocks;
  }
  EXPECT_EQ(blocks, full_blocks);
  EXPECT_EQ(got, 500u);
  std::vector<char> tail(1001);
  EXPECT_EQ(ReadFully(out, tail.data(), tail.size()), 500u);
  EXPECT_EQ(std::string(tail.data(), 500), std::string(block.data(), 500));
  ::close(in);
  ::close(out);
}

}  // namespace
}  // namespace unwrap
