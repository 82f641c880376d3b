// The real program on a virtual X display, run as the README's run command
// runs it headless: it starts, shows its main window, is photographed, quits
// through its menu's shortcut and leaves its preferences written.

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "Linux/ProgramSessionSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

TEST(ApplicationTest, StartsShowsItsWindowAndQuitsThroughItsMenuWithThePreferencesWritten)
{
    std::string const program = QxTest::CProgramSession::Program();
    std::string const script = std::string(QX_SOURCE_DIR) + "/scripts/run";
    for (char const* tool : {"xvfb-run", "xdotool", "import"}) {
        if (!QxTest::HasProgram(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    if (!GT::IsFileValid(program)) {
        GTEST_SKIP() << "the program is not built";
    }
    QxTest::CProgramSession const session;
    GTTest::CScratchFolder const& home = session.Home();
    std::string const& config = session.ConfigFolder();

    std::string const shot = home / "screenshot.png";
    std::string out;
    std::string err;
    int const status = QxTest::RunProgram({"xvfb-run", "-a", "-s", "-screen 0 800x600x24", script,
                                              "--headless-session", program, shot},
        &out, &err);
    ASSERT_EQ(0, status) << out << err;
    EXPECT_NE(std::string::npos, out.find("The application quit (status 0)")) << out;

    // The window is in the picture: the menu bar's light grey at the top
    // left, where the bare screen would be black.
    QImage const picture(QString::fromStdString(shot));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(qGray(picture.pixel(4, 4)), 128);

    // Quitting stored the window's position and the domain's preferences.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    ASSERT_TRUE(GT::ScanDirectory(config + "/qx-card-utility", folders, files));
    ASSERT_EQ(1u, files.size());
    std::string text;
    {
        QxTest::CBytes const bytes = QxTest::ReadFile(files[0]);
        text.assign(bytes.begin(), bytes.end());
    }
    EXPECT_NE(std::string::npos, text.find("MainWindowPos=")) << text;
    EXPECT_NE(std::string::npos, text.find("Preference/RingBufferTime=0.600000000000000")) << text;
    EXPECT_NE(std::string::npos, text.find("Preference/DeviceBufferTime=0.060000000000000")) << text;
    EXPECT_NE(std::string::npos, text.find("Preference/VolumeName=")) << text;
}

} // namespace
