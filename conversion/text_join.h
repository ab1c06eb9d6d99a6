// The join of a run's text, whatever its mode: made once per run from the mode and the
// encoding, and all that the strategies know of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/encoding.h"
#include "conversion/mode.h"
#include "conversion/profile.h"

namespace unwrap {

// One pass of the join over a text, or over the rest of it from a cut, fed in pieces of any size.
class JoinPass {
 public:
  // How many bytes a call may write beyond the bytes it is given: what the pass held back
  // from earlier pieces.
  static constexpr size_t kSlack = 32 * 1024;

  virtual ~JoinPass() = default;
  // Joins the next `n` bytes of the text into `out` and returns how many it wrote: at most `n`
  // and what earlier calls held back, never more than kSlack, so room for n + kSlack bytes
  // always suffices. What a later byte may still change is held back. All calls together never
  // write more bytes than they were given, so a text may be joined in place: its joined bytes
  // from some point on, each call's `out` at least its `n` bytes before its `in` (the block
  // rule's pass, which writes a block's bytes only as it reads them, needs none of that).
  virtual size_t Feed(const unsigned char* in, size_t n, unsigned char* out) = 0;
  // The text has ended: writes what was held back (at most kSlack bytes) and returns how many.
  // The pass is then done; a new text needs a new pass.
  virtual size_t Finish(unsigned char* out) = 0;
  // False only where Finish would write nothing: nothing is held back.
  virtual bool Holding() const = 0;
};

// How much a join costs against the reads and writes around it, for the plan of a run.
enum class JoinCost {
  kLight,  // faster than the writes: a run waits for its writes
  kHeavy,  // a fraction of that speed: a run waits for its join, which more threads share
};

class TextJoin {
 public:
  virtual ~TextJoin() = default;
  // A pass from the text's first byte (`at_start`), or from a cut inside it (FindCut).
  virtual std::unique_ptr<JoinPass> Start(bool at_start) const = 0;
  // A cut of the text: a place where a pass holds nothing, so that the join of a text is the
  // join of what lies before a cut, finished there, followed by the join of the rest by a pass
  // started there. Returns the first cut p in [from, to) among the `n` bytes at `s`, which
  // start at offset `at` of the text, or kNoCut: one whose bytes around it lie among the `n`
  // (LookBack before it, and at least one after it when the join needs to see one). `from` is
  // at least LookBack(); `to` may be n + 1.
  static constexpr size_t kNoCut = SIZE_MAX;
  virtual size_t FindCut(const unsigned char* s, size_t from, size_t to, size_t n,
                         int64_t at) const = 0;
  // How many bytes before a piece of the text one that joins it reads: the bytes that a cut at
  // the piece's start needs seen before it, and room for the piece to be joined in place, its
  // joined bytes from the read's start on, while it is fed a block (1000 bytes) at a time.
  virtual size_t LookBack() const = 0;
  // How many bytes past a piece the next cut mostly lies: read with the piece, so that its pass
  // mostly ends within that read.
  virtual size_t Reach() const = 0;
};

// The join of a run before its text's encoding is known: made from the mode, the one thing
// that a strategy gets of it, and asked for the run's TextJoin once the first bytes tell the
// encoding (EncodingOf) and, where it Profiles, the text's profile (ProfileOf).
class JoinKind {
 public:
  explicit JoinKind(Mode mode) : mode_(mode) {}
  // Whether its join looks at the text's profile, which a run then learns before it joins.
  bool Profiles() const { return mode_ != Mode::kJoinEveryLine; }
  // Whether that profile holds the text's words, which --dehyphenate asks.
  bool LearnsWords() const { return mode_ == Mode::kDehyphenate; }
  std::unique_ptr<TextJoin> For(Encoding encoding, const TextProfile& profile = {}) const;
  JoinCost Cost() const;

 private:
  Mode mode_;
};

// A whole input held in memory joined in `mode`, as a run on a file of these bytes joins it (in
// UTF-16 after a byte-order mark, in bytes otherwise).
std::string JoinInput(std::string_view input, Mode mode);

// The join of one full block of the block rule for `encoding`: `out` has room for a block and
// may lie at or below `in`; returns the bytes written.
using BlockPass = int (*)(const unsigned char* in, unsigned char* out);
BlockPass BlockPassOf(Encoding encoding);

}  // namespace unwrap
