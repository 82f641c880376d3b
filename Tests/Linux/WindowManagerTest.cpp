// The real program under a window manager on a virtual X display, started and
// quit as a desktop user does (the window found by its title, Ctrl+Q): the
// window comes back where it was left, follows a move, and keeps the size its
// layout is made for.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "Linux/ProgramSessionSupport.h"
#include "Linux/Source/MainWindow.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

struct CFrame {
    std::int32_t mLeft;
    std::int32_t mTop;
    std::int32_t mWidth;
    std::int32_t mHeight;
};

// What the session reported: the frame of each start and the position
// stored at each quit, in order.
struct CSession {
    std::vector<CFrame> mFrames;
    std::vector<std::int32_t> mStored;
};

CSession Parse(std::string const& out)
{
    CSession session;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "frame") {
            CFrame frame{};
            fields >> frame.mLeft >> frame.mTop >> frame.mWidth >> frame.mHeight;
            session.mFrames.push_back(frame);
        } else if (word == "stored") {
            std::int32_t value = 0;
            fields >> value;
            session.mStored.push_back(value);
        }
    }
    return session;
}

TEST(WindowManagerTest, TheWindowReturnsWhereItWasLeftFollowsAMoveAndKeepsItsSize)
{
    std::string const program = QxTest::CProgramSession::Program();
    std::string const script = std::string(QX_SOURCE_DIR) + "/Tests/Linux/window-manager-session";
    for (char const* tool : {"xvfb-run", "xdotool", "openbox", "xprop", "xwininfo"}) {
        if (!QxTest::HasProgram(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    if (!GT::IsFileValid(program)) {
        GTEST_SKIP() << "the program is not built";
    }
    QxTest::CProgramSession const surroundings;

    int const cycles = 5;
    std::string out;
    std::string err;
    int const status = QxTest::RunProgram({"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", script, program,
                                              std::to_string(cycles), "move", "300", "200", "maximise"},
        &out, &err);
    ASSERT_EQ(0, status) << out << err;
    CSession const session = Parse(out);
    // Five plain cycles, the move and the maximise attempt (two frames).
    ASSERT_EQ(static_cast<std::size_t>(cycles + 3), session.mFrames.size()) << out;
    ASSERT_EQ(static_cast<std::size_t>(cycles + 2), session.mStored.size()) << out;

    // Every start shows the frame where the last quit stored it, and every
    // quit stores where the frame is.
    for (int i = 0; i < cycles; ++i) {
        std::int32_t left = 0;
        std::int32_t top = 0;
        CMainWindow::UnpackWindowPosition(session.mStored[i], left, top);
        EXPECT_EQ(session.mFrames[0].mLeft, left) << "cycle " << i << "\n" << out;
        EXPECT_EQ(session.mFrames[0].mTop, top) << "cycle " << i << "\n" << out;
        EXPECT_EQ(session.mFrames[0].mLeft, session.mFrames[i].mLeft) << "cycle " << i;
        EXPECT_EQ(session.mFrames[0].mTop, session.mFrames[i].mTop) << "cycle " << i;
    }

    // Moved once: stored where the frame was moved to.
    CFrame const moved = session.mFrames[cycles];
    EXPECT_EQ(CMainWindow::PackWindowPosition(moved.mLeft, moved.mTop), session.mStored[cycles]) << out;

    // Neither a double click on the title bar nor a request for a larger
    // size changes the window: its frame keeps its size and place.
    CFrame const before = session.mFrames[cycles + 1];
    CFrame const after = session.mFrames[cycles + 2];
    EXPECT_EQ(before.mWidth, after.mWidth) << out;
    EXPECT_EQ(before.mHeight, after.mHeight) << out;
    EXPECT_EQ(before.mLeft, after.mLeft) << out;
    EXPECT_EQ(before.mTop, after.mTop) << out;
    EXPECT_EQ(CMainWindow::PackWindowPosition(after.mLeft, after.mTop), session.mStored[cycles + 1]) << out;
}

} // namespace
