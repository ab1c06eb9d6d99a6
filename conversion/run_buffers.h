// The memory of a run: its page-aligned buffers, lent from one run to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "conversion/read_size.h"

namespace unwrap {

class File;

// A buffer that starts on a page: the system copies to and from such a buffer markedly faster
// (measured: bench/README.md).
class PageBuffer {
 public:
  explicit PageBuffer(size_t size)
      : bytes_(static_cast<unsigned char*>(::operator new(size, kPage))) {}
  ~PageBuffer() { ::operator delete(bytes_, kPage); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  unsigned char* get() const { return bytes_; }

 private:
  static constexpr std::align_val_t kPage{4096};
  unsigned char* bytes_;
};

// Where the blocks of one write lie: what a failed write needs to put the bar back.
struct BlockEnds {
  explicit BlockEnds(size_t most_blocks) : ends(most_blocks) {}
  size_t blocks = 0;            // the full blocks joined into the write
  int64_t first_block_at = -1;  // where the bar stood after its first block; -1 without one
  int64_t written_before = 0;   // the output's length before the write
  std::vector<size_t> ends;     // where the bytes of each block end in the write
};

// Where the bar goes after the write `failed` to `out` failed: where it would have stood had
// each block been written on its own, at the first block of the write whose bytes the output
// did not take in full, as far as the output's size tells.
int64_t BarAfterFailedWrite(File& out, const BlockEnds& failed);

// The joined bytes of one read, and where its blocks lie.
struct Batch : BlockEnds {
  explicit Batch(size_t capacity) : BlockEnds(capacity / 1000), bytes(capacity) {}
  PageBuffer bytes;
  size_t size = 0;
};

// The buffers of a run, each of a full read. Made once per process and lent to one run after
// the other, so that a batch of small files pays for their pages once.
struct RunBuffers {
  RunBuffers();
  PageBuffer inputs[2];
  Batch batches[2];
};

// Lends the process's buffers to a run, or makes a set when another run holds them; they go
// back when the run ends. At most one spare set is kept, so memory stays that of one run.
std::unique_ptr<RunBuffers> BorrowRunBuffers();
void GiveBackRunBuffers(std::unique_ptr<RunBuffers> buffers);

}  // namespace unwrap
