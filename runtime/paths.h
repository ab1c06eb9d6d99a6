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

}  // namespace unwrap
