// The program's own texts in the user's interface language.
#pragma once

#include <string>

// Text `id` of the program's string table in the user's interface language: Russian where that
// is the user's language, else English; `english` where the program carries no such table. On
// Windows the tables are the program's string resources, the language the one that
// GetUserDefaultUILanguage names; on Qt they are its translations, which Initialize loads for
// the system's interface languages, and `english` is the text they are looked up by.
std::string LoadStr(unsigned id, const char* english);
