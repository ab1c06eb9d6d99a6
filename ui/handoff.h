// Several starts, one window. Explorer starts a right-click command once for each of the files
// chosen together; with --one-window first, each start hands its files to the window of the
// first, which converts them in turn and closes a second after the last.
#pragma once

#include <optional>

#include "ui/start.h"

class TForm;
struct TWMCopyData;

namespace unwrap {

// Whether the window program of this host takes --one-window. Elsewhere the file managers pass
// every chosen file to one start, and the word is a file name like any other.
extern const bool kTakesOneWindow;

// Before the window opens. When `start` asks for one window and has files: true once a window
// that gathers has taken them, and the start has nothing left to do. Otherwise false, and the
// start holds the turn until Gather or its end, so that the starts that come meanwhile wait for
// its window instead of each opening one.
bool HandOff(const StartRequest& start);

// From now on later starts hand their files to `form`; gives up the turn.
void Gather(TForm& form);
// `form` takes no more.
void StopGathering(TForm& form);
// Gives up the turn of a start that opens no window.
void EndTurn();

// The start that `message` from a later start hands over, or nullopt when it is no such
// message.
std::optional<StartRequest> HandedOff(const TWMCopyData& message);

}  // namespace unwrap
