#include "runtime/shown_name.h"

#include <cstdint>

namespace unwrap {
namespace {

void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The length of the valid UTF-8 sequence at `s[i]` and its code point, or 0 when it is none
// (an overlong form, a surrogate, past U+10FFFF, cut short).
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t& code) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n;
  uint32_t min;
  if (b < 0x80) {
    code = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2, min = 0x80, code = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, min = 0x800, code = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, min = 0x10000, code = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

bool IsWide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsCombining(uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// Characters that print nothing and yet change the line: C1 controls; zero-width spaces and
// joiners and the marks of direction (U+200B to U+200F); the line and paragraph separators;
// the embeddings, overrides and isolates that reorder text; the byte-order mark.
bool IsInvisibleControl(uint32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

std::string ShownName(std::string_view name, bool utf8) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      AppendOctal(out, b);
    } else if (b >= 0x80 && utf8) {
      uint32_t code;
      const size_t n = Utf8Sequence(name, i, code);
      if (n == 0 || IsInvisibleControl(code)) {
        // Such a character is escaped whole; a stray byte on its own.
        for (size_t k = 0; k < (n == 0 ? 1 : n); ++k) {
          AppendOctal(out, static_cast<unsigned char>(name[i + k]));
        }
        i += n == 0 ? 1 : n;
        continue;
      }
      out.append(name.substr(i, n));
      i += n;
      continue;
    } else {
      out += static_cast<char>(b);
    }
    ++i;
  }
  return out;
}

std::string ShownName(std::string_view name) { return ShownName(name, HostNamesAreUtf8()); }

int DisplayWidth(std::string_view shown, bool utf8) {
  if (!utf8) return static_cast<int>(shown.size());
  int width = 0;
  for (size_t i = 0; i < shown.size();) {
    uint32_t code;
    const size_t n = Utf8Sequence(shown, i, code);
    if (n == 0) {
      ++width;
      ++i;
      continue;
    }
    width += IsCombining(code) ? 0 : IsWide(code) ? 2 : 1;
    i += n;
  }
  return width;
}

}  // namespace unwrap
