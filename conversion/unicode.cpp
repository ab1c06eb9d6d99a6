/*
 * Looks characters up by binary search in tables of inclusive code point ranges. Each table must
 * be sorted and free of overlaps, or the search can miss entries. Cheap comparisons settle low
 * characters before a search.
 */
#include "conversion/unicode.h"

#include <algorithm>
#include <iterator>

namespace unwrap {
namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};

#include "conversion/unicode_tables.inc"

inline constexpr CodeRange kCjk[] = {
    {0x2E80, 0x2FDF}, {0x3000, 0x30FF}, {0x3100, 0x312F}, {0x31A0, 0x31BF},
    {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F}, {0xFF01, 0xFF9F}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFF},
};

inline constexpr CodeRange kWide[] = {
    {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

template <size_t kN>
bool InRanges(const CodeRange (&ranges)[kN], char32_t c) {
  const CodeRange* const end = ranges + kN;
  // Finds the first range that starts after c, so only the one before it can hold c: 0x3130 in
  // kCjk stops at 0x31A0, and the range before ends at 0x312F, so the answer is false.
  const CodeRange* const at =
      std::upper_bound(ranges, end, c, [](char32_t v, const CodeRange& r) { return v < r.first; });
  return at != ranges && c <= std::prev(at)->last;
}

}  // namespace

bool IsLetter(char32_t c) {
  // Most letters that end a line are ASCII.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return InRanges(kLetters, c);
}

bool IsLowercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return InRanges(kLowercase, c);
}

// This bound, like the one in IsWide, equals the start of its table's first range and must drop
// with it.
bool IsCjk(char32_t c) { return c >= 0x2E80 && InRanges(kCjk, c); }

bool IsWide(char32_t c) { return c >= 0x1100 && InRanges(kWide, c); }

}  // namespace unwrap
