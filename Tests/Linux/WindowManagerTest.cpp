// The real program under a window manager on a virtual X display, started and
// quit as a desktop user does (the window found by its title, Ctrl+Q): the
// window comes back where it was left, follows a move, is placed only where
// its frame fits, and keeps the size and place its layout is made for.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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

// What a session reported, each kind of fact in order: the frames, the
// positions stored at each quit, the actions the window manager offered and
// the window's states.
struct CSession {
    std::vector<CFrame> mFrames;
    std::vector<std::int32_t> mStored;
    std::vector<std::vector<std::string>> mActions;
    std::vector<std::vector<std::string>> mStates;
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
        } else if (word == "actions" || word == "state") {
            std::vector<std::string> atoms;
            for (std::string atom; fields >> atom;) {
                atoms.push_back(atom);
            }
            (word == "actions" ? session.mActions : session.mStates).push_back(atoms);
        }
    }
    return session;
}

bool Holds(std::vector<std::string> const& atoms, std::string const& atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

std::int32_t const kScreenWidth = 1024;
std::int32_t const kScreenHeight = 768;

// The real program under the window manager on a virtual screen of the size
// above, with the program's preferences in the session's scratch home.
class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (char const* tool : {"xvfb-run", "xdotool", "openbox", "xprop", "xwininfo", "python3"}) {
            if (!QxTest::HasProgram(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        if (!GT::IsFileValid(QxTest::CProgramSession::Program())) {
            GTEST_SKIP() << "the program is not built";
        }
    }

    // Runs the session's steps; its whole report, which must end well.
    std::string Run(std::vector<std::string> const& steps)
    {
        std::vector<std::string> command = {"xvfb-run", "-a", "-s",
            "-screen 0 " + std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
            std::string(QX_SOURCE_DIR) + "/Tests/Linux/window-manager-session", QxTest::CProgramSession::Program()};
        command.insert(command.end(), steps.begin(), steps.end());
        std::string out;
        std::string err;
        int const status = QxTest::RunProgram(command, &out, &err);
        EXPECT_EQ(0, status) << out << err;
        return out;
    }

    QxTest::CProgramSession const mSurroundings;
};

void ExpectFrameAt(std::int32_t left, std::int32_t top, CFrame const& frame, std::string const& out)
{
    EXPECT_EQ(left, frame.mLeft) << out;
    EXPECT_EQ(top, frame.mTop) << out;
}

TEST_F(WindowManagerTest, TheWindowReturnsWhereItWasLeftFollowsAMoveAndKeepsItsSize)
{
    int const cycles = 5;
    std::int32_t const movedLeft = 300;
    std::int32_t const movedTop = 200;
    std::string const out = Run({"plain", std::to_string(cycles), "move", std::to_string(movedLeft),
        std::to_string(movedTop), "plain", "2", "maximise", "fullscreen"});
    CSession const session = Parse(out);
    // The plain cycles, the move (two frames), two more plain cycles, the
    // maximise and the fullscreen attempts (two frames each).
    ASSERT_EQ(static_cast<std::size_t>(cycles + 8), session.mFrames.size()) << out;
    ASSERT_EQ(static_cast<std::size_t>(cycles + 5), session.mStored.size()) << out;
    ASSERT_EQ(1u, session.mActions.size()) << out;
    ASSERT_EQ(1u, session.mStates.size()) << out;

    // Every start shows the frame where the last quit stored it, and every
    // quit stores where the frame is.
    CFrame const first = session.mFrames[0];
    for (int i = 0; i < cycles; ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i));
        ExpectFrameAt(first.mLeft, first.mTop, session.mFrames[i], out);
        EXPECT_EQ(CMainWindow::PackWindowPosition(first.mLeft, first.mTop), session.mStored[i]) << out;
    }
    // The place is somewhere else than the one the window is moved to.
    ASSERT_FALSE(first.mLeft == movedLeft && first.mTop == movedTop) << out;

    // Moved: shown there, stored there, and shown there again at every later
    // start, the maximise and fullscreen attempts included.
    ExpectFrameAt(first.mLeft, first.mTop, session.mFrames[cycles], out);
    std::int32_t const moved = CMainWindow::PackWindowPosition(movedLeft, movedTop);
    for (std::size_t i = cycles + 1; i < session.mFrames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ExpectFrameAt(movedLeft, movedTop, session.mFrames[i], out);
        EXPECT_EQ(first.mWidth, session.mFrames[i].mWidth) << out;
        EXPECT_EQ(first.mHeight, session.mFrames[i].mHeight) << out;
    }
    for (std::size_t i = cycles; i < session.mStored.size(); ++i) {
        SCOPED_TRACE("quit " + std::to_string(i));
        EXPECT_EQ(moved, session.mStored[i]) << out;
    }

    // The window manager offers no maximising, and a request to go
    // fullscreen does not hold.
    EXPECT_FALSE(Holds(session.mActions[0], "_NET_WM_ACTION_MAXIMIZE_HORZ")) << out;
    EXPECT_FALSE(Holds(session.mActions[0], "_NET_WM_ACTION_MAXIMIZE_VERT")) << out;
    EXPECT_FALSE(Holds(session.mStates[0], "_NET_WM_STATE_FULLSCREEN")) << out;
}

// A stored place is kept only where the whole frame fits on the screen. A
// place where the window's inside would fit but its frame would not is no
// place for it, as a place wholly off the screen is not: the window comes
// back where the window manager puts a window that has no place of its own.
TEST_F(WindowManagerTest, AStoredPlaceIsKeptOnlyWhereTheWholeFrameFits)
{
    std::string const first = Run({"plain", "1"});
    CSession const unplaced = Parse(first);
    ASSERT_EQ(1u, unplaced.mFrames.size()) << first;
    CFrame const own = unplaced.mFrames[0];
    // The last left and top edges at which the frame fits.
    std::int32_t const right = kScreenWidth - own.mWidth;
    std::int32_t const bottom = kScreenHeight - own.mHeight;
    struct {
        char const* mName;
        std::int32_t mLeft;
        std::int32_t mTop;
        bool mFits;
    } const places[] = {
        {"right edge on the screen's", right, 80, true},
        {"bottom edge on the screen's", 100, bottom, true},
        {"right edge 1 px off", right + 1, 80, false},
        {"bottom edge 1 px off", 100, bottom + 1, false},
        {"bottom edge 20 px off", 100, bottom + 20, false},
    };
    // The session learns again where the window manager puts the window.
    std::vector<std::string> steps = {"forget", "plain", "1"};
    for (auto const& place : places) {
        ASSERT_FALSE(place.mLeft == own.mLeft && place.mTop == own.mTop) << place.mName;
        steps.insert(steps.end(),
            {"place", std::to_string(CMainWindow::PackWindowPosition(place.mLeft, place.mTop)), "plain", "1"});
    }
    std::string const out = Run(steps);
    CSession const session = Parse(out);
    ASSERT_EQ(std::size(places) + 1, session.mFrames.size()) << out;
    ASSERT_EQ(std::size(places) + 1, session.mStored.size()) << out;
    ExpectFrameAt(own.mLeft, own.mTop, session.mFrames[0], out);
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].mName);
        std::int32_t const left = places[i].mFits ? places[i].mLeft : own.mLeft;
        std::int32_t const top = places[i].mFits ? places[i].mTop : own.mTop;
        ExpectFrameAt(left, top, session.mFrames[i + 1], out);
        EXPECT_EQ(CMainWindow::PackWindowPosition(left, top), session.mStored[i + 1]) << out;
    }
}

} // namespace
