// The real program started headless, as the README's run command starts it,
// on a machine whose ALSA lists a JACK PCM while no JACK server of that name
// runs: starting and quitting open no PCM, so neither libjack nor ALSA has
// anything to say on the standard error.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <sstream>
#include <string>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "Linux/ProgramSessionSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(AlsaQuietStartTest, StartingAndQuittingPrintsNoSoundLibraryLine)
{
    std::string const program = QxTest::CProgramSession::Program();
    std::string const script = std::string(QX_SOURCE_DIR) + "/scripts/run";
    for (char const* tool : {"xvfb-run", "xdotool", "import"}) {
        if (!QxTest::HasProgram(tool))
            GTEST_SKIP() << tool << " is not installed";
    }
    if (!GT::IsFileValid(program))
        GTEST_SKIP() << "the program is not built";
    QxTest::CProgramSession const session;
    // The stock ALSA configuration, whatever the caller's.
    GTTest::CScopedEnvironment const alsa("ALSA_CONFIG_PATH", nullptr);
    std::string const server = "qx-no-server-" + std::to_string(getpid());
    GTTest::CScopedEnvironment const jack("JACK_DEFAULT_SERVER", server.c_str());

    std::string out;
    std::string err;
    int const status = QxTest::RunProgram({"xvfb-run", "-a", "-s", "-screen 0 800x600x24", script,
                                           "--headless-session", program, session.Home() / "screenshot.png"},
                                          &out, &err);
    ASSERT_EQ(0, status) << out << err;
    ASSERT_NE(std::string::npos, out.find("The application quit (status 0)")) << out;
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        std::string const lower = Lower(line);
        EXPECT_EQ(std::string::npos, lower.find("jack")) << line;
        EXPECT_EQ(std::string::npos, lower.find("alsa")) << line;
        EXPECT_EQ(std::string::npos, lower.find("snd_")) << line;
    }
}

} // namespace
