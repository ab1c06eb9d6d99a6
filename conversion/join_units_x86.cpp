// The pass on UTF-16 units in SSE2 registers, eight units at a time, and in AVX-512 ones, 32 at
// a time: compares find the CRs, LFs and marks of a chunk at once, LFs become spaces in the
// register, and the CRs that do not keep are squeezed out as the chunk is stored.
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "conversion/join_rule.h"
#include "conversion/join_units.h"
#include "conversion/join_x86.h"

namespace unwrap {
namespace {

using namespace join_rule;
using namespace join_x86;

// A unit as a 16-bit lane holds it after a load of the input's bytes.
template <bool kBigEndian>
constexpr short Lane(char16_t unit) {
  return static_cast<short>(kBigEndian ? (unit >> 8 | unit << 8) & 0xFFFF : unit);
}

// The last four units form a short chunk of their own, so that no load or store leaves the
// block and the end of the test window falls into it; the full chunks before it all have a
// unit after them.
constexpr int kTailUnits = kBlockUnits - 4;
static_assert(kTailUnits % 8 == 0 && kTailUnits + 2 == kLastTestedUnit + 1);

template <bool kBigEndian>
UNWRAP_SSE2 inline uint32_t Matches(__m128i v, char16_t unit) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(Lane<kBigEndian>(unit)))));
}

// Joins the kUnits units at unit p of `in` into out + n (n <= 2p) and returns the new count.
// The masks hold two bits per unit, one per byte. `mark_carry` is 3 when the unit before the
// chunk ends a sentence, and becomes that of the next chunk: taken before any store, since a
// join in place may overwrite that unit.
template <bool kBigEndian, int kUnits>
UNWRAP_SSE2 __attribute__((always_inline)) inline int JoinChunk(const unsigned char* in, int p,
                                                                unsigned char* out, int n,
                                                                uint32_t& mark_carry) {
  const unsigned char* const at = in + 2 * p;
  const __m128i v = Load<2 * kUnits>(at);
  const uint32_t mark_before = mark_carry;
  const uint32_t marks =
      Matches<kBigEndian>(v, u'.') | Matches<kBigEndian>(v, u'!') | Matches<kBigEndian>(v, u'?');
  mark_carry = (marks >> (2 * kUnits - 2)) & 3;
  const uint32_t cr = Matches<kBigEndian>(v, kCr);
  const uint32_t lf = Matches<kBigEndian>(v, kLf);
  const __m128i is_lf = _mm_cmpeq_epi16(v, _mm_set1_epi16(Lane<kBigEndian>(kLf)));
  const __m128i joined = _mm_or_si128(
      _mm_andnot_si128(is_lf, v), _mm_and_si128(is_lf, _mm_set1_epi16(Lane<kBigEndian>(kSpace))));
  uint32_t drop = cr;
  if (cr != 0) {
    uint32_t lf_next = lf >> 2;
    if constexpr (kUnits == 8) {
      uint16_t next;  // the unit after the chunk, as a lane holds it
      std::memcpy(&next, at + 16, 2);
      if (next == static_cast<uint16_t>(Lane<kBigEndian>(kLf))) lf_next |= 3u << 14;
    }
    uint32_t pairs = cr & lf_next;
    if (p + kUnits > kLastTestedUnit) pairs &= (1u << (2 * (kLastTestedUnit + 1 - p))) - 1;
    drop &= ~(pairs & ((marks << 2) | mark_before));
  }
  if (drop == 0) {
    Store<2 * kUnits>(out + n, joined);
    return n + 2 * kUnits;
  }
  const uint32_t dropped = drop & 0x5555;  // one bit per unit
  if ((dropped & (dropped - 1)) == 0) {
    // One CR to drop, as in running text: the units above it move down over it.
    const int at_byte = __builtin_ctz(dropped);
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - at_byte));
    const __m128i closed = _mm_or_si128(_mm_and_si128(below, joined),
                                        _mm_andnot_si128(below, _mm_srli_si128(joined, 2)));
    Store<2 * kUnits>(out + n, closed);
    return n + 2 * kUnits - 2;
  }
  // Every unit is written where the count stands and kept by advancing it.
  alignas(16) unsigned char bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), joined);
  for (int i = 0; i < kUnits; ++i) {
    out[n] = bytes[2 * i];
    out[n + 1] = bytes[2 * i + 1];
    n += static_cast<int>(((drop >> (2 * i)) & 2) ^ 2);
  }
  return n;
}

