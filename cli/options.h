// unwrap-cli's options: the one table that its parser, its help and its man page's OPTIONS
// come from.
#pragma once

#include <span>
#include <string>

#include "runtime/options.h"

namespace unwrap {

// What unwrap-cli's options set.
enum CliOption : int {
  kOutputFile,
  kNoClobber,
  kInPlace,
  kKeepDate,
  kParagraphs,
  kDehyphenate,
  kQuiet,
  kHelp,
  kVersion
};

std::span<const Option> CliOptions();
// The help's lines for them, "--" last.
std::string CliOptionsHelp();
// Their entries in the man page's OPTIONS.
std::string CliManualOptions();

}  // namespace unwrap
