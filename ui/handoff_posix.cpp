/*
 * Hands no start over and gathers none, so every start keeps its own files.
 */
#include "ui/handoff.h"

namespace unwrap {

const bool kTakesOneWindow = false;

bool HandOff(const StartRequest&) { return false; }
void Gather(TForm&) {}
void StopGathering(TForm&) {}
void EndTurn() {}
std::optional<StartRequest> HandedOff(const TWMCopyData&) { return std::nullopt; }

}  // namespace unwrap
