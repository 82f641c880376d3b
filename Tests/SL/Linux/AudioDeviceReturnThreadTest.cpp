// A device that is lost and comes back, on the virtual backend, through the
// player the program uses: the same device object and player play again once
// the device returns, and a second loss ends that playback like the first.
// Also what the backend is asked while the player is made: no stream format
// (on ALSA that would open a PCM).

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/Player.h"
#include "QX/Com/PlayerSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Linux/CaAudioDeviceFacade.h"

namespace {

using AudioHardware::AudioDeviceID;
using QxPlayerTest::Hardware;

class AudioDeviceReturnThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX::CDomain::InitializeTextCodeTable();
        mDevice = QxPlayerTest::UseVirtualSpeakers();
        ASSERT_NE(0u, mDevice);
        std::vector<double> samples;
        for (int i = 0; i < 2 * 44100; ++i)
            samples.push_back(std::round(8000.0 * std::sin(i * 0.05)));
        mPath = mFolder.Path() + "/tone.wav";
        ASSERT_TRUE(QxPlayerTest::WriteAudio(mPath, samples, "signed-integer", 16, 1));
    }

    QxTest::CTempFolder mFolder;
    QxDomainTest::CCapturedErrors mErrors;
    AudioDeviceID mDevice = 0;
    std::string mPath;
};

TEST_F(AudioDeviceReturnThreadTest, ReturnedDeviceIsWatchedAgainAndASecondLossEndsPlayback)
{
    Hardware().ResetCounters();
    QX::CPlayer player(boost::make_shared<SL::CCaAudioDeviceFacade>());
    // Making the player lists and names devices but reads no stream format.
    EXPECT_EQ(Hardware().GetStreamFormatReadCount(), 0);
    player.SetRingBufferTime(0.6);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Hardware().ClearCaptured(mDevice);
        player.PlayLinearWave(mPath);
        ASSERT_TRUE(player.IsPlaying());
        EXPECT_EQ(Hardware().RunCycles(mDevice, 4), 4);
        EXPECT_FALSE(Hardware().Captured(mDevice).empty());
        // The device dies while it plays: the playback ends.
        Hardware().SetAlive(mDevice, false);
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_FALSE(Hardware().IsRunning(mDevice));
        // It comes back: the same player and device play again.
        Hardware().SetAlive(mDevice, true);
        EXPECT_EQ(Hardware().CountDevicePropertyListeners(mDevice, AudioHardware::kAudioDevicePropertyDeviceIsAlive),
                  1);
    }
    EXPECT_TRUE(mErrors.Texts().empty());
    player.Stop();
}

} // namespace
