#include "conversion/run_buffers.h"

#include <mutex>
#include <utility>

#include "conversion/join.h"
#include "conversion/text_join.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace unwrap {
namespace {

// The buffers no run holds: one set at most, so memory stays that of one run.
class SpareBuffers {
 public:
  std::unique_ptr<RunBuffers> Borrow() {
    {
      const std::lock_guard lock(mutex_);
      if (spare_) return std::move(spare_);
    }
    return std::make_unique<RunBuffers>();
  }
  void GiveBack(std::unique_ptr<RunBuffers> buffers) {
    const std::lock_guard lock(mutex_);
    if (!spare_) spare_ = std::move(buffers);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<RunBuffers> spare_;
};

SpareBuffers& Spares() {
  static SpareBuffers spares;
  return spares;
}

}  // namespace

std::unique_ptr<RunBuffers> BorrowRunBuffers() { return Spares().Borrow(); }
void GiveBackRunBuffers(std::unique_ptr<RunBuffers> buffers) {
  Spares().GiveBack(std::move(buffers));
}

int64_t BarAfterFailedWrite(File& out, const BlockEnds& failed) {
  int64_t stored = 0;
  try {
    stored = out.Size() - failed.written_before;
  } catch (const IoError&) {
    // The first error is the one to report; the bar then stays at the write's first block.
  }
  size_t b = 0;
  while (stored > 0 && b + 1 < failed.blocks && failed.ends[b] <= static_cast<size_t>(stored)) ++b;
  return failed.first_block_at + static_cast<int64_t>(b) * kBlockSize;
}

RunBuffers::RunBuffers()
    : inputs{PageBuffer(kReadSize), PageBuffer(kReadSize)},
      // What the join held back from earlier reads may come out with a read.
      batches{Batch(kReadSize + JoinPass::kSlack), Batch(kReadSize + JoinPass::kSlack)} {}

}  // namespace unwrap
