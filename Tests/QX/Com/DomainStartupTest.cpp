/*
 * Tests the domain's start-up and shut-down against the profile and the virtual audio backend.
 * Construction makes only the player; Initialize reads the preference keys, builds the model and
 * controller, and loads two bitmaps into statics shared with the pad classes. Finalize writes the
 * volume, bank and buffer times back, stops playback and destroys the bitmaps. Each test starts
 * from a removed profile file, and TearDown resets the statics and the logger.
 */
#include "QX/Com/Domain.h"

#include <unistd.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "GT/Linux/IniProfile.h"
#include "QX/Com/Controller.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/Model.h"
#include "QX/Com/Pad.h"
#include "QX/Com/PadMatrix.h"
#include "QX/Com/PadSupport.h"
#include "QX/Com/Player.h"
#include "QX/Com/PlayerSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

using QX::CDomain;

// Keys as the domain reads and writes them. The gate key decides whether stored buffer times are
// used: the table below takes them for gate values 1 and 2 and ignores them for 0 and -1. Finalize
// never writes the gate key.
char const kVolume[] = "Preference/VolumeName";
char const kBank[] = "Preference/BankId";
char const kGate[] = "Preference/LoadsBufferTime";
char const kRing[] = "Preference/RingBufferTime";
char const kDevice[] = "Preference/DeviceBufferTime";

// Start-up and shut-down against the profile of this test program's private
// settings folder, emptied before each test, on the virtual audio backend.
class DomainStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A zero result stops the test before any domain touches audio output.
        ASSERT_NE(0u, QxPlayerTest::UseVirtualSpeakers());
        // The unlink below needs a real file name; an empty one would leave keys from earlier
        // tests in place.
        ASSERT_FALSE(GT::CIniProfile::GetFileName().empty());
        ::unlink(GT::CIniProfile::GetFileName().c_str());
        // Pads64 is 40 wide and 64 × 30 = 1920 tall.
        mBitmaps.SetPictureSize("Pads64", GT::CSizeT<std::int32_t>(40, 64 * 30));
        mBitmaps.SetPictureSize("Background", GT::CSizeT<std::int32_t>(200, 130));
    }
    void TearDown() override
    {
        // These statics outlive each domain, so resetting them keeps one test's bitmaps from
        // appearing in the next.
        QX::APad::sPadBitmap.reset();
        QX::CPadMatrix::sBitmap.reset();
        // SetupLogger in one test would otherwise keep routing errors in later tests.
        SL::CLogger::Clear();
    }

    QX::PadFakes::CRecordingBitmapFactory mBitmaps{"/opt/qx/Bitmap/"};
    GT::CIniProfile mProfile;
};

TEST_F(DomainStartupTest, DefaultsWithoutPreferences)
{
    CDomain domain(QX::eTargetQx310mk);
    ASSERT_TRUE(domain.mPlayer);
    EXPECT_FALSE(domain.mModel);
    EXPECT_FALSE(domain.mController);
    // The invariant needs the model and controller, which only Initialize makes.
    EXPECT_FALSE(domain.ClassInvariant());

    domain.Initialize(mBitmaps);
    EXPECT_TRUE(domain.ClassInvariant());
    EXPECT_EQ(QX::eTargetQx310mk, domain.mModel->mTargetDescriptor.GetTarget());
    EXPECT_EQ("", domain.mModel->mCurrentVolumeName);
    EXPECT_EQ(0, domain.mModel->mCurrentBankId);
    EXPECT_EQ(-1, domain.mModel->mCurrentPadId);
    // With no stored times, ring and device times are 0.6 and 0.06 seconds.
    EXPECT_EQ(0.6, domain.mPlayer->GetRingBufferTime());
    EXPECT_EQ(0.06, domain.mPlayer->GetDeviceBufferTime());
    EXPECT_EQ("Playback failed.", CDomain::sTextCodeTable.ToText(QX::eCodePlaybackFailed));
    // The controller works on the domain's model and player.
    domain.mModel->mCurrentBankId = 4;
    EXPECT_EQ(4, domain.mController->GetCurrentBankId());

    for (char const* name : {"Pads64", "Background"}) {
        ASSERT_TRUE(mBitmaps.Made(name)) << name;
        EXPECT_TRUE(mBitmaps.Made(name)->IsLoaded()) << name;
        EXPECT_EQ("/opt/qx/Bitmap/", mBitmaps.Made(name)->LoadedFolder()) << name;
    }
    EXPECT_EQ(mBitmaps.Made("Pads64"), QX::APad::sPadBitmap);
    EXPECT_EQ(mBitmaps.Made("Background"), QX::CPadMatrix::sBitmap);
}

