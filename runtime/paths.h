// Paths are 8-bit strings, passed through as the host delivers them.
#pragma once

#include <string>

namespace unwrap {

// Everything up to and including the last "\", ":" or "/"; empty when there is none.
std::string ExtractFilePath(const std::string& path);
// Everything after the last "\", ":" or "/".
std::string ExtractFileName(const std::string& path);
// The joined copy's path: the folder part, "_", the name part.
std::string OutputPath(const std::string& input);

// True when `path` names something that exists and is not a folder; false when nothing is
// there or it is a folder. Any other failure to look (a path too long, a folder that may not
// be entered, a loop of links) throws the IoError that a run would meet.
bool FileExists(const std::string& path);

}  // namespace unwrap
