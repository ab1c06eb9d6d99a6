/*
 * Joins the lines of one 500-unit UTF-16 block in a plain loop, one template serving both byte
 * orders through UnitAt and PutUnit. The scalar entry points fix the order at compile time, while
 * JoinUnitsLe and JoinUnitsBe forward to the last path UnitJoinPaths lists.
 */
#include "conversion/join_units.h"

#include "conversion/join_rule.h"

namespace unwrap {
namespace {

using namespace join_rule;

template <bool kBigEndian>
char16_t UnitAt(const unsigned char* bytes) {
  return kBigEndian ? static_cast<char16_t>(bytes[0] << 8 | bytes[1])
                    : static_cast<char16_t>(bytes[1] << 8 | bytes[0]);
}

template <bool kBigEndian>
void PutUnit(unsigned char* bytes, char16_t unit) {
  bytes[kBigEndian ? 0 : 1] = static_cast<unsigned char>(unit >> 8);
  bytes[kBigEndian ? 1 : 0] = static_cast<unsigned char>(unit & 0xFF);
}

template <bool kBigEndian>
int JoinUnitsScalar(const unsigned char* in, unsigned char* out) {
  bool sentence_end = false;
  // Kept from the read, since a join in place may have overwritten its bytes.
  char16_t before = 0;
  int n = 0;
  for (int p = 0; p < kBlockUnits; ++p) {
    // Since n never exceeds 2 * p, a join in place has not yet overwritten this unit or the one
    // after it.
    const char16_t c = UnitAt<kBigEndian>(in + 2 * p);
    if (p >= kFirstTested && p <= kLastTestedUnit && c == kCr &&
        UnitAt<kBigEndian>(in + 2 * p + 2) == kLf && IsSentenceEndUnit(before)) {
      sentence_end = true;
    }
    // Cleared before the test below, so the LF of a kept pair still becomes a space: '.', CR, LF
    // comes out as '.', CR, space.
    if (sentence_end && c == kLf) sentence_end = false;
    if (sentence_end || (c != kCr && c != kLf)) {
      PutUnit<kBigEndian>(out + n, c);
      n += 2;
    } else if (c == kLf) {
      PutUnit<kBigEndian>(out + n, kSpace);
      n += 2;
    }
    before = c;
  }
  return n;
}

}  // namespace

int JoinUnitsScalarLe(const unsigned char* in, unsigned char* out) {
  return JoinUnitsScalar<false>(in, out);
}

int JoinUnitsScalarBe(const unsigned char* in, unsigned char* out) {
  return JoinUnitsScalar<true>(in, out);
}

int JoinUnitsLe(const unsigned char* in, unsigned char* out) {
  // The processor does not change while the program runs, so one look is enough.
  static const auto join = UnitJoinPaths(false).back().join;
  return join(in, out);
}

int JoinUnitsBe(const unsigned char* in, unsigned char* out) {
  static const auto join = UnitJoinPaths(true).back().join;
  return join(in, out);
}

}  // namespace unwrap
