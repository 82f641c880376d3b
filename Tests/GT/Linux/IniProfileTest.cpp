/*
 * Tests for the INI-backed profile store. Each fixture test runs with XDG_CONFIG_HOME pointed into
 * a fresh scratch folder, so the profile file is created, inspected and damaged there and nowhere
 * else. The tests pin down defaults for missing keys, how a key holds only one type at a time,
 * integer and text limits, escaping of arbitrary bytes, sharing of one file between instances,
 * atomic replacement with private permissions, recovery from damaged or oversized files, the
 * fallback location and independence from a decimal-comma locale.
 */
#include "GT/Linux/IniProfile.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <dirent.h>
#include <sys/stat.h>

#include "GT/Com/DecimalCommaLocaleSupport.h"
#include "GT/Com/String.h"
#include "GT/Linux/ScratchFolderSupport.h"

namespace {

using namespace GT;
using GTTest::CScopedEnvironment;
using GTTest::CScratchFolder;
using GTTest::ModeOf;
using GTTest::ReadFile;
using GTTest::WriteFile;

// Every test works on a profile in its own configuration folder.
class IniProfileFixture : public ::testing::Test {
protected:
    // Members are built in declaration order: the scratch folder exists before the environment
    // variable names it, and the profile is constructed only after the variable is set.
    IniProfileFixture() : mConfig("XDG_CONFIG_HOME", (mScratch / "config").c_str()) {}

    // The path every fixture test expects the profile to use below the scratch configuration
    // folder.
    std::string FileName() const { return mScratch / "config/qx-card-utility/profile.ini"; }