TEST_F(DomainStartupTest, StoredValuesAndValuesOutOfRange)
{
    // Ring times up to 10 and device times up to 1 are taken. Negative, zero, larger, non-numeric,
    // nan and inf values fall back to the defaults. Banks 0 through 9 are kept and every other
    // bank becomes 0, whatever the gate.
    struct {
        std::int32_t gate;
        char const* ring;
        char const* device;
        std::int32_t bank;
        double expectedRing, expectedDevice;
        std::int32_t expectedBank;
    } const cases[] = {
        {0, "0.3", "0.02", 3, 0.6, 0.06, 3},        // the gate is shut: stored times ignored
        {1, "0.3", "0.02", 9, 0.3, 0.02, 9},        // the card's last bank
        {2, "10", "1", 0, 10.0, 1.0, 0},            // the largest times taken
        {1, "-1", "0", 10, 0.6, 0.06, 0},           // no such bank on the card
        {1, "abc", "", -1, 0.6, 0.06, 0},           // no numbers
        {1, "10.5", "1.01", 2147483647, 0.6, 0.06, 0},  // beyond the bounds
        {1, "nan", "inf", -2147483647 - 1, 0.6, 0.06, 0},
        {-1, "0.3", "0.02", 1, 0.6, 0.06, 1},
    };
    for (auto const& c : cases) {
        ::unlink(GT::CIniProfile::GetFileName().c_str());
        mProfile.Write(kVolume, std::string("/media/CARD"));
        mProfile.Write(kBank, c.bank);
        mProfile.Write(kGate, c.gate);
        mProfile.Write(kRing, std::string(c.ring));
        mProfile.Write(kDevice, std::string(c.device));
        // A fresh domain is needed per case because the keys are read only in Initialize.
        CDomain domain(QX::eTargetQx310mk);
        domain.Initialize(mBitmaps);
        EXPECT_EQ("/media/CARD", domain.mModel->mCurrentVolumeName);
        EXPECT_EQ(c.expectedBank, domain.mModel->mCurrentBankId) << "bank " << c.bank;
        // The pad is never stored, so start-up always selects none.
        EXPECT_EQ(-1, domain.mModel->mCurrentPadId);
        EXPECT_EQ(c.expectedRing, domain.mPlayer->GetRingBufferTime()) << c.gate << " " << c.ring;
        EXPECT_EQ(c.expectedDevice, domain.mPlayer->GetDeviceBufferTime()) << c.gate << " " << c.device;
    }
}

TEST_F(DomainStartupTest, FinalizeWritesTheKeysBackAndUnloadsTheBitmaps)
{
    {
        CDomain domain(QX::eTargetQx310mk);
        domain.Initialize(mBitmaps);
        domain.Finalize();
    }
    // Finalize writes the model's defaults back: an empty volume name and bank 0.
    EXPECT_EQ("", mProfile.Read(kVolume, std::string("absent")));
    EXPECT_EQ(0, mProfile.Read(kBank, std::int32_t(-7)));
    // Times are written as text with fifteen decimals.
    EXPECT_EQ("0.600000000000000", mProfile.Read(kRing, std::string()));
    EXPECT_EQ("0.060000000000000", mProfile.Read(kDevice, std::string()));
    // Both reads return their fallbacks, which shows the gate key was not written under either
    // type.
    EXPECT_EQ("absent", mProfile.Read(kGate, std::string("absent")));
    EXPECT_EQ(-7, mProfile.Read(kGate, std::int32_t(-7)));
    // Each bitmap is destroyed exactly once.
    EXPECT_EQ(1, mBitmaps.Made("Pads64")->DestroyCount());
    EXPECT_EQ(1, mBitmaps.Made("Background")->DestroyCount());

    // What was stored comes back at the next start.
    mProfile.Write(kGate, std::int32_t(1));
    // With the gate set to 1, the stored 0.25 is taken at start and written back unchanged.
    mProfile.Write(kRing, std::string("0.25"));
    {
        CDomain domain(QX::eTargetQx310mk);
        domain.Initialize(mBitmaps);
        domain.mModel->mCurrentVolumeName = "/media/OTHER";
        domain.mModel->mCurrentBankId = 7;
        domain.Finalize();
    }
    EXPECT_EQ("/media/OTHER", mProfile.Read(kVolume, std::string()));
    EXPECT_EQ(7, mProfile.Read(kBank, std::int32_t(-7)));
    EXPECT_EQ("0.250000000000000", mProfile.Read(kRing, std::string()));
    EXPECT_EQ("0.060000000000000", mProfile.Read(kDevice, std::string()));
    EXPECT_EQ(1, mProfile.Read(kGate, std::int32_t(-7)));  // left as the user set it
}

TEST_F(DomainStartupTest, FinalizeStopsAPlayback)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("tone.wav");
    ASSERT_TRUE(QxPlayerTest::WriteAudio(path, std::vector<double>(4410, 100.0), "signed-integer", 16, 1));
    CDomain domain(QX::eTargetQx310mk);
    domain.Initialize(mBitmaps);
    domain.mPlayer->PlayLinearWave(path);
    ASSERT_TRUE(domain.mPlayer->IsPlaying());
    domain.Finalize();
    EXPECT_FALSE(domain.mPlayer->IsPlaying());
    // Stopping in Finalize also releases the open file.
    EXPECT_FALSE(QxPlayerTest::IsFileOpen(path));
}

TEST_F(DomainStartupTest, FinalizeBeforeInitializeWritesNothing)
{
    mProfile.Write(kVolume, std::string("/media/KEPT"));
    CDomain domain(QX::eTargetQx310mk);
    // Before Initialize there is no model to save, so the existing volume key survives and no ring
    // key is added.
    domain.Finalize();
    EXPECT_EQ("/media/KEPT", mProfile.Read(kVolume, std::string()));
    EXPECT_EQ("absent", mProfile.Read(kRing, std::string("absent")));
}

TEST_F(DomainStartupTest, ErrorsAfterTheDomainIsGoneShowNothing)
{
    QxDomainTest::CRecordedAlerts alerts;
    {
        CDomain domain(QX::eTargetQx310mk);
        domain.Initialize(mBitmaps);
        // The alert goes through the logger set up here. Once the domain is destroyed, the static
        // HandleError shows nothing, so the count stays at 1.
        domain.SetupLogger();
        CDomain::HandleError(QX::eCodePlaybackFailed);
        EXPECT_EQ(1u, alerts.Alerts().size());
    }
    CDomain::HandleError(QX::eCodePlaybackFailed);
    EXPECT_EQ(1u, alerts.Alerts().size());
}

} // namespace