template <bool kBigEndian>
UNWRAP_SSE2 int JoinUnitsSse2(const unsigned char* in, unsigned char* out) {
  int n = 0;
  uint32_t mark_carry = 0;  // nothing before unit 0 counts
  for (int p = 0; p < kTailUnits; p += 8) n = JoinChunk<kBigEndian, 8>(in, p, out, n, mark_carry);
  return JoinChunk<kBigEndian, 4>(in, kTailUnits, out, n, mark_carry);
}

#if defined(__x86_64__)
// 32 units at a time with a compressing store; its masks need a 64-bit processor mode.
#define UNWRAP_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,popcnt")))

template <bool kBigEndian>
UNWRAP_AVX512 inline uint32_t MatchesAvx512(__m512i v, char16_t unit) {
  return _cvtmask32_u32(_mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(Lane<kBigEndian>(unit))));
}

template <bool kBigEndian>
UNWRAP_AVX512 int JoinUnitsAvx512(const unsigned char* in, unsigned char* out) {
  // Then two chunks of eight and the tail; every wide chunk has a unit after it and lies inside
  // the test window, which has one bit per unit here.
  constexpr int kWide = 32 * ((kTailUnits - 16) / 32);
  static_assert(kWide + 16 == kTailUnits && kWide <= kLastTestedUnit);
  int n = 0;
  uint32_t mark_carry = 0;
  for (int p = 0; p < kWide; p += 32) {
    const unsigned char* const at = in + 2 * p;
    const __m512i v = _mm512_loadu_si512(at);
    const __mmask32 is_lf = _mm512_cmpeq_epi16_mask(v, _mm512_set1_epi16(Lane<kBigEndian>(kLf)));
    const uint32_t cr = MatchesAvx512<kBigEndian>(v, kCr);
    const uint32_t marks = MatchesAvx512<kBigEndian>(v, u'.') | MatchesAvx512<kBigEndian>(v, u'!') |
                           MatchesAvx512<kBigEndian>(v, u'?');
    uint16_t next;  // the unit after the chunk, as a lane holds it
    std::memcpy(&next, at + 64, 2);
    const uint32_t lf_next =
        (_cvtmask32_u32(is_lf) >> 1) |
        (static_cast<uint32_t>(next == static_cast<uint16_t>(Lane<kBigEndian>(kLf))) << 31);
    const uint32_t kept = cr & lf_next & ((marks << 1) | mark_carry);
    mark_carry = marks >> 31;
    const uint32_t keep = ~(cr & ~kept);
    const __m512i joined =
        _mm512_mask_blend_epi16(is_lf, v, _mm512_set1_epi16(Lane<kBigEndian>(kSpace)));
    _mm512_storeu_si512(out + n, _mm512_maskz_compress_epi16(_cvtu32_mask32(keep), joined));
    n += 2 * __builtin_popcount(keep);
  }
  uint32_t carry = mark_carry * 3;  // two bits per unit from here on
  n = JoinChunk<kBigEndian, 8>(in, kWide, out, n, carry);
  n = JoinChunk<kBigEndian, 8>(in, kWide + 8, out, n, carry);
  return JoinChunk<kBigEndian, 4>(in, kTailUnits, out, n, carry);
}
#endif

}  // namespace

std::vector<JoinPath> UnitJoinPaths(bool big_endian) {
  std::vector<JoinPath> paths = {{"scalar", big_endian ? JoinUnitsScalarBe : JoinUnitsScalarLe}};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) {
    paths.push_back({"sse2", big_endian ? JoinUnitsSse2<true> : JoinUnitsSse2<false>});
  }
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2")) {
    paths.push_back({"avx512", big_endian ? JoinUnitsAvx512<true> : JoinUnitsAvx512<false>});
  }
#endif
  return paths;
}

}  // namespace unwrap