    CScratchFolder mScratch;
    CScopedEnvironment mConfig;
    CIniProfile mProfile;
};

TEST_F(IniProfileFixture, MissingKeysGiveTheDefaults)
{
    EXPECT_EQ("Untitled.aif", mProfile.Read("ExportFileName", std::string("Untitled.aif")));
    EXPECT_EQ(2, mProfile.Read("ExportFileType", 2));
    // ModeOf gives -1 for a missing item, so reading defaults must not create the file or its
    // folder.
    EXPECT_EQ(-1, ModeOf(FileName())); // reading creates nothing
}

// A key holds one value of one type: writing 5 after "x" makes the string read fall back to its
// default, and writing "y" in turn makes the integer read give its default of 7.
TEST_F(IniProfileFixture, ValuesKeepTheirType)
{
    mProfile.Write("A", std::string("x"));
    mProfile.Write("A", 5);
    EXPECT_EQ(5, mProfile.Read("A", 0));
    EXPECT_EQ("default", mProfile.Read("A", std::string("default")));
    mProfile.Write("A", std::string("y"));
    EXPECT_EQ(7, mProfile.Read("A", 7));
    EXPECT_EQ("y", mProfile.Read("A", std::string("default")));
}

TEST_F(IniProfileFixture, NumbersAtThe32BitEdges)
{
    // Both 32-bit extremes, -1 and 0 must come back unchanged; the default 42 is never one of the
    // written values, so a fallback would show.
    std::int32_t const values[] = {-1, 0, INT32_MIN, INT32_MAX, 1000};
    for (std::int32_t const value : values) {
        mProfile.Write("Preference/BankId", value);
        EXPECT_EQ(value, mProfile.Read("Preference/BankId", 42)) << value;
    }
}

// 255 bytes is the longest text kept: 256 and 300 bytes read back as the default, while an empty
// text reads back as empty, not as the default.
TEST_F(IniProfileFixture, TextsUpTo255BytesReadBack)
{
    std::string const fits(255, 'a');
    std::string const tooLong(300, 'b');
    mProfile.Write("fits", fits);
    mProfile.Write("long", tooLong);
    mProfile.Write("256", std::string(256, 'c'));
    mProfile.Write("empty", std::string());
    EXPECT_EQ(fits, mProfile.Read("fits", std::string("default")));
    EXPECT_EQ("default", mProfile.Read("long", std::string("default")));
    EXPECT_EQ("default", mProfile.Read("256", std::string("default")));
    EXPECT_EQ("", mProfile.Read("empty", std::string("default")));
}

TEST_F(IniProfileFixture, AnyBytesRoundTrip)
{
    std::string const key = "Odd=Key [x]\\\n#;";
    // The explicit length 17 keeps the embedded NUL; the key and value mix INI syntax characters
    // ('=', brackets, '#', ';', backslash, line breaks) with non-ASCII bytes.
    std::string const value = std::string("=\r\n\t\\x41[\0]caf\xC3\xA9 ", 17);
    mProfile.Write(key, value);
    mProfile.Write("Preference/VolumeName", std::string("/media/ann/CARD ONE"));
    mProfile.Write("", std::string("empty key"));
    EXPECT_EQ(value, mProfile.Read(key, std::string()));
    EXPECT_EQ("/media/ann/CARD ONE", mProfile.Read("Preference/VolumeName", std::string()));
    EXPECT_EQ("empty key", mProfile.Read("", std::string()));
    // "Odd" is the key's text up to its '='; it reading as empty shows the odd key was not split
    // there.
    EXPECT_EQ("", mProfile.Read("Odd", std::string()));
}

// Separate instances, a heap object used through IProfile and the IniProfile() accessor all see
// each other's writes; IniProfile() and IniProfileA() return the same object.
TEST_F(IniProfileFixture, InstancesShareTheFile)
{
    CIniProfile other;
    mProfile.Write("MainWindowPos", 0x00400080);
    EXPECT_EQ(0x00400080, other.Read("MainWindowPos", 0));
    boost::shared_ptr<IProfile> const shared(new CIniProfile());
    shared->Write("ExportFileName", std::string("kick.wav"));
    EXPECT_EQ("kick.wav", IniProfile().Read("ExportFileName", std::string()));
    EXPECT_EQ(&IniProfile(), &IniProfileA());
}

TEST_F(IniProfileFixture, WritesReplaceTheFileAtomically)
{
    mProfile.Write("Preference/BankId", 3);
    std::string const folder = mScratch / "config/qx-card-utility";
    EXPECT_EQ(FileName(), CIniProfile::GetFileName());
    // The file is created with mode 0600 and its folder with 0700.
    EXPECT_EQ(0600, ModeOf(FileName()) & 0777);
    EXPECT_EQ(0700, ModeOf(folder));
    struct stat first;
    ASSERT_EQ(0, stat(FileName().c_str(), &first));

    mProfile.Write("Preference/BankId", 4);
    struct stat second;
    ASSERT_EQ(0, stat(FileName().c_str(), &second));
    // A new file took the old one's place: the old one was never rewritten
    // in place.
    EXPECT_NE(first.st_ino, second.st_ino);
    // No temporary file is left beside it.
    int items = 0;
    if (DIR* const directory = opendir(folder.c_str())) {
        while (dirent const* const entry = readdir(directory)) {
            // Counts every entry but "." and "..".
            items += entry->d_name[0] == '.' && (entry->d_name[1] == '\0' || entry->d_name[1] == '.') ? 0 : 1;
        }
        closedir(directory);
    }
    EXPECT_EQ(1, items);
    // Both sections are written, [String] first, even when one is empty.
    EXPECT_EQ("[String]\n[Long]\nPreference/BankId=4\n", ReadFile(FileName()));
}

TEST_F(IniProfileFixture, DamagedFileReadsAsEmptyAndIsReplaced)
{
    // Each text alone must make the whole file read as empty, so every read in the loop gives the
    // default 9.
    std::string const damaged[] = {
        "Preference/BankId=3\n",                          // outside any section
        "[Long]\nPreference/BankId=three\n",              // no number
        "[Long]\nPreference/BankId=4294967296\n",         // beyond 32 bits
        "[Long]\nPreference/BankId=3\nPreference/BankId=4\n",
        "[String]\nkey\n",                                // no '='
        "[String]\nkey=bad\\q\n",                         // unknown escape
        std::string("\x89PNG\r\n\x1a\n\0\0", 10),
    };
    // The folders are made by hand so WriteFile can put each damaged text where the profile looks.
    ASSERT_EQ(0, mkdir((mScratch / "config").c_str(), 0700));
    ASSERT_EQ(0, mkdir((mScratch / "config/qx-card-utility").c_str(), 0700));
    for (std::string const& text : damaged) {
        WriteFile(FileName(), text);
        EXPECT_EQ(9, mProfile.Read("Preference/BankId", 9)) << text;
    }
    // This write replaces the damaged file without keeping anything from it: BankId still reads as
    // the default.
    mProfile.Write("Preference/RingBufferTime", std::string("0.6"));
    EXPECT_EQ(9, mProfile.Read("Preference/BankId", 9));
    EXPECT_EQ("0.6", mProfile.Read("Preference/RingBufferTime", std::string()));

    // A file far larger than any profile is not read.
    WriteFile(FileName(), "[Long]\nx=1\n" + std::string(2 * 1024 * 1024, '\n'));
    EXPECT_EQ(0, mProfile.Read("x", 0));
}

TEST_F(IniProfileFixture, UnreadableFolderStoresNothing)
{
    // A plain file where the configuration folder belongs stops the folder being made; the write
    // is silently lost and the read gives the default.
    WriteFile(mScratch / "config", "a file where the folder belongs");
    mProfile.Write("A", 1);
    EXPECT_EQ(0, mProfile.Read("A", 0));
}

TEST(IniProfileLocation, FallsBackToTheHomeConfigFolder)
{
    CScratchFolder scratch;
    CScopedEnvironment home("HOME", scratch.Path().c_str());
    // A relative XDG_CONFIG_HOME is not used; the profile goes under HOME/.config instead.
    CScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");
    CIniProfile profile;
    profile.Write("A", 1);
    EXPECT_EQ(scratch / ".config/qx-card-utility/profile.ini", CIniProfile::GetFileName());
    EXPECT_EQ(1, profile.Read("A", 0));
}

// The buffer times are stored as texts made by ToString; a locale with a
// decimal comma must leak into neither the file nor the values read back.
TEST_F(IniProfileFixture, RoundTripUnderADecimalCommaLocale)
{
    GTTest::CDecimalCommaLocale locale;
    // The test stops here, with the locale's error as message, when the decimal-comma locale
    // cannot be switched on.
    ASSERT_TRUE(locale.IsActive()) << locale.GetError();
    mProfile.Write("Preference/RingBufferTime", ToString(0.6, StringFormatDec, 15, StringTruncateZeroNone));
    mProfile.Write("Preference/DeviceBufferTime", ToString(0.06, StringFormatDec, 15, StringTruncateZeroNone));
    mProfile.Write("Preference/LoadsBufferTime", 1);
    mProfile.Write("Preference/BankId", -1234567);

    std::string const file = ReadFile(FileName());
    // Fifteen decimals with a point, and no comma anywhere in the file.
    EXPECT_NE(std::string::npos, file.find("Preference/RingBufferTime=0.600000000000000\n"));
    EXPECT_NE(std::string::npos, file.find("Preference/BankId=-1234567\n"));
    EXPECT_EQ(std::string::npos, file.find(','));

    EXPECT_EQ(0.6, ToDouble(mProfile.Read("Preference/RingBufferTime", std::string("0.6"))));
    EXPECT_EQ(0.06, ToDouble(mProfile.Read("Preference/DeviceBufferTime", std::string("0.06"))));
    EXPECT_EQ(1, mProfile.Read("Preference/LoadsBufferTime", 0));
    EXPECT_EQ(-1234567, mProfile.Read("Preference/BankId", 0));
}

} // namespace
