/*
 * Exercises CStringTable, a table of id and name pairs with a fallback entry, and CTextCodeTable,
 * which keeps texts by code on an English and a Japanese page. The pair-table tests check lookups
 * in both directions, that the earlier of two matching entries wins, and that a miss answers the
 * fallback or an index equal to the count. They also check that Initialize through the CPairTable
 * base replaces entries and fallback together. The text-table test drives one object through
 * adding, replacing, removing, switching pages and reinitializing, so each assertion depends on
 * the calls made before it.
 */
#include "GT/Com/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef GT::CStringTable::Entry Entry;
// Shared fallback with id -1 and an empty name, so every missed ToString below answers "" and
// every missed ToId answers -1.
Entry const kFallback(-1, "");

TEST(StringTableTest, LooksUpBothWays)
{
    Entry const entries[] = {Entry(0, "NONE"), Entry(8, "X")};
    GT::CStringTable const table(entries, 2, kFallback);
    EXPECT_EQ(2, table.GetCount());
    EXPECT_EQ("X", table.ToString(8));
    EXPECT_EQ("NONE", table.ToString(0));
    // 5 lies between the stored ids 0 and 8, and -1 is the fallback's own id; both miss and answer
    // the fallback's empty name.
    EXPECT_EQ("", table.ToString(5));
    EXPECT_EQ("", table.ToString(-1));
    EXPECT_EQ(8, table.ToId("X"));
    EXPECT_EQ(-1, table.ToId("Y"));
    // The fallback is never matched by a search, not even by its own name.
    EXPECT_EQ(2, table.ToIndexFirst(-1));
    // A miss answers the index one past the last entry, here 2, the same value GetCount gives.
    EXPECT_EQ(2, table.ToIndexSecond(""));
    EXPECT_EQ(-1, table.ToId(""));
    // ToFirst answers the whole fallback entry on a miss, not just one of its halves.
    EXPECT_EQ(kFallback, table.ToFirst("nope"));
    // Exact byte comparison.
    EXPECT_EQ(-1, table.ToId("x"));
    EXPECT_EQ(-1, table.ToId("X "));
}

TEST(StringTableTest, EmptyTableAnswersWithTheFallback)
{
    GT::CStringTable const fromVector(std::vector<Entry>(), kFallback);
    GT::CStringTable const fromArray(nullptr, 0, kFallback);
    // A null array with a negative count is expected to act like a count of 0.
    GT::CStringTable const negativeCount(nullptr, -3, kFallback);
    for (GT::CStringTable const* table : {&fromVector, &fromArray, &negativeCount}) {
        EXPECT_EQ(0, table->GetCount());
        EXPECT_EQ("", table->ToString(0));
        EXPECT_EQ(-1, table->ToId("anything"));
        // With no entries, the not-found index is the count, 0.
        EXPECT_EQ(0, table->ToIndexFirst(-1));
    }
}

TEST(StringTableTest, FirstMatchWinsAndInitializeReplaces)
{
    // Id 1 and name "A" each appear twice, so 1 must map to "A" rather than "C", and "A" to 1
    // rather than 3, while GetCount still counts all four.
    GT::CStringTable table({Entry(1, "A"), Entry(2, "B"), Entry(1, "C"), Entry(3, "A")}, kFallback);
    EXPECT_EQ("A", table.ToString(1));
    EXPECT_EQ(1, table.ToId("A"));
    EXPECT_EQ(4, table.GetCount());

    // Calling through the base reference shows that the base Initialize replaces both the entries
    // and the fallback: the old 1/"A" is gone and misses now answer -2/"?".
    GT::CPairTable<int, std::string>& base = table;
    base.Initialize({Entry(7, "Q")}, Entry(-2, "?"));
    EXPECT_EQ(1, table.GetCount());
    EXPECT_EQ("Q", table.ToString(7));
    EXPECT_EQ("?", table.ToString(1));
    EXPECT_EQ(-2, table.ToId("A"));
}

TEST(TextCodeTableTest, TwoPages)
{
    GT::CTextCodeTable table;
    EXPECT_EQ(GT::CTextCodeTable::PageEnglish, table.GetPage());
    EXPECT_TRUE(table.ArePagesEquivalent());

    table.Add(GT::CTextCodeTable::PageEnglish, 3, "The import failed.");
    table.Add(GT::CTextCodeTable::PageJapanese, 3, "JA 3");
    table.Add(GT::CTextCodeTable::PageEnglish, 19, "only English");
    EXPECT_EQ("The import failed.", table.ToText(3));
    EXPECT_EQ("only English", table.ToText(19));
    EXPECT_EQ("", table.ToText(4));
    // Code 19 has English text only, so the pages stop being equivalent.
    EXPECT_FALSE(table.ArePagesEquivalent());

    table.SetPage(GT::CTextCodeTable::PageJapanese);
    EXPECT_EQ(GT::CTextCodeTable::PageJapanese, table.GetPage());
    EXPECT_EQ("JA 3", table.ToText(3));
    EXPECT_EQ("", table.ToText(19));
    // The two-argument ToText reads the named page whatever the current page is.
    EXPECT_EQ("only English", table.ToText(GT::CTextCodeTable::PageEnglish, 19));
    // Every missing text is the same empty object.
    EXPECT_EQ(&table.ToText(19), &table.ToText(GT::CTextCodeTable::PageEnglish, 1000));

    // Replacing, and removing what is not there.
    table.Add(GT::CTextCodeTable::PageJapanese, 3, "JA 3 new");
    EXPECT_EQ("JA 3 new", table.ToText(3));
    table.Remove(GT::CTextCodeTable::PageJapanese, 42);
    EXPECT_EQ("JA 3 new", table.ToText(3));
    table.Remove(GT::CTextCodeTable::PageEnglish, 19);
    // Once 19 is removed, every English code has a Japanese text again.
    EXPECT_TRUE(table.ArePagesEquivalent());

    // Codes present only on the Japanese page are not looked at.
    table.Add(GT::CTextCodeTable::PageJapanese, -7, "extra");
    EXPECT_TRUE(table.ArePagesEquivalent());

    // Initialize empties both pages but leaves the current page on Japanese.
    table.Initialize();
    EXPECT_EQ(GT::CTextCodeTable::PageJapanese, table.GetPage());
    EXPECT_EQ("", table.ToText(3));
    EXPECT_EQ("", table.ToText(GT::CTextCodeTable::PageEnglish, 3));
}

TEST(TextCodeTableTest, PagesOutsideTheTwoTouchNothing)
{
    GT::CTextCodeTable table;
    table.Add(GT::CTextCodeTable::PageEnglish, 1, "one");
    // PageCount and -1 lie outside the two pages; the Add, Remove and SetPage calls below that use
    // them must change nothing.
    table.Add(GT::CTextCodeTable::PageCount, 1, "bad");
    table.Add(static_cast<GT::CTextCodeTable::EPage>(-1), 1, "bad");
    table.Remove(GT::CTextCodeTable::PageCount, 1);
    table.SetPage(GT::CTextCodeTable::PageCount);
    EXPECT_EQ(GT::CTextCodeTable::PageEnglish, table.GetPage());
    EXPECT_EQ("one", table.ToText(1));
    EXPECT_EQ("", table.ToText(GT::CTextCodeTable::PageCount, 1));
    // Code 1 was added to the English page only, so the Japanese page has nothing for it.
    EXPECT_EQ("", table.ToText(GT::CTextCodeTable::PageJapanese, 1));
}

} // namespace
