// The window's texts as a Russian user reads them.
#pragma once

#include <string>
#include <utility>

#include "ui/texts.h"

namespace unwrap::test {

// Each text's identifier with the Russian expected for it. %1 and %2 are places filled in later
// and must stay in a translation: in kFailedText the file comes first, then the error.
inline const std::pair<TText, std::string> kRussianTexts[] = {
    {kProgressBar1Name, "Ход преобразования"},
    {kJoinEveryLineText, "Склеивать все строки"},
    {kKeepParagraphsText, "Сохранять абзацы"},
    {kJoinSplitWordsText, "Сохранять абзацы, склеивать перенесённые слова"},
    {kUnwrapClipboardText, "Склеить текст в буфере обмена"},
    {kTextFilesText, "Текстовые файлы (*.txt)"},
    {kAllFilesText, "Все файлы (*.*)"},
    {kWroteText, "Записан файл %1"},
    {kFailedText, "Ошибка в файле %1: %2"},
    {kOpenOutputText, "Открыть результат"},
    {kShowOutputText, "Показать в папке"},
};

}  // namespace unwrap::test
