#pragma once

// Lookup tables: an ordered id/name table that ends with a fallback pair, and
// the two-page message table of the user-facing texts.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace GT {

// Ordered pairs followed by one fallback pair. Lookups are linear scans from
// the first entry over the real entries only; the first match wins, and a
// failed search answers with the fallback.
template <typename TFirst, typename TSecond>
class CPairTable {
public:
    typedef std::pair<TFirst, TSecond> Entry;

    // Copies count entries (none when count is not positive), then the fallback.
    CPairTable(Entry const* entries, std::int32_t count, Entry const& invalidEntry)
    {
        if (entries != nullptr && count > 0) {
            mEntries.assign(entries, entries + count);
        }
        mEntries.push_back(invalidEntry);
    }

    CPairTable(std::vector<Entry> const& entries, Entry const& invalidEntry)
    {
        mEntries.reserve(entries.size() + 1);
        mEntries.assign(entries.begin(), entries.end());
        mEntries.push_back(invalidEntry);
    }

    virtual ~CPairTable() {}

    // Replaces the entries and the fallback.
    virtual void Initialize(std::vector<Entry> const& entries, Entry const& invalidEntry)
    {
        std::vector<Entry> replacement;
        replacement.reserve(entries.size() + 1);
        replacement.assign(entries.begin(), entries.end());
        replacement.push_back(invalidEntry);
        mEntries.swap(replacement);
    }

    // The number of entries without the fallback.
    std::int32_t GetCount() const { return static_cast<std::int32_t>(mEntries.size() - 1); }

    // Index of the first entry with that first element; GetCount() (the
    // fallback's index) when there is none.
    std::int32_t ToIndexFirst(TFirst const& first) const
    {
        std::int32_t const count = GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
            if (mEntries[static_cast<std::size_t>(i)].first == first) {
                return i;
            }
        }
        return count;
    }

    // Index of the first entry with that second element; GetCount() when none.
    std::int32_t ToIndexSecond(TSecond const& second) const
    {
        std::int32_t const count = GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
            if (mEntries[static_cast<std::size_t>(i)].second == second) {
                return i;
            }
        }
        return count;
    }

    // The second element paired with first; the fallback's when there is none.
    TSecond const& ToSecond(TFirst const& first) const
    {
        return mEntries[static_cast<std::size_t>(ToIndexFirst(first))].second;
    }

    // The entry holding second; the fallback pair when there is none.
    Entry const& ToFirst(TSecond const& second) const
    {
        return mEntries[static_cast<std::size_t>(ToIndexSecond(second))];
    }

    // The entry at an index in [0, GetCount()]; the last one is the fallback.
    Entry const& GetEntry(std::int32_t index) const
    {
        if (index < 0 || index > GetCount()) {
            index = GetCount();
        }
        return mEntries[static_cast<std::size_t>(index)];
    }

protected:
    // Always ends with the fallback pair.
    std::vector<Entry> mEntries;
};

// The id/name table of the named enumerations and the sound model's lists.
// Every table of the system uses the fallback (-1, empty name).
class CStringTable : public CPairTable<int, std::string> {
public:
    CStringTable(Entry const* entries, int count, Entry const& invalidEntry);
    CStringTable(std::vector<Entry> const& entries, Entry const& invalidEntry);

    void Initialize(std::vector<Entry> const& entries, Entry const& invalidEntry) override;

    // The name of id; the fallback's (empty) name for an unknown id.
    std::string const& ToString(int id) const { return ToSecond(id); }
    // The id of name; the fallback's id (-1) for an unknown name.
    int ToId(std::string const& name) const { return ToFirst(name).first; }
};

// User-facing texts by integer code on two pages. The current page answers
// ToText; a code that page does not hold gives an empty text.
class CTextCodeTable {
public:
    enum EPage { PageEnglish = 0, PageJapanese = 1, PageCount = 2 };

    // Both pages empty, English current.
    CTextCodeTable() noexcept;

    // Empties both pages; the current page stays.
    void Initialize();
    // Sets the code's text on the page, replacing an earlier one. A page
    // outside the two is ignored, here and in every operation.
    void Add(EPage page, int code, std::string const& text);
    void Remove(EPage page, int code);
    void SetPage(EPage page);
    EPage GetPage() const { return mPage; }

    std::string const& ToText(int code) const { return ToText(mPage, code); }
    // The code's text on that page; a reference to one empty text otherwise.
    std::string const& ToText(EPage page, int code) const;

    // True when every code of the English page is present on the Japanese one.
    bool ArePagesEquivalent() const;

private:
    static bool IsPage(EPage page) { return page == PageEnglish || page == PageJapanese; }

    EPage mPage;
    std::map<int, std::string> mEntries[PageCount];
};

} // namespace GT
