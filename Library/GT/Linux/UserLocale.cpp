/*
 * Reads the messages locale from the environment and derives its language.
 */
#include "GT/Linux/UserLocale.h"

#include <cstdlib>

namespace GT {

std::string GetMessagesLocaleName()
{
    for (char const* const name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        char const* const value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return std::string();
}

std::string GetMessagesLanguage()
{
    std::string const locale = GetMessagesLocaleName();
    // With no separator, npos makes substr keep the whole name, such as "C".
    return locale.substr(0, locale.find_first_of("_.@"));
}

} // namespace GT
