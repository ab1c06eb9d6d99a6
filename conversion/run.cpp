#include "conversion/run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "conversion/chunks.h"
#include "conversion/encoding.h"
#include "conversion/in_order.h"
#include "conversion/join.h"
#include "conversion/text_join.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/in_place.h"
#include "runtime/paths.h"
#include "runtime/processors.h"

namespace unwrap {
namespace {

// Joins `in` into `out` on `plan`, whose numbers are all given, the first `size` bytes of `in`
// (-1: all that come).
void JoinOnPlan(File& in, File& out, RunHost& host, const JoinKind& join, const RunPlan& plan,
                int64_t size) {
  const size_t bytes = static_cast<size_t>(plan.blocks_per_read) * kBlockSize;
  switch (plan.strategy) {
    case Strategy::kOneThread: return JoinInOrder(in, out, host, join, size, bytes, false, 1);
    case Strategy::kReaderAndWriter:
      return JoinInOrder(in, out, host, join, size, bytes, true, plan.threads);
    case Strategy::kThreadsAtOffsets: {
      // The threads read their pieces side by side, so the encoding and the profile are
      // looked up first.
      std::vector<unsigned char> first(join.Profiles() ? kProfileBytes : kEncodingWindow);
      const size_t want =
          size >= 0 ? std::min(first.size(), static_cast<size_t>(size)) : first.size();
      const size_t got = in.ReadAt(first.data(), want, 0);
      const Encoding encoding = EncodingOf(first.data(), got);
      const TextProfile profile = join.Profiles()
                                      ? ProfileOf(first.data(), got, encoding, join.LearnsWords())
                                      : TextProfile{};
      return JoinInPieces(in, out, host, *join.For(encoding, profile), size, bytes, plan.threads);
    }
  }
}

// The bytes of `in` that a run reads: a file on a disk as it stood at the start, from its
// position (`from_start`: its start) to its end then; -1 for all that come (a pipe, a device, a
// file that says it is empty, as those of /proc do).
int64_t StreamSize(File& in, bool from_start) {
  if (!in.IsRegularFile()) return -1;
  try {
    const int64_t size = in.SizeWhenOpened();
    if (size > 0) return from_start ? size : std::max<int64_t>(0, size - in.Position());
  } catch (const IoError&) {
    // A size or place that cannot be known: the run reads until the end comes.
  }
  return -1;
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

// A run from the files' start: `plan` says how, or, when empty, ChooseStrategy; what it leaves
// to the choice, the choice takes.
void RunFiles(const std::string& s, const OutputChoice& choice, RunHost& host, Mode mode,
              std::optional<RunPlan> plan) {
  host.SetInitialDir(ExtractFilePath(s));
  // Declared first, so that a run that fails removes its temporary once it is closed.
  std::optional<InPlace> in_place;
  if (choice.in_place) in_place.emplace(s);
  const std::string output = in_place              ? std::string()
                             : choice.path.empty() ? OutputPath(s)
                                                   : choice.path;
  File out = in_place
                 ? in_place->CreateTemporary()
                 : File::CreateOutput(
                       output, s, choice.keep ? File::Existing::kKept : File::Existing::kReplaced);
  host.OutputOpened(in_place ? in_place->temporary() : output, out.NamedByItsPath());
  File in = File::OpenInput(in_place ? in_place->target() : s);
  if (in_place) in_place->CheckInput(in);
  // The path check in CreateOutput can be raced; the open files cannot.
  if (in.SameFileAs(out)) throw IoError(kOutputIsInput);
  const int64_t size = in.SizeWhenOpened();
  host.SetProgressMax(size);
  host.SetProgressPosition(0);
  // The mode enters the run here, once: as its join.
  const JoinKind join(mode);
  RunFacts facts = FactsOf(in, out, host, true);
  facts.join = join.Cost();
  const RunPlan chosen = plan ? Completed(*plan, facts) : ChooseStrategy(facts);
  {
    // The output is never longer than the input. Setting its room aside up front spares the
    // file system finding room write by write; an output of one write gains nothing by it.
    std::optional<Reservation> reservation;
    if (size > static_cast<int64_t>(kReadSize)) reservation.emplace(out, size);
    // The input as it stood at the start: bytes appended meanwhile are not this run's.
    JoinOnPlan(in, out, host, join, chosen, StreamSize(in, true));
  }
  in.Close();
  if (in_place) in_place->Commit(out, choice.keep_date);
  host.CloseOutput(out);
  host.SetProgressPosition(0);
}

}  // namespace

void RunHost::CloseOutput(File& out) { out.Close(); }

RunFacts FactsOf(File& in, File& out, const RunHost& host, bool at_offsets) {
  RunFacts facts;
  if (in.IsRegularFile()) {
    try {
      facts.input_size = in.SizeWhenOpened();
    } catch (const IoError&) {
      // A size that cannot be known is no size: the run reads until the end comes.
    }
  }
  facts.input_is_pipe = in.IsPipe();
  facts.at_offsets = at_offsets && in.IsRegularFile() && out.IsRegularFile();
  facts.serviced_every_block = host.ServiceInterval().count() <= 0;
  facts.processors = UsableProcessors();
  return facts;
}

void JoinStream(File& in, File& out, RunHost& host, Mode mode) {
  const JoinKind join(mode);
  RunFacts facts = FactsOf(in, out, host, false);
  facts.join = join.Cost();
  JoinOnPlan(in, out, host, join, ChooseStrategy(facts), StreamSize(in, false));
}

void JoinStream(File& in, File& out, RunHost& host, Mode mode, const RunPlan& plan) {
  const JoinKind join(mode);
  RunFacts facts = FactsOf(in, out, host, false);
  facts.join = join.Cost();
  JoinOnPlan(in, out, host, join, Completed(plan, facts),
             StreamSize(in, plan.strategy == Strategy::kThreadsAtOffsets));
}

void JoinFile(const std::string& s, RunHost& host, Mode mode) { RunFiles(s, {}, host, mode, {}); }

void JoinFile(const std::string& s, const OutputChoice& output, RunHost& host, Mode mode) {
  RunFiles(s, output, host, mode, {});
}

void JoinFile(const std::string& s, RunHost& host, Mode mode, const RunPlan& plan) {
  RunFiles(s, {}, host, mode, plan);
}

}  // namespace unwrap
