// The program's few choices that last from one start to the next, each a short text under a
// name: on Windows the values of HKEY_CURRENT_USER\Software\Unwrap, on Linux QSettings' file of
// "Unwrap" (~/.config/Unwrap/unwrap.conf).
#pragma once

#include <optional>
#include <string>

// The text stored under `name`; nullopt when there is none, or the value is not a text.
std::optional<std::string> ReadSetting(const std::string& name);
// Stores `value` under `name`. A choice that cannot be kept is no reason to stop the user, so a
// failure goes unreported: the next start takes the default.
void WriteSetting(const std::string& name, const std::string& value);
