/*
 * Splits a path at one position, so the folder and name parts always concatenate back to it.
 */
#include "runtime/paths.h"

namespace unwrap {
namespace {

std::string::size_type NamePosition(const std::string& path) {
  const auto last = path.find_last_of("\\:/");
  // Without a separator the name starts at 0: "a.txt" becomes "_a.txt".
  return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NamePosition(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(NamePosition(path)); }

// An empty name still gets its underscore: "dir/" gives "dir/_".
std::string OutputPath(const std::string& input) {
  return ExtractFilePath(input) + "_" + ExtractFileName(input);
}

}  // namespace unwrap
