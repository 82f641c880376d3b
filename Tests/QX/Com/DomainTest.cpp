/*
 * Checks the domain's static text table and its other services. The table's two pages must cover
 * every code. The page in use comes from the string lists, or, when they name no language, from
 * LC_ALL, LC_MESSAGES and LANG. Errors reach an alert box only after SetupLogger, and the factory
 * methods hand out fresh objects. String lists and the logger are process-wide, so the fixture
 * resets both after each test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "QX/Com/Domain.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "QX/Com/DomainTestSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "UL/Com/ProgressBar.h"
#include "UL/Com/StringList.h"

namespace {

using QX::CDomain;

class DomainTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Without this, a Reload in one test would leave its language in force for the next, and a
        // logger set up by SetupLogger would stay installed.
        UL::CStringLists::ResetToDefaults();
        SL::CLogger::Clear();
    }
};

TEST_F(DomainTest, TextsOnBothPages)
{
    CDomain::InitializeTextCodeTable();
    GT::CTextCodeTable const& table = CDomain::sTextCodeTable;
    // With default string lists the page is English here, which relies on a test environment whose
    // locale does not select Japanese, as the locale cases below show.
    EXPECT_EQ(GT::CTextCodeTable::PageEnglish, table.GetPage());
    // Every code below eCodeCount must have text on both pages; streaming the code into the
    // failure message names the one missing.
    for (int code = 0; code < QX::eCodeCount; ++code) {
        EXPECT_FALSE(table.ToText(GT::CTextCodeTable::PageEnglish, code).empty()) << code;
        EXPECT_FALSE(table.ToText(GT::CTextCodeTable::PageJapanese, code).empty()) << code;
    }
    EXPECT_TRUE(table.ArePagesEquivalent());
    // The one-argument ToText reads the table's current page, English here.
    EXPECT_EQ("The import failed.", table.ToText(QX::eCodeImportFailed));
    EXPECT_EQ("インポートに失敗しました。",
              table.ToText(GT::CTextCodeTable::PageJapanese, QX::eCodeImportFailed));
    // Text 12 names 100 ms although the import's limit is 69 ms: shown as stored.
    EXPECT_NE(std::string::npos, table.ToText(QX::eCodeUnsupportedQx310mkWave).find("- Length greater than 100 ms\n"));
    // Compares the text's last line, the part after its final newline; with no newline rfind gives
    // npos, which plus one wraps to zero, and the whole text is compared.
    EXPECT_EQ("- Size less than 2 GB", table.ToText(12).substr(table.ToText(12).rfind('\n') + 1));
    // Code 20 is expected to give an empty text on both pages rather than fail.
    EXPECT_TRUE(table.ToText(20).empty());
    EXPECT_TRUE(table.ToText(GT::CTextCodeTable::PageJapanese, 20).empty());
}

TEST_F(DomainTest, ErrorsShowInACautionBoxOnceTheLoggerIsSetUp)
{
    QxDomainTest::CRecordedAlerts alerts;
    CDomain domain(QX::eTargetQx310mk);
    CDomain::InitializeTextCodeTable();

    // Before SetupLogger the error reaches no box at all.
    CDomain::HandleError(QX::eCodePlaybackFailed);
    EXPECT_TRUE(alerts.Alerts().empty());

    domain.SetupLogger();
    CDomain::HandleError(QX::eCodePlaybackFailed);
    ASSERT_EQ(1u, alerts.Alerts().size());
    // The box text is the page's message followed by a newline, shown in a caution box whose only
    // button is OK.
    EXPECT_EQ("Playback failed.\n", alerts.Alerts()[0].mText);
    EXPECT_EQ(UL::ITextDialog::IconCaution, alerts.Alerts()[0].mIcon);
    EXPECT_EQ("OK", alerts.Alerts()[0].mButtons.mDefault);
    EXPECT_TRUE(alerts.Alerts()[0].mButtons.mCancel.empty());
}

TEST_F(DomainTest, PageFollowsTheLanguageString)
{
    QxTest::CTempFolder folder;
    std::string const file = folder.File("StringLists.txt");
    // A string-list entry naming Japanese switches the page even before the table is initialized,
    // and the error text below follows it.
    std::ofstream(file) << "1001 1 Japanese\n";
    ASSERT_TRUE(UL::CStringLists::Reload(file));
    EXPECT_EQ(GT::CTextCodeTable::PageJapanese, CDomain::GetPage());

    QxDomainTest::CRecordedAlerts alerts;
    CDomain domain(QX::eTargetQx310mk);
    CDomain::InitializeTextCodeTable();
    domain.SetupLogger();
    CDomain::HandleError(QX::eCodePlaybackFailed);
    ASSERT_EQ(1u, alerts.Alerts().size());
    EXPECT_EQ("再生に失敗しました。\n", alerts.Alerts()[0].mText);

    // An entry with empty text does not switch back to English; only resetting the string lists to
    // their defaults does.
    std::ofstream(file) << "1001 1 \n";
    ASSERT_TRUE(UL::CStringLists::Reload(file));
    EXPECT_EQ(GT::CTextCodeTable::PageJapanese, CDomain::GetPage());
    UL::CStringLists::ResetToDefaults();
    EXPECT_EQ(GT::CTextCodeTable::PageEnglish, CDomain::GetPage());
}

TEST_F(DomainTest, ThePageFollowsTheMessagesLocaleUnlessTheStringListsSayOtherwise)
{
    // The string lists shipped beside the program, and a file that names the
    // language itself.
    std::string const shipped = std::string(QX_SOURCE_DIR) + "/Tools/ResourceGenerator/StringLists.txt";
    QxTest::CTempFolder folder;
    std::string const pinned = folder.File("StringLists.txt");
    std::ofstream(pinned) << "1001 1 English\n";

    // Each row gives LC_ALL, LC_MESSAGES, LANG, an optional string-list file and the expected
    // text. LC_ALL and LC_MESSAGES each win over LANG, and an empty LC_ALL counts as unset. "ja"
    // alone selects Japanese, but "japanese" does not. The pinned file naming English overrides a
    // Japanese LANG, while the shipped lists leave the locale in charge.
    struct {
        char const* mAll;
        char const* mMessages;
        char const* mLang;
        std::string const* mFile;
        char const* mText;
    } const cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", nullptr, "再生に失敗しました。"},
        {nullptr, nullptr, "ja_JP.UTF-8", &shipped, "再生に失敗しました。"},
        {nullptr, nullptr, "ja", nullptr, "再生に失敗しました。"},
        {nullptr, nullptr, "C", nullptr, "Playback failed."},
        {nullptr, nullptr, nullptr, nullptr, "Playback failed."},
        {nullptr, nullptr, "japanese", nullptr, "Playback failed."},
        {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", nullptr, "Playback failed."},
        {"", "ja_JP.eucJP", "en_GB.UTF-8", nullptr, "再生に失敗しました。"},
        {nullptr, "C", "ja_JP.UTF-8", nullptr, "Playback failed."},
        {nullptr, nullptr, "ja_JP.UTF-8", &pinned, "Playback failed."},
    };
    for (auto const& c : cases) {
        GTTest::CScopedEnvironment const all("LC_ALL", c.mAll);
        GTTest::CScopedEnvironment const messages("LC_MESSAGES", c.mMessages);
        GTTest::CScopedEnvironment const lang("LANG", c.mLang);
        // Every row starts from known string lists, so one row's file cannot leak into the next.
        if (c.mFile != nullptr) {
            ASSERT_TRUE(UL::CStringLists::Reload(*c.mFile));
        } else {
            UL::CStringLists::ResetToDefaults();
        }
        // Re-initialized per row so the table picks up this row's environment and string lists.
        CDomain::InitializeTextCodeTable();
        EXPECT_EQ(c.mText, CDomain::sTextCodeTable.ToText(QX::eCodePlaybackFailed))
            << (c.mAll ? c.mAll : "-") << " " << (c.mMessages ? c.mMessages : "-") << " " << (c.mLang ? c.mLang : "-")
            << " " << (c.mFile ? *c.mFile : "");
    }
}

TEST_F(DomainTest, FactoriesMakeNewObjects)
{
    CDomain domain(QX::eTargetQx310mk);
    boost::shared_ptr<GT::IProgress> const a = domain.CreateProgressUi();
    EXPECT_TRUE(dynamic_cast<UL::CProgressBar*>(a.get()));
    // Each call builds a new progress bar, so two calls never share one.
    EXPECT_NE(a, domain.CreateProgressUi());
    EXPECT_TRUE(domain.CreateTextDialog());
    boost::shared_ptr<GT::IProfile> const profile = domain.CreateProfile();
    ASSERT_TRUE(profile);
    // The second profile reads what the first wrote, so profiles share their storage rather than
    // each holding its own.
    profile->Write("Preference/BankId", 3);
    EXPECT_EQ(3, domain.CreateProfile()->Read("Preference/BankId", 0));
}

} // namespace
