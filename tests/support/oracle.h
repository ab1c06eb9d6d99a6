// The rules of the line-joining pass, on bytes and on UTF-16 units, written as plainly as they
// can be said, for comparing the real pass against.
#pragma once

#include <string>

#include "conversion/encoding.h"

namespace unwrap::test {

// The joined bytes of one full block of 1000 bytes.
inline std::string JoinOracle(const std::string& block) {
  std::string out;
  for (size_t p = 0; p < block.size(); ++p) {
    const char c = block[p];
    if (c == '\r') {
      const bool kept = p >= 1 && p <= 997 && block[p + 1] == '\n' &&
                        (block[p - 1] == '.' || block[p - 1] == '!' || block[p - 1] == '?');
      if (kept) out += c;
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The joined bytes of one full block of 500 UTF-16 code units (1000 bytes) in the byte order
// `big_endian` says: the byte rule with units for bytes.
inline std::string JoinUnitsOracle(const std::string& block, bool big_endian) {
  const auto unit = [&](size_t p) {
    const auto first = static_cast<unsigned char>(block[2 * p]);
    const auto second = static_cast<unsigned char>(block[2 * p + 1]);
    return big_endian ? first << 8 | second : second << 8 | first;
  };
  const std::string space = big_endian ? std::string("\0 ", 2) : std::string(" \0", 2);
  std::string out;
  for (size_t p = 0; p < 500; ++p) {
    const int c = unit(p);
    if (c == '\r') {
      const bool kept = p >= 1 && p <= 497 && unit(p + 1) == '\n' &&
                        (unit(p - 1) == '.' || unit(p - 1) == '!' || unit(p - 1) == '?');
      if (kept) out += block.substr(2 * p, 2);
    } else if (c == '\n') {
      out += space;
    } else {
      out += block.substr(2 * p, 2);
    }
  }
  return out;
}

// A whole file's joined copy: every full block joined, as UTF-16 units in `encoding` and as
// bytes otherwise, the final short block as it is.
inline std::string ConvertOracle(const std::string& input, Encoding encoding) {
  std::string out;
  size_t pos = 0;
  for (; pos + 1000 <= input.size(); pos += 1000) {
    const std::string block = input.substr(pos, 1000);
    out += encoding == Encoding::kBytes ? JoinOracle(block)
                                        : JoinUnitsOracle(block, encoding == Encoding::kUtf16Be);
  }
  return out + input.substr(pos);
}

// The same in the encoding that a run tells from the input's first bytes.
inline std::string ConvertOracle(const std::string& input) {
  return ConvertOracle(
      input, EncodingOf(reinterpret_cast<const unsigned char*>(input.data()), input.size()));
}

}  // namespace unwrap::test
