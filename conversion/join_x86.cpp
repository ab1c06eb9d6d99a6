// The pass on x86 vector registers, 16, 32 or 64 bytes at a time: compares find the CRs, LFs and
// marks of a chunk at once, LFs become spaces in the register, and the CRs that do not keep are
// squeezed out as the chunk is stored.
#include "conversion/join_x86.h"

#include <immintrin.h>

#include <array>
#include <cstdint>

#include "conversion/join.h"
#include "conversion/join_rule.h"

// The wider paths carry their instruction sets as the SSE2 one does.
#define UNWRAP_AVX2 __attribute__((target("avx2,popcnt")))

namespace unwrap {
namespace {

using namespace join_rule;
using namespace join_x86;
// The last eight bytes form a short chunk of their own, so that no load or store leaves the
// block and the end of the test window falls into one place.
constexpr int kTail = kBlockSize - 8;
static_assert(kTail % 32 == 0 && kTail > kLastTested - 8);

// Bit i set where the CR at in[p + i] is followed by LF and lies inside the test window.
template <int kWidth>
inline uint32_t CrLfPairs(const unsigned char* in, int p, uint32_t cr, uint32_t lf) {
  uint32_t lf_next = lf >> 1;
  if (p + kWidth < kBlockSize && in[p + kWidth] == kLf) lf_next |= 1u << (kWidth - 1);
  uint32_t pairs = cr & lf_next;
  if (p + kWidth > kLastTested) pairs &= (1u << (kLastTested + 1 - p)) - 1;
  return pairs;
}

// The rule on one chunk's bit masks, bit i for byte i: a CR goes unless an LF follows it
// (`pairs`: the CRs that have one) and a sentence mark stands before it (`marks`; `mark_before`
// for the byte before the chunk). Returns the CRs that go.
template <class Bits>
constexpr Bits DroppedCrs(Bits cr, Bits pairs, Bits marks, Bits mark_before) {
  return cr & ~(pairs & ((marks << 1) | mark_before));
}

UNWRAP_SSE2 inline uint32_t MarksSse2(__m128i v) {
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8('!'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8('?')));
  return static_cast<uint32_t>(_mm_movemask_epi8(marks));
}

// Writes the bytes of `joined` whose bit in `drop` is clear to out + n; returns the new count.
template <int kWidth>
UNWRAP_SSE2 inline int SqueezeSse2(__m128i joined, uint32_t drop, unsigned char* out, int n) {
  const uint32_t fewer = drop & (drop - 1);
  if ((fewer & (fewer - 1)) == 0) {
    // One or two gaps, as in running text: close each by shifting the bytes above it down.
    int removed = 0;
    for (uint32_t d = drop; d != 0; d &= d - 1, ++removed) {
      const int i = __builtin_ctz(d) - removed;
      const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBelow + 16 - i));
      joined = _mm_or_si128(_mm_and_si128(below, joined),
                            _mm_andnot_si128(below, _mm_srli_si128(joined, 1)));
    }
    Store<kWidth>(out + n, joined);
    return n + kWidth - removed;
  }
  // Many gaps: every byte is written where the count stands and kept by advancing it.
  alignas(16) unsigned char bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), joined);
  for (int i = 0; i < kWidth; ++i) {
    out[n] = bytes[i];
    n += static_cast<int>(((drop >> i) & 1) ^ 1);
  }
  return n;
}

