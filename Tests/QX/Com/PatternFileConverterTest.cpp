/*
 * Tests the pattern file converter and detector against files in temporary folders. Record builds
 * byte strings for 8-byte records. The converter test writes one event record per case plus a
 * closing record, converts the file in place and compares it with the expected bytes. Refused
 * sizes and missing files must leave the disk as it was. The detector test builds a card folder of
 * names that do and do not match, then checks which files are found and the number read from each
 * name.
 */
#include "QX/Com/PatternFileConverter.h"
#include "QX/Com/PatternFileDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "QX/Com/Qx310CardSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"

using QxTest::ReadBytes;
using QxTest::WriteBytes;

namespace {

// Each int becomes one byte of the string, in order.
std::string Record(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// Converting the closing record exchanges its first two bytes and keeps the other six.
std::string const kClosing = Record({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
std::string const kClosingConverted = Record({0x20, 0x10, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});

TEST(PatternFileConverter, RenumbersEveryEventKindAndExchangesTheBytePairs)
{
    // Byte 0 is the code and byte 1 the page. For example, code 107 on page 0 becomes 47 on page
    // 1, 60 lower, and 71 on page 1 becomes 59, 12 lower.
    struct {
        int code, page, outCode, outPage;
    } const events[] = {
        {0x2F, 0x00, 0x2F, 0x00},    // bank A pad 1 stays
        {106, 0x00, 106, 0x00},      // bank E pad 12 stays
        {107, 0x00, 47, 0x01},       // bank F pad 1 moves to page 1
        {118, 0x00, 58, 0x01},       // bank F pad 12
        {71, 0x01, 59, 0x01},        // bank G pad 1
        {118, 0x01, 106, 0x01},      // bank J pad 12
        {47, 0x01, 95, 0x00},        // below G on page 1: bank E
        {48, 0x01, 36, 0x01},
        {71, 0xC1, 59, 0x01},        // top bits of byte 1 dropped, still page 1
        {80, 0x02, 35, 0x00},        // unknown page
        {46, 0xC0, 46, 0x00},        // not a pad code: kept, top bits dropped
        {119, 0x41, 119, 0x01},
        {0, 0xFF, 0, 0x3F},
    };
    std::string input;
    std::string expected;
    for (auto const& e : events) {
        input += Record({e.code, e.page, 1, 2, 3, 4, 5, 6});
        // Bytes 2 to 5 stay, and bytes 6 and 7 of every event record come back exchanged.
        expected += Record({e.outCode, e.outPage, 1, 2, 3, 4, 6, 5});
    }
    // The closing record goes last and converts by its own rule.
    input += kClosing;
    expected += kClosingConverted;

    QxTest::CTempFolder folder;
    std::string const path = folder.File("PTN00001.BIN");
    WriteBytes(path, input);
    // The file is converted in place, so the check reads back the same path.
    ASSERT_TRUE(QX::CPatternFileConverter().Convert(path));
    EXPECT_EQ(expected, ReadBytes(path));
}

TEST(PatternFileConverter, ClosingRecordAloneAndRefusedSizes)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("PTN00001.BIN");
    WriteBytes(path, kClosing);
    ASSERT_TRUE(QX::CPatternFileConverter().Convert(path));
    EXPECT_EQ(kClosingConverted, ReadBytes(path));

    // Empty input and lengths 7, 12 and 17, none of them whole 8-byte records, are refused, and
    // the file keeps its bytes.
    for (std::string const& bad : {std::string(), std::string(7, 'x'), std::string(12, 'x'), std::string(17, 'x')}) {
        WriteBytes(path, bad);
        EXPECT_FALSE(QX::CPatternFileConverter().Convert(path)) << bad.size();
        EXPECT_EQ(bad, ReadBytes(path));
    }
    // A missing file fails and is not created.
    EXPECT_FALSE(QX::CPatternFileConverter().Convert(folder.File("missing.BIN")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing.BIN")));
}

TEST(PatternFileDetector, FindsTheCardsPatternFilesByName)
{
    QxTest::CTempFolder card;
    std::string const ostrel = card.File("OSTREL");
    std::filesystem::create_directories(ostrel + "/SUB");
    // Only upper-case names with the DCOPTN prefix and exactly three characters before .BIN are
    // found: 000, 015, 100 and ABC. Lower case, two or four characters and another prefix are
    // skipped.
    for (std::string const name : {"DCOPTN000.BIN", "DCOPTN015.BIN", "DCOPTN100.BIN", "DCOPTNABC.BIN",
                                   "dcoptn001.bin", "DCOPTN01.BIN", "DCOPTN0001.BIN", "XCOPTN002.BIN"})
        WriteBytes(ostrel + "/" + name, kClosing);
    // A matching name in a subfolder of OSTREL is not found.
    WriteBytes(ostrel + "/SUB/DCOPTN003.BIN", kClosing);
    std::filesystem::create_directories(ostrel + "/DCOPTN004.BIN");   // a folder is no pattern file

    std::vector<QX::CPatternFileDetector::CFile> found = QX::CPatternFileDetector().Detect(card.Path());
    // Sorted by path so the checks below do not depend on the order Detect returns.
    std::sort(found.begin(), found.end(),
              [](auto const& a, auto const& b) { return a.mPathName < b.mPathName; });
    ASSERT_EQ(4u, found.size());
    EXPECT_EQ(ostrel + "/DCOPTN000.BIN", found[0].mPathName);
    EXPECT_EQ(0, found[0].mNumber);
    EXPECT_EQ(15, found[1].mNumber);
    EXPECT_EQ(100, found[2].mNumber);
    EXPECT_EQ(ostrel + "/DCOPTNABC.BIN", found[3].mPathName);
    // A name of non-digits still counts, with number 0.
    EXPECT_EQ(0, found[3].mNumber);

    QxTest::CTempFolder empty;
    // A card folder with no files gives an empty result.
    EXPECT_TRUE(QX::CPatternFileDetector().Detect(empty.Path()).empty());
}

} // namespace
