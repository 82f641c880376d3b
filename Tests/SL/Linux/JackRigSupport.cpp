#include "SL/Linux/JackRigSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

extern char** environ;

namespace QxTest {

std::string RuntimeFolder()
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != '\0' ? runtime : ".";
}

std::string JackServerName(std::string const& purpose)
{
    return "qx-" + purpose + "-" + std::to_string(std::hash<std::string>()(RuntimeFolder()) % 1000000007u);
}

void UseAlsaConfiguration(std::string const& server, std::string const& fileName, std::string const& text)
{
    std::string const configuration = RuntimeFolder() + "/" + fileName;
    {
        std::ofstream out(configuration);
        out << text;
    }
    setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + configuration).c_str(), 1);
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    // The JACK plug-in names its clients after the program, the open's side,
    // pid and number, cut to 31 characters: a test program's long name would
    // lose the pid and number, and a client that a server left behind would
    // then clash with the next client of the same name on the new server.
    static char shortName[] = "qxtest";
    program_invocation_short_name = shortName;
}

bool CJackServer::Start(std::string const& log)
{
    for (char const* realtime : {"", "--no-realtime"}) {
        std::string const command = "exec jackd " + std::string(realtime) + " -n " + mName +
                                    " -d dummy -r 44100 -p 512 >'" + log + "' 2>&1";
        char const* arguments[] = {"sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&mPid, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0) {
            mPid = 0;
            return false;
        }
        std::string const wait = "jack_wait -s '" + mName + "' -w -t 10 >/dev/null 2>&1";
        if (std::system(wait.c_str()) == 0) {
            mReady = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // Ours, and not another of the same name that jack_wait found.
            if (waitpid(mPid, nullptr, WNOHANG) == 0)
                return true;
            mPid = 0;
            continue;
        }
        Kill();
    }
    return false;
}

void CJackServer::Kill()
{
    if (mPid == 0)
        return;
    kill(mPid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(mPid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(mPid, &status, WNOHANG) == 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, &status, 0);
    }
    mPid = 0;
}

void CJackServer::Crash()
{
    if (mPid == 0)
        return;
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    mPid = 0;
}

} // namespace QxTest
