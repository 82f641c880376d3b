/*
 * Tests indexed string lists: the compiled-in defaults, a text file that overrides single items,
 * and LimitText, which shortens UTF-8 text to a byte limit without splitting a character.
 */
#include "UL/Com/StringList.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "GT/Linux/ScratchFolderSupport.h"

namespace {

// Returns a path under XDG_RUNTIME_DIR, or in the current directory when that is not set.
std::string PrivateFile(char const* name)
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime != nullptr ? runtime : ".") + "/" + name;
}

TEST(StringListTest, CompiledInDefaultsStandWithoutAFile)
{
    // The language item follows the messages locale.
    GTTest::CScopedEnvironment const all("LC_ALL", "C");
    // Drops any file loaded by an earlier test.
    UL::CStringLists::ResetToDefaults();
    EXPECT_FALSE(UL::GetIndString(200, 1).empty());
    EXPECT_FALSE(UL::GetIndString(1000, 1).empty());
    EXPECT_EQ("Help.html", UL::GetIndString(1000, 2));
    EXPECT_EQ("English", UL::GetIndString(1001, 1));
    // List 1001 has a first item only; unknown lists and items read as empty strings.
    EXPECT_EQ("", UL::GetIndString(1001, 2));
    EXPECT_EQ("", UL::GetIndString(5, 1));

    // A missing file returns false and leaves the defaults in force.
    EXPECT_FALSE(UL::CStringLists::Reload(PrivateFile("no-such-strings.txt")));
    EXPECT_EQ("English", UL::GetIndString(1001, 1));
}

TEST(StringListTest, FileOverridesSingleItemsAndSkipsMalformedLines)
{
    std::string const path = PrivateFile("strings.txt");
    {
        std::ofstream out(path);
        // Each line is a list number, an item number, then the rest as text, spaces and colons
        // included. A trailing carriage return is dropped, comment and blank lines are skipped, a
        // non-numeric item is skipped, and item 0 reads as empty.
        out << "# comment\n"
               "1001 1 Japanese\r\n"
               "\n"
               "200 1 Card Tool: ready\n"
               "200 x broken\n"
               "1000 0 index zero\n"
               "7 3 extra list\n";
    }
    ASSERT_TRUE(UL::CStringLists::Reload(path));
    EXPECT_EQ("Japanese", UL::GetIndString(1001, 1));
    EXPECT_EQ("Card Tool: ready", UL::GetIndString(200, 1));
    // Items the file does not name keep their defaults, and a list unknown before is added.
    EXPECT_EQ("Help.html", UL::GetIndString(1000, 2));
    EXPECT_EQ("extra list", UL::GetIndString(7, 3));
    EXPECT_EQ("", UL::GetIndString(1000, 0));
    // Reset discards the file's items.
    UL::CStringLists::ResetToDefaults();
    EXPECT_EQ("English", UL::GetIndString(1001, 1));
}

} // namespace

namespace {

TEST(StringListTest, LimitTextNeverCutsInsideACharacter)
{
    EXPECT_EQ("abc", UL::LimitText("abc", 255));
    EXPECT_EQ(std::string(255, 'x'), UL::LimitText(std::string(300, 'x'), 255));
    // "中" is three bytes: a cut after one or two of them drops it whole.
    std::string const text = std::string(253, 'x') + "\xE4\xB8\xAD" + "y";
    // 253 + 3 bytes exceed 255, so the whole character goes; with a limit of 256 it fits.
    EXPECT_EQ(std::string(253, 'x'), UL::LimitText(text, 255));
    EXPECT_EQ(std::string(253, 'x') + "\xE4\xB8\xAD", UL::LimitText(text, 256));
    EXPECT_EQ("", UL::LimitText("\xE4\xB8\xAD", 2));
}

} // namespace
