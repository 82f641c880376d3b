/*
 * Keeps one process-wide text table keyed by list id and item index, behind one mutex. The table
 * starts with compiled-in defaults, which the override file overlays item by item. GetIndString
 * reads the resource file once, on its first call. Reload and ResetToDefaults replace the table
 * and mark it loaded, so a later GetIndString does not read the resource file.
 */
#include "UL/Com/StringList.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "GT/Linux/ResourceFolder.h"
#include "GT/Linux/UserLocale.h"

namespace UL {

namespace {

// Keys are plain ints so the file's numbers can be range-checked before they stand for 16-bit ids.
typedef std::map<std::pair<int, int>, std::string> CItems;

// The language of the texts, as a localised resource would give it: the
// Japanese texts for a Japanese messages locale, the English ones otherwise.
std::string DefaultLanguage()
{
    return GT::GetMessagesLanguage() == "ja" ? "Japanese" : "English";
}

CItems Defaults()
{
    return CItems{
        {{kStringListAlert, 1}, "QX Card Utility"},
        {{kStringListHelp, 1}, "QX Card Utility Help"},
        {{kStringListHelp, 2}, "Help.html"},
        {{kStringListLanguage, 1}, DefaultLanguage()},
    };
}

struct CState {
    // Defaults, and with them the locale lookup, run when State is first called.
    CItems items = Defaults();
    bool loaded = false;
};

CState& State()
{
    static CState sState;
    return sState;
}

std::mutex& Lock()
{
    static std::mutex sLock;
    return sLock;
}

// Merges the file into items; a later line for the same key wins. A line holding only the two
// numbers sets that item to an empty text.
bool ReadFile(std::string const& path, CItems& items)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        int list = 0;
        int index = 0;
        if (!(fields >> list >> index))
            continue;
        // Both numbers must fit the 16-bit ids that GetIndString looks up; index 0 and below are
        // never stored.
        if (list < -32768 || list > 32767 || index < 1 || index > 32767)
            continue;
        std::string text;
        // Only one separator is skipped, so "200 1  Title" stores " Title" with its leading space.
        if (fields.peek() == ' ' || fields.peek() == '\t')
            fields.get();
        std::getline(fields, text);
        items[std::make_pair(list, index)] = text;
    }
    // Reaching the end of the file is normal; only a read error counts as failure.
    return !in.bad();
}

} // namespace

// For "a" followed by the two-byte "é" and maxBytes 2, byte 2 is a continuation byte, so the
// result is "a".
std::string LimitText(std::string const& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Back off to the first byte of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

char const* StringListFileName()
{
    return "StringLists.txt";
}

std::string GetIndString(std::int16_t listId, std::int16_t index)
{
    std::lock_guard<std::mutex> guard(Lock());
    CState& state = State();
    // The flag is set before reading, so a missing file is not looked for again. Reading into a
    // copy keeps a partly read, failed file out of the table.
    if (!state.loaded) {
        state.loaded = true;
        CItems items = state.items;
        if (ReadFile(GT::GetResourcePath(StringListFileName()), items))
            state.items.swap(items);
    }
    auto const found = state.items.find(std::make_pair(static_cast<int>(listId), static_cast<int>(index)));
    return found == state.items.end() ? std::string() : found->second;
}

bool CStringLists::Reload(std::string const& path)
{
    std::lock_guard<std::mutex> guard(Lock());
    CState& state = State();
    // Starting from the defaults drops earlier overrides; a failed read starts over from them to
    // discard lines read before the error.
    CItems items = Defaults();
    bool const read = ReadFile(path, items);
    if (!read)
        items = Defaults();
    state.items.swap(items);
    state.loaded = true;
    return read;
}

void CStringLists::ResetToDefaults()
{
    std::lock_guard<std::mutex> guard(Lock());
    State().items = Defaults();
    State().loaded = true;
}

} // namespace UL
