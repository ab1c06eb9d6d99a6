// Names between the system's wide forms, which hold every character, and the 8-bit code page
// that the programs' calls take. Where that code page is UTF-8 (the programs' manifest asks
// for it) every name passes; elsewhere a name it cannot hold is refused, never mapped to a
// look-alike ("résumé" to "resume", a full-width slash to "/"), which would be another file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/cmdline.h"

namespace unwrap {

// `wide` in the 8-bit code page when that holds every character exactly, else nullopt.
std::optional<std::string> ExactAnsi(std::wstring_view wide);
// ExactAnsi, or throws IoError(kInvalidFilename).
std::string AnsiNameOf(std::wstring_view wide);
// `wide` in the 8-bit code page for showing: what it cannot hold becomes its default character.
std::string ShownAnsi(std::wstring_view wide);
// A wide argument as the programs take it: its 8-bit name, or, when the code page cannot hold
// it, kInvalidFilename and the name for showing.
CommandLineArgument ArgumentOf(std::wstring_view wide);
// An 8-bit name in wide characters.
std::wstring WideOf(std::string_view ansi);

}  // namespace unwrap
