#include "SL/Linux/JackRigSupport.h"

#include "SL/Com/File/AudioFixtureSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

extern char** environ;

namespace QxTest {

namespace {

std::atomic<bool> sSkippedForWant{false};

// The runtime folder made when XDG_RUNTIME_DIR is unset; never destroyed but
// at exit, and only when nothing is left in it to look at.
CTempFolder* sPrivateRuntime = nullptr;

void RemovePrivateRuntime()
{
    if (::testing::UnitTest::GetInstance()->Passed() && !sSkippedForWant) {
        delete sPrivateRuntime;
        return;
    }
    std::fprintf(stderr, "The rig's files and logs are kept in %s\n", sPrivateRuntime->Path().c_str());
}

// Exits with kSkippedForWant once the last summary is out, when a test was
// skipped for want of something and none failed.
class CSkipStatus : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(::testing::UnitTest const& unitTest) override
    {
        if (sSkippedForWant && unitTest.Passed()) {
            std::fflush(stdout);
            std::exit(kSkippedForWant);
        }
    }
};

// The kernel sends a child its death signal when the thread that forked it
// ends, not the process, and the rig starts servers from short-lived threads
// too: so every such child is forked by one thread that lives as long as the
// process.
class CSpawner {
public:
    // Never destroyed: its thread runs until the process ends.
    static CSpawner& Instance()
    {
        static CSpawner* const spawner = new CSpawner;
        return *spawner;
    }

    pid_t Spawn(std::string const& command)
    {
        std::lock_guard<std::mutex> caller(mCaller);
        std::unique_lock<std::mutex> lock(mMutex);
        mCommand = &command;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mCommand == nullptr; });
        return mPid;
    }

private:
    CSpawner() { std::thread([this] { Run(); }).detach(); }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mChanged.wait(lock, [this] { return mCommand != nullptr; });
            mPid = Fork(*mCommand);
            mCommand = nullptr;
            mChanged.notify_all();
        }
    }

    static pid_t Fork(std::string const& command)
    {
        pid_t const parent = getpid();
        char const* arguments[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t const pid = fork();
        if (pid == 0) {
            // A parent that ended before the signal was asked for sends none.
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
                _exit(127);
            execve("/bin/sh", const_cast<char**>(arguments), environ);
            _exit(127);
        }
        return pid < 0 ? 0 : pid;
    }

    std::mutex mCaller;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string const* mCommand = nullptr;
    pid_t mPid = 0;
};

} // namespace

std::string RuntimeFolder()
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0')
        return runtime;
    static std::string const folder = [] {
        // The test framework is made first, so that it is still there when
        // the folder is removed at exit.
        ::testing::UnitTest::GetInstance();
        sPrivateRuntime = new CTempFolder;
        std::atexit(RemovePrivateRuntime);
        return sPrivateRuntime->Path();
    }();
    return folder;
}

std::string JackServerName(std::string const& purpose)
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::string const key = runtime != nullptr && *runtime != '\0'
                                ? std::string(runtime)
                                : std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    return "qx-" + purpose + "-" + std::to_string(std::hash<std::string>()(key) % 1000000007u);
}

bool JackWorksHere()
{
    char const* running = std::getenv("QX_JACK_RUNNING");
    return running != nullptr && std::string(running) == "1";
}

pid_t SpawnTiedToProcess(std::string const& command)
{
    return CSpawner::Instance().Spawn(command);
}

void NoteSkippedForWant()
{
    if (!sSkippedForWant.exchange(true))
        ::testing::UnitTest::GetInstance()->listeners().Append(new CSkipStatus);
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
        mPid = SpawnTiedToProcess(command);
        if (mPid == 0)
            return false;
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
