// How a run's input stores its text, found once from its first bytes.
#pragma once

#include <cstddef>

namespace unwrap {

enum class Encoding {
  kBytes,    // one byte a character, or UTF-8: the rules look at bytes
  kUtf16Le,  // after the byte-order mark FF FE: the rules look at 16-bit code units
  kUtf16Be,  // after FE FF
};

// The encoding of an input whose first `size` bytes are at `first`: UTF-16 where they start
// with a byte-order mark, bytes otherwise (also with fewer than two bytes).
constexpr Encoding EncodingOf(const unsigned char* first, size_t size) {
  if (size < 2) return Encoding::kBytes;
  if (first[0] == 0xFF && first[1] == 0xFE) return Encoding::kUtf16Le;
  if (first[0] == 0xFE && first[1] == 0xFF) return Encoding::kUtf16Be;
  return Encoding::kBytes;
}

}  // namespace unwrap
