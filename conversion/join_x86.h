// What the vector paths of the pass on x86 share, on bytes and on UTF-16 units: loads and stores
// of 16 or 8 bytes, and the mask that closes a gap.
#pragma once

#include <emmintrin.h>

// Each path carries its own instruction set, so the program itself needs none beyond the
// processor family's baseline and picks the widest path when it starts.
#define UNWRAP_SSE2 __attribute__((target("sse2")))

namespace unwrap::join_x86 {

// 16 bytes of 0xFF, then 16 of 0: loading at kBelow + 16 - i gives 0xFF under byte i only.
alignas(16) inline constexpr unsigned char kBelow[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

template <int kWidth>
UNWRAP_SSE2 inline __m128i Load(const unsigned char* at) {
  if constexpr (kWidth == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}

template <int kWidth>
UNWRAP_SSE2 inline void Store(unsigned char* at, __m128i bytes) {
  if constexpr (kWidth == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), bytes);
  }
}

}  // namespace unwrap::join_x86