// Joins the kWidth bytes at in + p into out + n (n <= p) and returns the new count.
// `mark_carry` is 1 when the byte before the chunk ends a sentence, and becomes that of the
// next chunk: taken before any store, since a join in place may overwrite that byte.
template <int kWidth>
UNWRAP_SSE2 inline int JoinChunkSse2(const unsigned char* in, int p, unsigned char* out, int n,
                                     uint32_t& mark_carry) {
  const uint32_t mark_before = mark_carry;
  mark_carry = IsSentenceEnd(in[p + kWidth - 1]) ? 1u : 0u;
  const __m128i v = Load<kWidth>(in + p);
  const __m128i is_cr = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kCr)));
  const __m128i is_lf = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kLf)));
  if (_mm_movemask_epi8(_mm_or_si128(is_cr, is_lf)) == 0) {
    Store<kWidth>(out + n, v);
    return n + kWidth;
  }
  const auto cr = static_cast<uint32_t>(_mm_movemask_epi8(is_cr));
  const auto lf = static_cast<uint32_t>(_mm_movemask_epi8(is_lf));
  uint32_t drop = cr;
  if (const uint32_t pairs = CrLfPairs<kWidth>(in, p, cr, lf)) {
    drop = DroppedCrs(cr, pairs, MarksSse2(v), mark_before);
  }
  const __m128i joined =
      _mm_or_si128(_mm_andnot_si128(is_lf, v), _mm_and_si128(is_lf, _mm_set1_epi8(kSpace)));
  if (drop == 0) {
    Store<kWidth>(out + n, joined);
    return n + kWidth;
  }
  return SqueezeSse2<kWidth>(joined, drop, out, n);
}

UNWRAP_SSE2 int JoinBlockSse2(const unsigned char* in, unsigned char* out) {
  int n = 0;
  uint32_t mark_carry = 0;  // nothing before position 0 counts
  for (int p = 0; p < kTail; p += 16) n = JoinChunkSse2<16>(in, p, out, n, mark_carry);
  return JoinChunkSse2<8>(in, kTail, out, n, mark_carry);
}

// For each byte mask, the positions of its set bits in order: a shuffle that packs the kept
// bytes of eight to the front.
constexpr std::array<uint64_t, 256> MakePackOrders() {
  std::array<uint64_t, 256> orders{};
  for (unsigned keep = 0; keep < 256; ++keep) {
    uint64_t order = 0;
    int to = 0;
    for (int from = 0; from < 8; ++from) {
      if (keep & (1u << from)) order |= static_cast<uint64_t>(from) << (8 * to++);
    }
    orders[keep] = order;
  }
  return orders;
}
alignas(64) constexpr std::array<uint64_t, 256> kPackOrders = MakePackOrders();

UNWRAP_AVX2 inline __m128i PackOrder(uint32_t keep) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackOrders[keep]));
}

// For a gap at byte i of 16 (16: no gap), the shuffle that moves the bytes above it down.
constexpr std::array<std::array<unsigned char, 16>, 17> MakeGapClosers() {
  std::array<std::array<unsigned char, 16>, 17> orders{};
  for (int gap = 0; gap <= 16; ++gap) {
    for (int to = 0; to < 16; ++to)
      orders[gap][to] = static_cast<unsigned char>(to < gap ? to : to + 1);
  }
  return orders;
}
alignas(64) constexpr std::array<std::array<unsigned char, 16>, 17> kGapClosers = MakeGapClosers();

// Writes the bytes of 16 whose bit in `drop` is clear to out + n; returns the new count.
UNWRAP_AVX2 inline int SqueezeHalf(__m128i bytes, uint32_t drop, unsigned char* out, int n) {
  if ((drop & (drop - 1)) == 0) {
    // No gap or one, as in running text: a single shuffle.
    const int gap = __builtin_ctz(drop | 0x10000);
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kGapClosers[gap].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_shuffle_epi8(bytes, order));
    return n + 16 - (drop != 0 ? 1 : 0);
  }
  // Several gaps: pack each group of eight on its own.
  const uint32_t low = ~drop & 0xFF;
  const uint32_t high = (~drop >> 8) & 0xFF;
  const __m128i order =
      _mm_unpacklo_epi64(PackOrder(low), _mm_add_epi8(PackOrder(high), _mm_set1_epi8(8)));
  const __m128i packed = _mm_shuffle_epi8(bytes, order);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), packed);
  n += __builtin_popcount(low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), _mm_unpackhi_epi64(packed, packed));
  return n + __builtin_popcount(high);
}

