#include "conversion/in_order.h"

#include <algorithm>
#include <memory>

#include "conversion/encoding.h"
#include "conversion/join.h"
#include "conversion/pipeline.h"
#include "conversion/servicing.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace unwrap {

// The first input holds the bytes that tell the encoding: a read of a pipe ends no sooner than
// a block in.
static_assert(kEncodingWindow <= kBlockSize);

void JoinInOrder(File& in, File& out, RunHost& host, const JoinKind& kind, int64_t size,
                 size_t want, bool overlap) {
  Pipeline pipeline(in, out, size, want, kBlockSize, overlap, overlap && in.IsPipe());
  Servicing servicing(host);
  int64_t written = 0;
  int64_t fed = 0;  // the input's bytes fed to the join
  std::unique_ptr<TextJoin> join;
  std::unique_ptr<JoinPass> pass;
  try {
    bool last;
    do {
      servicing.BeforeRead();
      size_t got;
      const unsigned char* const input = pipeline.NextInput(got, last);
      if (got == 0 && !(pass && pass->Holding())) break;
      if (!join) {
        join = kind.For(EncodingOf(input, got));
        pass = join->Start(true);
      }
      Batch& batch = pipeline.NextBatch();
      unsigned char* const joined = batch.bytes.get();
      size_t n = 0;
      size_t blocks = 0;
      batch.first_block_at = -1;
      for (size_t at = 0; at < got;) {
        const int64_t block_end = (fed / kBlockSize + 1) * kBlockSize;
        const size_t take = std::min(got - at, static_cast<size_t>(block_end - fed));
        const bool whole = fed + static_cast<int64_t>(take) == block_end;
        if (whole) {
          if (blocks > 0) servicing.BeforeNextBlock();
          host.SetProgressPosition(host.ProgressPosition() + kBlockSize);
        }
        n += pass->Feed(input + at, take, joined + n);
        at += take;
        fed += static_cast<int64_t>(take);
        if (whole) {
          if (blocks == 0) batch.first_block_at = host.ProgressPosition();
          batch.ends[blocks++] = n;
        }
      }
      // The per-block rhythm also serviced the window before the read that found the end.
      if (last && blocks > 0) servicing.BeforeNextBlock();
      if (last) n += pass->Finish(joined + n);
      pipeline.ReleaseInput();
      batch.size = n;
      batch.blocks = blocks;
      batch.written_before = written;
      pipeline.QueueWrite(last);
      written += static_cast<int64_t>(n);
    } while (!last);
    pipeline.Drain();
  } catch (const IoError&) {
    const Batch* const failed = pipeline.failed_write();
    if (failed != nullptr && failed->first_block_at >= 0)
      host.SetProgressPosition(BarAfterFailedWrite(out, *failed));
    throw;
  }
}

}  // namespace unwrap
