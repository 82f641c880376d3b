#pragma once

// The application's string lists: short texts by list id and 1-based item
// index. Lists 200 (the message box's heading and the progress window's
// default title), 1000 (the help item's text and the help document's file
// name) and 1001 (the page selector: item 1 "English" selects the English
// texts) are compiled in. Item 1 of list 1001 follows the user's messages
// locale (LC_ALL, LC_MESSAGES, LANG): "Japanese" for a Japanese one, else
// "English"; the defaults are made at the first call and again by
// ResetToDefaults and Reload. A text file "StringLists.txt" among the
// program's resources (GT::GetResourcePath) may override single items, one
// per line:
//
//     <list id> <item index> <text up to the line end>
//
// Blank lines and lines starting with '#' are skipped; malformed lines are
// ignored. A missing or unreadable file changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

namespace UL {

// The item's text, empty when the list or the item does not exist. The
// override file is read at the first call.
std::string GetIndString(std::int16_t listId, std::int16_t index);

// Names of the compiled-in lists.
constexpr std::int16_t kStringListAlert = 200;
constexpr std::int16_t kStringListHelp = 1000;
constexpr std::int16_t kStringListLanguage = 1001;

// The text cut to at most maxBytes bytes (a window title or a text line
// holds at most 255), never inside a UTF-8 character.
std::string LimitText(std::string const& text, std::size_t maxBytes);

// The override file's name beside the program.
char const* StringListFileName();

class CStringLists {
public:
    // Back to the compiled-in texts, then the items of the file at the path
    // (nothing when it cannot be read). Returns whether the file was read.
    // Tests use it; the program reads its own file lazily.
    static bool Reload(std::string const& path);
    // Back to the compiled-in texts only.
    static void ResetToDefaults();
};

} // namespace UL
