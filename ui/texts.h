// The window's texts that a user reads, each with its number in the program's string table
// (ui/texts.rc, English and Russian) and its English, by which the Qt translations
// (ui/unwrap_ru.ts) find it.
#pragma once

struct TText {
  unsigned id;
  const char* english;
};

inline constexpr TText kProgressBar1Name = {1, "Conversion progress"};
inline constexpr TText kJoinEveryLineText = {2, "Join every line"};
inline constexpr TText kKeepParagraphsText = {3, "Keep paragraphs"};
inline constexpr TText kJoinSplitWordsText = {4, "Keep paragraphs, join split words"};
inline constexpr TText kUnwrapClipboardText = {5, "Unwrap clipboard text"};
inline constexpr TText kTextFilesText = {6, "Text files (*.txt)"};
inline constexpr TText kAllFilesText = {7, "All files (*.*)"};
// The status line after a run: the output's name; the file's name and the error.
inline constexpr TText kWroteText = {20, "Wrote %1"};
inline constexpr TText kFailedText = {21, "Failed on %1: %2"};
// The menu's items for the last run's output.
inline constexpr TText kOpenOutputText = {30, "Open the output"};
inline constexpr TText kShowOutputText = {31, "Show it in its folder"};
