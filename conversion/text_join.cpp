#include "conversion/text_join.h"

#include <algorithm>
#include <cstring>

#include "conversion/join.h"
#include "conversion/join_units.h"
#include "conversion/paragraphs.h"

namespace unwrap {
namespace {

// The block rule as a pass: each full 1000-byte block of the text joins on its own, and the
// final short block is copied as it is. Bytes of a block that has not come whole wait for the
// rest of it.
class BlockRulePass final : public JoinPass {
 public:
  explicit BlockRulePass(BlockPass block) : block_(block) {}

  size_t Feed(const unsigned char* in, size_t n, unsigned char* out) override {
    size_t written = 0;
    if (held_ > 0) {
      const size_t take = std::min(n, static_cast<size_t>(kBlockSize) - held_);
      std::memcpy(held_bytes_ + held_, in, take);
      held_ += take;
      in += take;
      n -= take;
      if (held_ < static_cast<size_t>(kBlockSize)) return 0;
      written = static_cast<size_t>(block_(held_bytes_, out));
      held_ = 0;
    }
    for (; n >= static_cast<size_t>(kBlockSize); n -= kBlockSize, in += kBlockSize)
      written += static_cast<size_t>(block_(in, out + written));
    std::memcpy(held_bytes_, in, n);
    held_ = n;
    return written;
  }

  size_t Finish(unsigned char* out) override {
    std::memcpy(out, held_bytes_, held_);
    const size_t n = held_;
    held_ = 0;
    return n;
  }

  bool Holding() const override { return held_ > 0; }

 private:
  const BlockPass block_;
  unsigned char held_bytes_[kBlockSize];
  size_t held_ = 0;
};

// The block rule holds nothing at any block's edge, and needs nothing around it.
class BlockRule final : public TextJoin {
 public:
  explicit BlockRule(Encoding encoding) : block_(BlockPassOf(encoding)) {}
  std::unique_ptr<JoinPass> Start(bool) const override {
    return std::make_unique<BlockRulePass>(block_);
  }
  size_t FindCut(const unsigned char*, size_t from, size_t to, size_t n,
                 int64_t at) const override {
    const int64_t edge =
        (at + static_cast<int64_t>(from) + kBlockSize - 1) / kBlockSize * kBlockSize;
    const size_t p = static_cast<size_t>(edge - at);
    return p < to && p <= n ? p : kNoCut;
  }
  size_t LookBack() const override { return 0; }
  size_t Reach() const override { return 0; }

 private:
  const BlockPass block_;
};

// A paragraph piece reads this much before its start, to see whether a cut lies there, and
// this much past its end, where the cut that ends it mostly lies. Its pass joins in place, its
// joined bytes from the buffer's start on, which trail what it is fed by at least the bytes
// read before the piece: more than the block it is fed at a time.
constexpr size_t kParagraphLookBack = 4096;
constexpr size_t kParagraphReach = 64 * 1000;
static_assert(kParagraphLookBack >= kBlockSize && kParagraphReach > JoinPass::kSlack);
// A seam is looked for a fence's reach back from the piece's start (FindParagraphSeam).
static_assert(kParagraphLookBack >= 2 * kFenceUnits);

// The paragraph join: its cuts are its seams, the line starts after an empty line.
class ParagraphRule final : public TextJoin {
 public:
  ParagraphRule(Encoding encoding, bool dehyphenate, const TextProfile& profile)
      : encoding_(encoding), dehyphenate_(dehyphenate), profile_(profile) {}
  std::unique_ptr<JoinPass> Start(bool at_start) const override {
    return MakeParagraphPass(encoding_, dehyphenate_, profile_, at_start);
  }
  size_t FindCut(const unsigned char* s, size_t from, size_t to, size_t n, int64_t) const override {
    // A seam is only seen with the unit after it: never at `n`; and in UTF-16 only on a unit.
    const size_t unit = encoding_ == Encoding::kBytes ? 1 : 2;
    to = std::min(to, n) / unit * unit;
    const size_t seam = FindParagraphSeam(s, from, to, n, encoding_);
    return seam < to ? seam : kNoCut;
  }
  size_t LookBack() const override { return kParagraphLookBack; }
  size_t Reach() const override { return kParagraphReach; }

 private:
  const Encoding encoding_;
  const bool dehyphenate_;
  const TextProfile profile_;
};

}  // namespace

BlockPass BlockPassOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Le: return &JoinUnitsLe;
    case Encoding::kUtf16Be: return &JoinUnitsBe;
    case Encoding::kBytes: break;
  }
  return &JoinBlock;
}

JoinCost JoinKind::Cost() const {
  return mode_ == Mode::kJoinEveryLine ? JoinCost::kLight : JoinCost::kHeavy;
}

std::unique_ptr<TextJoin> JoinKind::For(Encoding encoding, const TextProfile& profile) const {
  switch (mode_) {
    case Mode::kParagraphs: return std::make_unique<ParagraphRule>(encoding, false, profile);
    case Mode::kDehyphenate: return std::make_unique<ParagraphRule>(encoding, true, profile);
    case Mode::kJoinEveryLine: break;
  }
  return std::make_unique<BlockRule>(encoding);
}

std::string JoinInput(std::string_view input, Mode mode) {
  const auto* in = reinterpret_cast<const unsigned char*>(input.data());
  const Encoding encoding = EncodingOf(in, input.size());
  const std::unique_ptr<JoinPass> pass =
      JoinKind(mode)
          .For(encoding, ProfileOf(in, input.size(), encoding, mode == Mode::kDehyphenate))
          ->Start(true);
  // All of a pass's writes together are never longer than its text; one call may run ahead.
  std::string joined(input.size() + JoinPass::kSlack, '\0');
  auto* out = reinterpret_cast<unsigned char*>(joined.data());
  size_t n = pass->Feed(in, input.size(), out);
  n += pass->Finish(out + n);
  joined.resize(n);
  return joined;
}

}  // namespace unwrap
