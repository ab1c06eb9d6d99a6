// How a run's input stores its text, found once from its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unwrap {

enum class Encoding {
  kBytes,    // one byte a character, or UTF-8: the rules look at bytes
  kUtf16Le,  // after the byte-order mark FF FE, or told by its zero bytes: 16-bit code units
  kUtf16Be,  // after FE FF, or told by its zero bytes
};

// Unit `i` of a text in `encoding` at `s`: its byte, or its 16-bit unit in the text's order.
constexpr uint32_t UnitAt(const unsigned char* s, size_t i, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Le: return s[2 * i] | uint32_t{s[2 * i + 1]} << 8;
    case Encoding::kUtf16Be: return uint32_t{s[2 * i]} << 8 | s[2 * i + 1];
    case Encoding::kBytes: break;
  }
  return s[i];
}

// The first bytes of an input that tell its encoding: one block, which the first read of every
// run holds (or the whole input, when shorter), from a file or a pipe alike.
inline constexpr size_t kEncodingWindow = 1000;

// Whether the `n` bytes at `first` (an even count) read as UTF-16 text without a byte-order mark
// whose high bytes come `high` (0 or 1) in each unit: the high byte is zero in at least one unit
// of 32 (spaces, line ends, digits, Latin-1 letters), the low byte in at most one zero byte of
// four (CJK has U+4E00 and U+3000), no unit is U+0000 and one is CR or LF. Bytes of UTF-8 hold
// no zero; binary and a byte text with a few NULs hold them at both places, or in pairs.
constexpr bool ReadsAsUnits(const unsigned char* first, size_t n, size_t high) {
  size_t high_zeros = 0, low_zeros = 0;
  bool line_end = false;
  for (size_t at = 0; at < n; at += 2) {
    const unsigned char hi = first[at + high], lo = first[at + 1 - high];
    if (hi == 0 && lo == 0) return false;
    if (hi == 0) {
      ++high_zeros;
      if (lo == '\r' || lo == '\n') line_end = true;
    }
    if (lo == 0) ++low_zeros;
  }
  return line_end && 32 * high_zeros >= n / 2 && 3 * low_zeros <= high_zeros;
}

// The encoding of an input whose first `size` bytes are at `first`: UTF-16 where they start
// with a byte-order mark, or where its first kEncodingWindow bytes, an even count, read as units
// of one order (ReadsAsUnits; the two orders never both do); bytes otherwise.
constexpr Encoding EncodingOf(const unsigned char* first, size_t size) {
  if (size >= 2 && first[0] == 0xFF && first[1] == 0xFE) return Encoding::kUtf16Le;
  if (size >= 2 && first[0] == 0xFE && first[1] == 0xFF) return Encoding::kUtf16Be;
  const size_t n = size < kEncodingWindow ? size : kEncodingWindow;
  if (n % 2 != 0) return Encoding::kBytes;
  if (ReadsAsUnits(first, n, 1)) return Encoding::kUtf16Le;
  if (ReadsAsUnits(first, n, 0)) return Encoding::kUtf16Be;
  return Encoding::kBytes;
}

}  // namespace unwrap
