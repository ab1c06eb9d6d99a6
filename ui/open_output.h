// What the menu does with a run's output: opens it with the program that the desktop has for
// its type, or shows it selected in its folder in the file manager.
#pragma once

#include <string>

namespace unwrap {

// `path` as a full path from the root, taken against the current folder now, so that it names
// the same file after the current folder has changed.
std::string FullPath(const std::string& path);

// Opens the file `path` (a full path) with the program that the desktop gives its type:
// xdg-open on Linux, the shell's "open" on Windows. Throws when no such program can be started.
void OpenWithItsProgram(const std::string& path);

// Shows the file `path` (a full path) selected in its folder: through the file manager's
// org.freedesktop.FileManager1 on the session bus where one answers, else xdg-open on the
// folder, on Linux; Explorer's /select on Windows. Throws when nothing can be started.
void ShowInItsFolder(const std::string& path);

}  // namespace unwrap
