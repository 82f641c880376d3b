// Outside programs the file layer starts: the desktop's opener for an item and
// the disk service's command-line tool for ejecting. Programs are started
// directly with their arguments, never through a shell.

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/MountInfo.h"

extern char** environ;

namespace GT {

namespace {

std::mutex& HooksMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

FShellOpener& InstalledOpener()
{
    static FShellOpener sOpener;
    return sOpener;
}

FCommandRunner& InstalledRunner()
{
    static FCommandRunner sRunner;
    return sRunner;
}

// Starts a program with its output sent nowhere; 0 when it could not start.
pid_t Spawn(std::vector<std::string> const& arguments)
{
    if (arguments.empty() || arguments[0].empty()) {
        return 0;
    }
    std::vector<char*> argv;
    for (std::string const& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return 0;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t process = 0;
    int const started = posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? process : 0;
}

// Waits for a process; true when it exited with status 0.
bool WaitSucceeded(pid_t process)
{
    int status = 0;
    for (;;) {
        pid_t const waited = waitpid(process, &status, 0);
        if (waited == process) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (waited < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The desktop's opener returns once the application is started, but in some
// desktops it runs the application itself; then it is left to finish on its
// own and the open counts as done.
bool OpenWithDesktop(std::string const& path)
{
    pid_t const process = Spawn(std::vector<std::string>{"xdg-open", path});
    if (process == 0) {
        return false;
    }
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        pid_t const waited = waitpid(process, &status, WNOHANG);
        if (waited == process) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (waited < 0 && errno != EINTR) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    try {
        std::thread([process]() { WaitSucceeded(process); }).detach();
    } catch (std::system_error const&) {
        // No thread to reap it: the finished opener stays a zombie until exit.
    }
    return true;
}

bool Run(std::vector<std::string> const& arguments)
{
    FCommandRunner runner;
    {
        std::lock_guard<std::mutex> lock(HooksMutex());
        runner = InstalledRunner();
    }
    return runner ? runner(arguments) : RunCommand(arguments);
}

} // namespace

bool RunCommand(std::vector<std::string> const& arguments)
{
    pid_t const process = Spawn(arguments);
    return process != 0 && WaitSucceeded(process);
}

FShellOpener SetShellOpener(FShellOpener const& opener)
{
    std::lock_guard<std::mutex> lock(HooksMutex());
    FShellOpener previous = InstalledOpener();
    InstalledOpener() = opener;
    return previous;
}

FCommandRunner SetCommandRunner(FCommandRunner const& runner)
{
    std::lock_guard<std::mutex> lock(HooksMutex());
    FCommandRunner previous = InstalledRunner();
    InstalledRunner() = runner;
    return previous;
}

bool OpenByShell(std::string const& path)
{
    // The resolved path begins with '/', so the opener can take it neither
    // for an option nor for an address.
    FSRef reference;
    std::string resolved;
    if (ToFSRef(path, reference) != kFileStatusNoError || ToPathName(reference, resolved) != kFileStatusNoError) {
        return false;
    }
    FShellOpener opener;
    {
        std::lock_guard<std::mutex> lock(HooksMutex());
        opener = InstalledOpener();
    }
    return opener ? opener(resolved) : OpenWithDesktop(resolved);
}

bool PrepareEject(std::string const& driveName)
{
    if (!IsDirectoryValid(driveName)) {
        return false;
    }
    std::string const resolved = ToAbsoluteName(driveName);
    CMountEntry mount;
    if (!FindMountOf(ParseMountInfo(ReadMountInfo()), resolved, mount) || !IsVolumeMount(mount)
        || !IsRemovableMount(mount)) {
        return false;
    }
    if (!Run(std::vector<std::string>{"udisksctl", "unmount", "--block-device", mount.mSource})) {
        return false;
    }
    // Powering off is a courtesy to the drive: a built-in card reader refuses
    // it, and the volume is already safe to remove.
    Run(std::vector<std::string>{"udisksctl", "power-off", "--block-device", mount.mSource});
    return true;
}

} // namespace GT
