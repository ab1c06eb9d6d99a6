#include "cli/progress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "cli/interrupt.h"
#include "runtime/files.h"
#include "runtime/shown_name.h"

namespace unwrap {
namespace {

// Smaller files convert faster than a bar could be read.
constexpr int64_t kMinSizeForBar = 16 << 20;
constexpr int kBarWidth = 40;
// The bar shrinks before the name gets fewer columns than this; below the least width it goes.
constexpr int kNameRoom = 20;
constexpr int kLeastBarWidth = 10;

// `shown` split into its characters: on UTF-8, a lead byte with its continuation bytes.
std::vector<std::string> Characters(const std::string& shown, bool utf8) {
  std::vector<std::string> chars;
  for (const char c : shown) {
    if (utf8 && !chars.empty() && (static_cast<unsigned char>(c) & 0xC0) == 0x80) {
      chars.back() += c;
    } else {
      chars.emplace_back(1, c);
    }
  }
  return chars;
}

// `shown` in at most `room` columns: whole, or its start and end around an ellipsis.
std::string Shortened(const std::string& shown, int room, bool utf8) {
  if (DisplayWidth(shown, utf8) <= room) return shown;
  const std::string ellipsis = utf8 ? "\u2026" : "...";
  const int budget = room - DisplayWidth(ellipsis, utf8);
  if (budget < 2) return "";
  const std::vector<std::string> chars = Characters(shown, utf8);
  std::string head, tail;
  int head_room = budget - budget / 2, tail_room = budget / 2;
  for (const std::string& c : chars) {
    const int w = DisplayWidth(c, utf8);
    if (w > head_room) break;
    head += c;
    head_room -= w;
  }
  for (auto c = chars.rbegin(); c != chars.rend(); ++c) {
    const int w = DisplayWidth(*c, utf8);
    if (w > tail_room) break;
    tail.insert(0, *c);
    tail_room -= w;
  }
  return head + ellipsis + tail;
}

// Standard error stays what it was for the whole call: asked once, not once per file.
bool StandardErrorIsTerminalOnce() {
  static const bool terminal = StandardErrorIsTerminal();
  return terminal;
}

// The terminal's width, else $COLUMNS, else 80.
int Columns() {
  if (const int width = TerminalWidth(); width > 0) return width;
  const char* columns = std::getenv("COLUMNS");
  const int n = columns != nullptr ? std::atoi(columns) : 0;
  return n > 0 ? n : 80;
}

}  // namespace

std::string BarLine(int percent, const std::string& shown, int columns, bool utf8) {
  const int usable = columns - 1;
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", std::clamp(percent, 0, 100));
  if (usable < 4) return "";
  // "[" bar "] " number " " name, or without the bar: number " " name.
  int bar = std::clamp(usable - 8 - kNameRoom, 0, kBarWidth);
  if (bar < kLeastBarWidth) bar = 0;
  std::string line;
  if (bar > 0) {
    const int filled = std::clamp(percent, 0, 100) * bar / 100;
    line += '[';
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(bar - filled), ' ');
    line += "] ";
  }
  line += number;
  const int room = usable - static_cast<int>(line.size()) - 1;
  const std::string name = room > 0 ? Shortened(shown, room, utf8) : "";
  if (!name.empty()) line += " " + name;
  return line;
}

TerminalProgress::TerminalProgress(const std::string& path, bool enabled)
    : name_(ShownName(path)), enabled_(enabled && StandardErrorIsTerminalOnce()) {
  // Until the run has opened its output and it is registered.
  HoldInterrupts();
  holding_ = true;
  // A terminal that says it is dumb cannot move back over its line.
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) enabled_ = false;
}

TerminalProgress::~TerminalProgress() {
  KeepOnInterrupt();
  if (holding_) ReleaseInterrupts();
  Clear();
}

void TerminalProgress::SetProgressMax(int64_t max) {
  max_ = max;
  if (max_ < kMinSizeForBar) enabled_ = false;
}

void TerminalProgress::SetProgressPosition(int64_t position) {
  position_ = position;
  if (!enabled_ || max_ <= 0) return;
  if (position == 0 && percent_ > 0) {  // the run has ended
    Clear();
    percent_ = -1;
    return;
  }
  const int percent = position <= 0 ? 0 : static_cast<int>(position * 100 / max_);
  if (percent == percent_) return;
  percent_ = percent;
  Draw(percent);
}

void TerminalProgress::OutputOpened(const std::string& path, bool named_by_its_path) {
  made_output_ = true;
  if (named_by_its_path) {
    output_ = path;
    RemoveOnInterrupt(path);
  } else {
    output_.clear();
    KeepOnInterrupt();
  }
  if (std::exchange(holding_, false)) ReleaseInterrupts();
}

void TerminalProgress::CloseOutput(File& out) {
  HoldInterrupts();
  try {
    out.Close();
  } catch (...) {
    ReleaseInterrupts();
    throw;
  }
  output_.clear();
  KeepOnInterrupt();
  ReleaseInterrupts();
}

void TerminalProgress::RemoveEmptyOutput() {
  if (output_.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(output_, ec)) && fs::file_size(output_, ec) == 0 &&
      !ec) {
    fs::remove(output_, ec);
  }
}

void TerminalProgress::Draw(int percent) {
  // Asked each time: the terminal may have been resized during the run.
  const std::string line = BarLine(percent, name_, Columns(), HostNamesAreUtf8());
  HoldInterrupts();
  NoteBarShown(true);
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  ReleaseInterrupts();
  drawn_ = true;
}

void TerminalProgress::Clear() {
  if (!drawn_) return;
  HoldInterrupts();
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  NoteBarShown(false);
  ReleaseInterrupts();
  drawn_ = false;
}

}  // namespace unwrap
