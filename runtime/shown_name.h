// Names as they may be shown on a terminal or written to a log.
#pragma once

#include <string>
#include <string_view>

namespace unwrap {

// `name` with every byte that a terminal could take for a control escaped: newline as \n, tab as
// \t, other C0 controls and DEL as octal (\033), C1 controls (U+0080 to U+009F), the characters
// that print nothing but reorder or break a line (U+200B to U+200F, U+2028 to U+202E, U+2066 to
// U+2069, U+FEFF) and bytes that are no part of valid UTF-8 as the octal of each byte
// (\302\233), so that a message stays one line, in its order, and valid text. With `utf8` false (a
// single-byte code page) bytes from 0x80 up are characters and shown as they are. Backslashes stay
// as they are: they separate Windows paths.
std::string ShownName(std::string_view name, bool utf8);

// True when this host's names are UTF-8: always on POSIX, where the ANSI code page is on Windows.
bool HostNamesAreUtf8();
// ShownName in the encoding of this host's names.
std::string ShownName(std::string_view name);

// The columns that `shown` takes on a terminal, as ShownName leaves it: one per character,
// none for a combining mark, two for a wide East Asian character.
int DisplayWidth(std::string_view shown, bool utf8);

}  // namespace unwrap
