// A comparison of two byte strings that says where they part, not only that they do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace unwrap::test {

// Success when `actual` holds exactly the bytes of `expected`; otherwise both sizes and the
// first offset at which they differ.
inline testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected, the first difference at offset " << (parted.first - actual.begin());
}

}  // namespace unwrap::test
