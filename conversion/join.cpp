#include "conversion/join.h"

#include "conversion/join_rule.h"

namespace unwrap {

using namespace join_rule;

int JoinBlockScalar(const unsigned char* in, unsigned char* out) {
  bool sentence_end = false;
  int n = 0;
  for (int p = 0; p < kBlockSize; ++p) {
    const unsigned char c = in[p];
    if (p >= kFirstTested && p <= kLastTested && c == kCr && in[p + 1] == kLf &&
        IsSentenceEnd(in[p - 1])) {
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
