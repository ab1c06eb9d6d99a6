// A run laid down by its caller, in a process of its own, for tests that must meet it with
// something preloaded: plan_run STRATEGY MODE BLOCKS THREADS FILE converts FILE beside it as
// JoinFile does on that plan. STRATEGY is a StrategyName, MODE 0, 1 or 2 (the Mode's order).
// Exits 0, or prints the IoError's code and exits 1; 2 for arguments it cannot read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conversion/run.h"
#include "runtime/errors.h"

int main(int argc, char** argv) {
  using unwrap::Mode;
  using unwrap::Strategy;
  if (argc != 6) return 2;
  const Strategy* strategy = nullptr;
  for (const Strategy& s : unwrap::kStrategies) {
    if (std::strcmp(unwrap::StrategyName(s), argv[1]) == 0) strategy = &s;
  }
  const int mode = std::atoi(argv[2]);
  if (strategy == nullptr || mode < 0 || mode > 2) return 2;
  unwrap::NullHost host;
  try {
    unwrap::JoinFile(argv[5], host, static_cast<Mode>(mode),
                     {*strategy, std::atoi(argv[3]), std::atoi(argv[4])});
  } catch (const unwrap::IoError& e) {
    std::printf("%d\n", e.code());
    return 1;
  }
  return 0;
}
