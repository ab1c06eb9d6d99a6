// The bytes and the test window of the line-joining rule, shared by every path of the pass.
#pragma once

namespace unwrap::join_rule {

inline constexpr unsigned char kCr = 13;
inline constexpr unsigned char kLf = 10;
inline constexpr unsigned char kSpace = 32;
// The sentence-end test covers positions 1 to 997 only, so a pair at 998/999 is joined like any
// other break.
inline constexpr int kFirstTested = 1;
inline constexpr int kLastTested = 997;

constexpr bool IsSentenceEnd(unsigned char c) { return c == '!' || c == '.' || c == '?'; }

// The same window in the 16-bit code units of UTF-16 text, 500 of them to a block.
inline constexpr int kLastTestedUnit = 497;

constexpr bool IsSentenceEndUnit(char16_t c) { return c == u'!' || c == u'.' || c == u'?'; }

}  // namespace unwrap::join_rule
