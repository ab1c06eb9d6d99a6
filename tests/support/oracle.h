// The byte rule of the line-joining pass, written as plainly as it can be said, for comparing
// the real pass against.
#pragma once

#include <string>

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

// A whole file's joined copy: every full block joined, the final short block as it is.
inline std::string ConvertOracle(const std::string& input) {
  std::string out;
  size_t pos = 0;
  for (; pos + 1000 <= input.size(); pos += 1000) out += JoinOracle(input.substr(pos, 1000));
  return out + input.substr(pos);
}

}  // namespace unwrap::test