// Joins the 32 bytes at in + p (p + 32 < kLastTested) into out + n and returns the new count.
// Every chunk takes the same steps whatever it holds: in running text a line break falls in
// every other chunk, too irregular a pattern for a branch to guess. `mark_carry` is 1 when the
// byte before the chunk ends a sentence, and becomes that of the next chunk.
UNWRAP_AVX2 inline int JoinChunkAvx2(const unsigned char* in, int p, unsigned char* out, int n,
                                     uint32_t& mark_carry) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + p));
  const __m256i is_lf = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kLf)));
  const auto cr = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kCr)))));
  const auto lf = static_cast<uint32_t>(_mm256_movemask_epi8(is_lf));
  const auto marks = static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('.')),
                                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8('!'))),
                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8('?')))));
  const uint32_t lf_next = (lf >> 1) | (static_cast<uint32_t>(in[p + 32] == kLf) << 31);
  const uint32_t drop = DroppedCrs(cr, cr & lf_next, marks, mark_carry);
  mark_carry = marks >> 31;
  const __m256i joined = _mm256_blendv_epi8(v, _mm256_set1_epi8(kSpace), is_lf);
  n = SqueezeHalf(_mm256_castsi256_si128(joined), drop & 0xFFFF, out, n);
  return SqueezeHalf(_mm256_extracti128_si256(joined, 1), drop >> 16, out, n);
}

UNWRAP_AVX2 int JoinBlockAvx2(const unsigned char* in, unsigned char* out) {
  int n = 0;
  uint32_t mark_carry = 0;  // nothing before position 0 counts
  for (int p = 0; p < kTail; p += 32) n = JoinChunkAvx2(in, p, out, n, mark_carry);
  return JoinChunkSse2<8>(in, kTail, out, n, mark_carry);
}

#if defined(__x86_64__)
// 64 bytes at a time with a compressing store; its 64-bit masks need a 64-bit processor mode.
#define UNWRAP_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,popcnt")))

UNWRAP_AVX512 int JoinBlockAvx512(const unsigned char* in, unsigned char* out) {
  constexpr int kWide = 64 * (kTail / 64);  // then one chunk of 32 and the tail
  int n = 0;
  uint64_t mark_carry = 0;
  for (int p = 0; p < kWide; p += 64) {
    const __m512i v = _mm512_loadu_si512(in + p);
    const __mmask64 is_lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(kLf)));
    const uint64_t cr =
        _cvtmask64_u64(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(kCr))));
    const uint64_t lf = _cvtmask64_u64(is_lf);
    const uint64_t marks =
        _cvtmask64_u64(_kor_mask64(_kor_mask64(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('.')),
                                               _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('!'))),
                                   _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('?'))));
    const uint64_t lf_next = (lf >> 1) | (static_cast<uint64_t>(in[p + 64] == kLf) << 63);
    const uint64_t keep = ~DroppedCrs(cr, cr & lf_next, marks, mark_carry);
    mark_carry = marks >> 63;
    const __m512i joined = _mm512_mask_blend_epi8(is_lf, v, _mm512_set1_epi8(kSpace));
    _mm512_storeu_si512(out + n, _mm512_maskz_compress_epi8(_cvtu64_mask64(keep), joined));
    n += static_cast<int>(__builtin_popcountll(keep));
  }
  auto carry = static_cast<uint32_t>(mark_carry);
  static_assert(kWide + 32 == kTail);
  n = JoinChunkAvx2(in, kWide, out, n, carry);
  return JoinChunkSse2<8>(in, kTail, out, n, carry);
}

#endif

}  // namespace

std::vector<JoinPath> JoinPaths() {
  std::vector<JoinPath> paths = {{"scalar", JoinBlockScalar}};
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) paths.push_back({"sse2", JoinBlockSse2});
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
    paths.push_back({"avx2", JoinBlockAvx2});
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2")) {
      paths.push_back({"avx512", JoinBlockAvx512});
    }
#endif
  }
  return paths;
}

}  // namespace unwrap
