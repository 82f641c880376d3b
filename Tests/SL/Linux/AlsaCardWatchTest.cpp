// The sound-card watch on a folder of the test's own: a change in the watched
// folder is noticed through the descriptor without polling the cards, the
// watch waits on the parent while the folder is not there and moves into it
// when it comes, and a change beside the folder concerns nobody.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Linux/Hardware/AlsaCardWatch.h"

namespace {

// Whether the descriptor has something to read within the time.
bool Ready(int descriptor, int milliseconds)
{
    pollfd one{descriptor, POLLIN, 0};
    return poll(&one, 1, milliseconds) == 1 && (one.revents & POLLIN) != 0;
}

// Whether the events that come within five seconds (and those that follow
// them closely) concern the cards; the watch falls quiet after them.
bool Noticed(AudioHardware::CAlsaCardWatch& watch)
{
    if (!Ready(watch.GetDescriptor(), 5000))
        return false;
    bool concerned = watch.ReadEvents();
    // A watch that reports its own moves forever never falls quiet.
    for (int i = 0; i < 50 && Ready(watch.GetDescriptor(), 100); ++i)
        concerned = watch.ReadEvents() || concerned;
    EXPECT_FALSE(Ready(watch.GetDescriptor(), 0)) << "the watch does not fall quiet";
    return concerned;
}

TEST(AlsaCardWatchTest, AChangeInTheWatchedFolderIsNoticed)
{
    QxTest::CTempFolder folder;
    std::string const cards = folder.Path() + "/snd";
    AudioHardware::CAlsaCardWatch watch(cards);
    ASSERT_GE(watch.GetDescriptor(), 0);
    EXPECT_FALSE(Ready(watch.GetDescriptor(), 0));

    // Beside the folder, while it is not there: nothing that concerns cards.
    std::ofstream(folder.Path() + "/other").put('x');
    if (Ready(watch.GetDescriptor(), 200)) {
        EXPECT_FALSE(watch.ReadEvents());
    }

    // The folder comes: noticed, and watched from now on.
    ASSERT_EQ(mkdir(cards.c_str(), 0700), 0);
    EXPECT_TRUE(Noticed(watch));

    // A card's device comes and goes in it: noticed each time.
    std::string const device = cards + "/controlC7";
    std::ofstream(device).put('x');
    EXPECT_TRUE(Noticed(watch));
    ASSERT_EQ(std::remove(device.c_str()), 0);
    EXPECT_TRUE(Noticed(watch));

    // A change beside the watched folder is not seen.
    std::ofstream(folder.Path() + "/another").put('x');
    EXPECT_FALSE(Ready(watch.GetDescriptor(), 200));

    // The folder goes and comes back: still watched.
    ASSERT_EQ(rmdir(cards.c_str()), 0);
    EXPECT_TRUE(Noticed(watch));
    ASSERT_EQ(mkdir(cards.c_str(), 0700), 0);
    EXPECT_TRUE(Noticed(watch));
    std::ofstream(device).put('x');
    EXPECT_TRUE(Noticed(watch));
}

} // namespace
