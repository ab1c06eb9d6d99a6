#include "conversion/join.h"

namespace unwrap {
namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kSpace = 32;

constexpr bool IsSentenceEnd(unsigned char c) { return c == '!' || c == '.' || c == '?'; }

}  // namespace

int JoinBlockScalar(const unsigned char* in, unsigned char* out) {
  bool sentence_end = false;
  int n = 0;
  for (int p = 0; p < kBlockSize; ++p) {
    const unsigned char c = in[p];
    // The window stops at 997, so a pair at 998/999 is joined like any other break.
    if (p >= 1 && p <= 997 && c == kCr && in[p + 1] == kLf && IsSentenceEnd(in[p - 1])) {
      sentence_end = true;
    }
    if (sentence_end && c == kLf) sentence_end = false;
    if (sentence_end || (c != kCr && c != kLf)) {
      out[n++] = c;
    } else if (c == kLf) {
      out[n++] = kSpace;
    }
  }
  return n;
}

int JoinBlock(const unsigned char* in, unsigned char* out) {
  // The processor does not change while the program runs, so one look is enough.
  static const auto join = JoinPaths().back().join;
  return join(in, out);
}

}  // namespace unwrap
