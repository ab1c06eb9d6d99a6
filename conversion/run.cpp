#include "conversion/run.h"

#include "conversion/join.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/paths.h"

namespace unwrap {

void JoinStream(File& in, File& out, RunHost& host) {
  unsigned char in_block[kBufferSize];
  unsigned char out_block[kBufferSize];
  size_t got;
  do {
    host.ProcessMessages();
    got = in.Read(in_block, kBlockSize);
    if (got == kBlockSize) {
      host.SetProgressPosition(host.ProgressPosition() + static_cast<int64_t>(got));
      const int n = JoinBlock(in_block, out_block);
      out.Write(out_block, static_cast<size_t>(n));
    }
  } while (got == kBlockSize);
  if (got > 0) out.Write(in_block, got);
}

void work(const std::string& s, RunHost& host) {
  host.SetInitialDir(ExtractFilePath(s));
  File out = File::CreateOutput(OutputPath(s), s);
  File in = File::OpenInput(s);
  // The path check in CreateOutput can be raced; the open files cannot.
  if (in.SameFileAs(out)) throw IoError(kOutputIsInput);
  host.SetProgressMax(in.Size());
  host.SetProgressPosition(0);
  JoinStream(in, out, host);
  in.Close();
  out.Close();
  host.SetProgressPosition(0);
}

}  // namespace unwrap
