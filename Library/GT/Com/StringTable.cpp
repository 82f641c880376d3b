/*
 * Builds the id/name table on CPairTable, and keeps the two-page message table as one std::map per
 * page, with mPage choosing the page that the one-argument ToText reads.
 */
#include "GT/Com/StringTable.h"

namespace GT {

CStringTable::CStringTable(Entry const* entries, int count, Entry const& invalidEntry)
    : CPairTable<int, std::string>(entries, count, invalidEntry)
{
}

CStringTable::CStringTable(std::vector<Entry> const& entries, Entry const& invalidEntry)
    : CPairTable<int, std::string>(entries, invalidEntry)
{
}

void CStringTable::Initialize(std::vector<Entry> const& entries, Entry const& invalidEntry)
{
    // Replacement goes through the base, which builds the new list aside and swaps it in, so the
    // fallback stays last.
    CPairTable<int, std::string>::Initialize(entries, invalidEntry);
}

CTextCodeTable::CTextCodeTable() noexcept : mPage(PageEnglish)
{
}

void CTextCodeTable::Initialize()
{
    mEntries[PageEnglish].clear();
    mEntries[PageJapanese].clear();
}

void CTextCodeTable::Add(EPage page, int code, std::string const& text)
{
    if (IsPage(page)) {
        mEntries[page][code] = text;
    }
}

void CTextCodeTable::Remove(EPage page, int code)
{
    if (IsPage(page)) {
        mEntries[page].erase(code);
    }
}

void CTextCodeTable::SetPage(EPage page)
{
    if (IsPage(page)) {
        mPage = page;
    }
}

std::string const& CTextCodeTable::ToText(EPage page, int code) const
{
    // A function-level static gives every miss a reference that outlives the call, so callers may
    // keep it.
    static std::string const sEmpty;
    if (!IsPage(page)) {
        return sEmpty;
    }
    std::map<int, std::string>::const_iterator const found = mEntries[page].find(code);
    return found != mEntries[page].end() ? found->second : sEmpty;
}

bool CTextCodeTable::ArePagesEquivalent() const
{
    // Checks one direction only: codes that exist on the Japanese page alone do not make the pages
    // differ.
    for (std::map<int, std::string>::const_iterator i = mEntries[PageEnglish].begin();
         i != mEntries[PageEnglish].end(); ++i) {
        if (mEntries[PageJapanese].find(i->first) == mEntries[PageJapanese].end()) {
            return false;
        }
    }
    return true;
}

} // namespace GT
