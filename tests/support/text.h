// Sample input for runs.
#pragma once

#include <iterator>
#include <string>

namespace unwrap::test {

// Hard-wrapped prose with every kind of line end, `size` bytes of it.
inline std::string Prose(size_t size) {
  const std::string lines[] = {"A line that runs on\r\n",
                               "and ends here.\r\n",
                               "Quoted.\"\r\n",
                               "LF alone\n",
                               "Really?\r\n",
                               "\r\n",
                               "lone CR\r",
                               "Yes!\r\n"};
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += lines[i % std::size(lines)];
  text.resize(size);
  return text;
}

}  // namespace unwrap::test
