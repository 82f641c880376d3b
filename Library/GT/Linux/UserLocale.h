#pragma once

// The user's messages locale as the C library would choose it: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty.

#include <string>

namespace GT {

// The locale name ("ja_JP.UTF-8", "C", ...), empty when none is set.
std::string GetMessagesLocaleName();
// Its language, the part before any territory, codeset or modifier
// ("ja_JP.UTF-8" gives "ja"); empty when no locale is set.
std::string GetMessagesLanguage();

} // namespace GT
