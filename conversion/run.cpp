#include "conversion/run.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "conversion/chunks.h"
#include "conversion/join.h"
#include "conversion/pipeline.h"
#include "conversion/servicing.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"

namespace unwrap {
namespace {

constexpr int64_t kReadSize = int64_t{kBlocksPerRead} * kBlockSize;

// JoinStream on an input of `size` bytes, -1 when it has none.
void JoinStreamOfSize(File& in, File& out, RunHost& host, int blocks_per_read, int64_t size) {
  const size_t want = static_cast<size_t>(std::clamp(blocks_per_read, 1, kBlocksPerRead)) *
                      static_cast<size_t>(kBlockSize);
  // Reads and writes overlap on a file of more than one read, and on a pipe, whose waiting read
  // a failed write can wake. On a terminal, a write that fails must end the run even while the
  // next read waits. A pipe has no size here, nor on Windows.
  const bool overlap = size > static_cast<int64_t>(want);
  const bool pipe = size <= 0 && in.IsPipe();
  Pipeline pipeline(in, out, want, overlap, pipe);
  Servicing servicing(host);
  int64_t written = 0;
  try {
    size_t got;
    do {
      servicing.BeforeRead();
      const unsigned char* const input = pipeline.NextInput(got);
      if (got == 0) break;
      Batch& batch = pipeline.NextBatch();
      const size_t full = got / kBlockSize;
      size_t n = 0;
      batch.first_block_at = -1;
      for (size_t b = 0; b < full; ++b) {
        if (b > 0) servicing.BeforeNextBlock();
        host.SetProgressPosition(host.ProgressPosition() + kBlockSize);
        const int count = JoinBlock(input + b * kBlockSize, batch.bytes.get() + n);
        if (b == 0) batch.first_block_at = host.ProgressPosition();
        n += static_cast<size_t>(count);
        batch.ends[b] = n;
      }
      // The per-block rhythm also serviced the window before the read that found the end.
      if (got < want && full > 0) servicing.BeforeNextBlock();
      const size_t rest = got - full * kBlockSize;
      std::memcpy(batch.bytes.get() + n, input + full * kBlockSize, rest);
      n += rest;
      pipeline.ReleaseInput();
      batch.size = n;
      batch.blocks = full;
      batch.written_before = written;
      pipeline.QueueWrite(got < want);
      written += static_cast<int64_t>(n);
    } while (got == want);
    pipeline.Drain();
  } catch (const IoError&) {
    const Batch* const failed = pipeline.failed_write();
    if (failed != nullptr && failed->first_block_at >= 0) {
      int64_t stored = 0;
      try {
        stored = out.Size() - failed->written_before;
      } catch (const IoError&) {
        // The first error is the one to report; the bar then stays at the write's first block.
      }
      host.SetProgressPosition(
          FailedBlockPosition(failed->first_block_at, failed->ends, failed->blocks, stored));
    }
    throw;
  }
}

// Gives back, when the run ends, the room set aside for an output that joined to less.
class Reservation {
 public:
  Reservation(File& out, int64_t bytes) : out_(out) { out_.Reserve(bytes); }
  ~Reservation() { out_.ReleaseReserve(); }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

 private:
  File& out_;
};

}  // namespace

void JoinStream(File& in, File& out, RunHost& host, int blocks_per_read) {
  int64_t size = -1;
  try {
    size = in.Size();
  } catch (const IoError&) {
  }
  JoinStreamOfSize(in, out, host, blocks_per_read, size);
}

void work(const std::string& s, RunHost& host, int blocks_per_read) {
  host.SetInitialDir(ExtractFilePath(s));
  const std::string output = OutputPath(s);
  File out = File::CreateOutput(output, s);
  host.OutputOpened(output, out.NamedByItsPath());
  File in = File::OpenInput(s);
  // The path check in CreateOutput can be raced; the open files cannot.
  if (in.SameFileAs(out)) throw IoError(kOutputIsInput);
  const int64_t size = in.SizeWhenOpened();
  host.SetProgressMax(size);
  host.SetProgressPosition(0);
  {
    // The output is never longer than the input. Setting its room aside up front spares the
    // file system finding room write by write; an output of one write gains nothing by it.
    std::optional<Reservation> reservation;
    if (size > kReadSize) reservation.emplace(out, size);
    // Threads that each read, join and write a whole read of their own keep its bytes in one
    // core's cache, where three threads handing them on would move them twice. They write at
    // places in the output, which a file whose room was set aside has; a window that asks to be
    // serviced every block keeps the run on one thread of reads.
    if (out.Reserved() && blocks_per_read == kBlocksPerRead && host.ServiceInterval().count() > 0 &&
        ChunkWorkers() > 1) {
      JoinInChunks(in, out, host, ChunkWorkers());
    } else {
      JoinStreamOfSize(in, out, host, blocks_per_read, size);
    }
  }
  in.Close();
  out.Close();
  host.SetProgressPosition(0);
}

}  // namespace unwrap
