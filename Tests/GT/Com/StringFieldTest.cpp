#include "GT/Com/StringField.h"

#include <gtest/gtest.h>

namespace {

using GT::CPathSplitter;
using GT::CStringField;

std::vector<std::string> Fields(CStringField const& fields)
{
    std::vector<std::string> result;
    for (int i = 0; i < fields.GetCount(); ++i) {
        result.push_back(fields[i]);
    }
    return result;
}

typedef std::vector<std::string> Texts;

TEST(StringField, SingleSeparatorWithAndWithoutJoining)
{
    EXPECT_EQ((Texts{"a", "b", "", "c"}), Fields(CStringField("a,b,,c", ',')));
    EXPECT_EQ((Texts{"a", "b", "c"}), Fields(CStringField("a,b,,c", ',', true)));
    EXPECT_EQ((Texts{"a", ""}), Fields(CStringField("a,", ',')));
    EXPECT_EQ((Texts{"", "a"}), Fields(CStringField(",,a", ',', true)));
    EXPECT_EQ((Texts{"a", ""}), Fields(CStringField(std::string("a,,,"), ',', true)));
}

TEST(StringField, EmptyAndNullTextsGiveOneEmptyField)
{
    CStringField fields("", ',');
    EXPECT_EQ(1, fields.GetCount());
    EXPECT_STREQ("", fields[0]);
    EXPECT_STREQ("fallback", fields.Get(1, "fallback"));
    EXPECT_STREQ("fallback", fields.Get(-1, "fallback"));
    EXPECT_EQ(nullptr, fields[1]);

    fields.Parse(static_cast<char const*>(nullptr));
    EXPECT_EQ(1, fields.GetCount());
    EXPECT_STREQ("", fields[0]);
}

TEST(StringField, QuotesAndEscapesDoNotSplit)
{
    EXPECT_EQ((Texts{"x", "\"y,z\"", "w"}), Fields(CStringField("x,\"y,z\",w", ',')));
    // A backslash escapes only a quote or a backslash.
    EXPECT_EQ((Texts{"a\\", "b", "c"}), Fields(CStringField("a\\,b,c", ',')));
    EXPECT_EQ((Texts{"a\\\\", "b"}), Fields(CStringField("a\\\\,b", ',')));
    // An escaped quote does not open a run; an escaped quote inside a run does
    // not close it.
    EXPECT_EQ((Texts{"a\\\"b", "c"}), Fields(CStringField("a\\\"b,c", ',')));
    EXPECT_EQ((Texts{"\"a\\\",b\"", "c"}), Fields(CStringField("\"a\\\",b\",c", ',')));
    // A run left open runs to the end of the text.
    EXPECT_EQ((Texts{"a", "\"b,c"}), Fields(CStringField("a,\"b,c", ',')));
}

TEST(StringField, SeparatorLists)
{
    EXPECT_EQ((Texts{"a", "b", "c"}), Fields(CStringField("a::b:c", Texts{"::", ":"})));
    EXPECT_EQ((Texts{"a", "", "b", "c"}), Fields(CStringField("a::b:c", Texts{":", "::"})));
    EXPECT_EQ((Texts{"a", "b", "c"}), Fields(CStringField("a;b c", std::vector<char>{';', ' '})));
    EXPECT_EQ((Texts{"a", "b"}), Fields(CStringField("a<>b", std::string("<>"))));
    // An empty text matches everywhere with length 0, which counts as no
    // separator and ends the search of the list.
    EXPECT_EQ((Texts{"a:b"}), Fields(CStringField("a:b", Texts{"", ":"})));

    CStringField fields("ab", Texts{"b", "bc"});
    std::string const text = "xbc";
    EXPECT_EQ(0, fields.GetSeparatorLength(text.c_str()));
    EXPECT_EQ(1, fields.GetSeparatorLength(text.c_str() + 1));
    EXPECT_EQ(0, fields.GetSeparatorLength(text.c_str() + 3));
}

TEST(StringField, SeparatorAtTheEndNeverReadsPastTheText)
{
    // A separator text longer than what is left of the text must not match.
    EXPECT_EQ((Texts{"ab:"}), Fields(CStringField("ab:", Texts{":::"})));
    // A separator holding a zero byte matches across the terminator at most.
    EXPECT_EQ((Texts{"a", ""}), Fields(CStringField("a:", Texts{std::string(":\0x", 3)})));
    // The zero character as a single separator is never found at the end.
    EXPECT_EQ((Texts{"abc"}), Fields(CStringField("abc", '\0')));
}

TEST(StringField, ReparseReplacesFields)
{
    CStringField fields("a,b", ',');
    fields.SetSeparator(';', false);
    fields.Parse(std::string("c;d;e"));
    EXPECT_EQ((Texts{"c", "d", "e"}), Fields(fields));
}

struct PathCase {
    char const* path;
    char const* directory;
    char const* base;
    char const* extension;
};

TEST(PathSplitter, TableOfPaths)
{
    PathCase const cases[] = {
        {"/Volumes/CARD/SMPL/A0000001.WAV", "/Volumes/CARD/SMPL/", "A0000001", ".WAV"},
        {"file.tar.gz", "", "file.tar", ".gz"},
        {"dir/", "dir/", "", ""},
        {"a..b", "", "a", ".b"},
        {".hidden", "", "", ".hidden"},
        {"name.", "", "name", "."},
        {"noext", "", "noext", ""},
        {"", "", "", ""},
        {"/", "/", "", ""},
        {"/a/\"b,c\"/d.e", "/a/\"b,c\"/", "d", ".e"},
        {"/x\\y/\"q.w", "/x\\y/", "\"q", ".w"},
        {"/a\"/b\\\"c.d", "/a\"/", "b\\\"c", ".d"},
    };
    for (PathCase const& c : cases) {
        CPathSplitter const splitter(c.path, '/');
        EXPECT_EQ(c.directory, splitter.GetDirectoryName()) << c.path;
        EXPECT_EQ(c.base, splitter.GetBaseName()) << c.path;
        EXPECT_EQ(c.extension, splitter.GetExtensionName()) << c.path;
        EXPECT_EQ(std::string(c.base) + c.extension, splitter.GetElementName()) << c.path;
    }
}

TEST(PathSplitter, DirectoryNameXAndOtherDelimiters)
{
    CPathSplitter splitter("/OSTREL/QX-310MK/PTN/PTN00001.BIN", '/');
    EXPECT_EQ("/OSTREL/QX-310MK/PTN", splitter.GetDirectoryNameX());
    splitter.Split("plain");
    EXPECT_EQ("", splitter.GetDirectoryName());
    EXPECT_EQ("", splitter.GetDirectoryNameX());
    splitter.Split("C:\\dir\\x.aif", '\\');
    EXPECT_EQ("C:\\dir\\", splitter.GetDirectoryName());
    EXPECT_EQ("x", splitter.GetBaseName());
    EXPECT_EQ(".aif", splitter.GetExtensionName());
}

} // namespace
