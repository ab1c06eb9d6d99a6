// The man pages as the tests read them.
#pragma once

#include <string>

namespace unwrap::test {

// The entries of the OPTIONS section of the man page `page` (scdoc's source): from its first
// line that starts with "*-" and is followed by an indented one, up to the next section.
inline std::string ManualOptionsOf(const std::string& page) {
  const size_t section = page.find("\n# OPTIONS\n");
  if (section == std::string::npos) return "";
  size_t first = page.find("\n*-", section);
  while (first != std::string::npos && page.find("\n\t", first + 1) != page.find('\n', first + 1))
    first = page.find("\n*-", first + 1);
  const size_t next = page.find("\n# ", section + 1);
  if (first == std::string::npos || first > next) return "";
  return page.substr(first + 1, next + 1 - (first + 1));
}

}  // namespace unwrap::test
