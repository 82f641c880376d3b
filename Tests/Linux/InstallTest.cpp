// The program installed as its README says (cmake --install to a prefix) and
// started from another folder as a user would: it finds its resources under
// the prefix, and when one of its pictures is missing it says which, on
// standard error and, where there is a display, in a box, and fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "Linux/ProgramSessionSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

TEST(InstallTest, TheInstalledProgramRunsFromAnotherFolderAndSaysWhichPictureIsMissing)
{
    std::string const build = GT::GetModuleDirectoryNameX();
    std::string const script = std::string(QX_SOURCE_DIR) + "/scripts/run";
    for (char const* tool : {"cmake", "xvfb-run", "xdotool", "import", "env", "timeout"}) {
        if (!QxTest::HasProgram(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    if (!GT::IsFileValid(build + "/qx-card-utility")) {
        GTEST_SKIP() << "the program is not built";
    }
    QxTest::CProgramSession const session;
    GTTest::CScratchFolder const& home = session.Home();
    std::string const prefix = home / "prefix";
    std::string const elsewhere = home / "elsewhere";
    ASSERT_TRUE(GT::MakeDirectory(elsewhere, false));

    std::string out;
    std::string err;
    ASSERT_EQ(0, QxTest::RunProgram({"cmake", "--install", build, "--prefix", prefix}, &out, &err)) << out << err;
    std::string const program = prefix + "/bin/qx-card-utility";
    std::string const resources = prefix + "/share/qx-card-utility";
    std::string const desktop = prefix + "/share/applications/qx-card-utility.desktop";
    for (std::string const& file : {program, resources + "/Bitmap/Pads64.bmp", resources + "/Bitmap/Background.bmp",
             resources + "/App.icns", resources + "/StringLists.txt", resources + "/Help.html", desktop,
             prefix + "/share/icons/hicolor/128x128/apps/qx-card-utility.png"}) {
        EXPECT_TRUE(GT::IsFileValid(file)) << file;
    }
    if (QxTest::HasProgram("desktop-file-validate")) {
        out.clear();
        err.clear();
        EXPECT_EQ(0, QxTest::RunProgram({"desktop-file-validate", desktop}, &out, &err)) << out << err;
        EXPECT_EQ("", out + err);
    }


    // Installed, started from another folder on a virtual display, and quit
    // through its menu's shortcut: it starts, so it found its pictures.
    out.clear();
    err.clear();
    std::string const shot = home / "screenshot.png";
    int const status = QxTest::RunProgram({"env", "-C", elsewhere, "xvfb-run", "-a", "-s", "-screen 0 800x600x24",
                                              script, "--headless-session", program, shot},
        &out, &err);
    ASSERT_EQ(0, status) << out << err;
    EXPECT_NE(std::string::npos, out.find("The application quit (status 0)")) << out;

    // A picture missing: without a display it says which on standard error
    // and fails at once; with one it also says so in a box, and fails once the
    // box is closed.
    std::string const dismiss =
        "\"$1\" & pid=$!\n"
        "w=$(timeout 60 xdotool search --sync --onlyvisible --name '^QX Card Utility$' | head -n 1) || true\n"
        "if [ -n \"$w\" ] && kill -0 \"$pid\" 2>/dev/null; then echo 'a box waits'; fi\n"
        "xdotool windowfocus --sync \"$w\" 2>/dev/null || true\n"
        "xdotool key --clearmodifiers Return\n"
        "status=0; wait \"$pid\" || status=$?\n"
        "echo \"status $status\"\n";
    struct {
        char const* mPicture;
        bool mDisplay;
    } const cases[] = {{"Pads64.bmp", false}, {"Background.bmp", true}};
    for (auto const& c : cases) {
        std::string const picture = resources + "/Bitmap/" + c.mPicture;
        std::string const aside = home / c.mPicture;
        ASSERT_EQ(0, std::rename(picture.c_str(), aside.c_str()));
        out.clear();
        err.clear();
        if (c.mDisplay) {
            EXPECT_EQ(0, QxTest::RunProgram({"env", "-C", elsewhere, "xvfb-run", "-a", "-s",
                                                "-screen 0 800x600x24", "bash", "-c", dismiss, "session", program},
                             &out, &err))
                << out << err;
            EXPECT_NE(std::string::npos, out.find("a box waits")) << out << err;
            EXPECT_NE(std::string::npos, out.find("status 1")) << out << err;
        } else {
            GTTest::CScopedEnvironment const offscreen("QT_QPA_PLATFORM", "offscreen");
            EXPECT_EQ(1, QxTest::RunProgram({"env", "-C", elsewhere, "timeout", "60", program}, &out, &err))
                << out << err;
        }
        EXPECT_NE(std::string::npos, err.find(picture)) << c.mPicture << "\n" << err;
        ASSERT_EQ(0, std::rename(aside.c_str(), picture.c_str()));
    }
}

} // namespace
