/*
 * Finds the user's home folder and the XDG configuration and cache folders, and creates a folder
 * that only the user may enter. XdgHome prefers an absolute environment value. Otherwise it joins
 * the home folder, itself taken from HOME or the password database, with a fallback name.
 */
#include "GT/Linux/UserFolders.h"

#include "GT/Com/FileFault.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace GT {

char const kApplicationFolderName[] = "qx-card-utility";

namespace {

std::string FromEnvironment(char const* name)
{
    char const* const value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string XdgHome(char const* variable, char const* fallback)
{
    std::string const value = FromEnvironment(variable);
    // Relative values are invalid and must be ignored.
    if (!value.empty() && value[0] == '/') {
        return value;
    }
    std::string const home = GetUserHomeDirectory();
    if (home.empty()) {
        return std::string();
    }
    // A home of "/" gives "/.config" rather than "//.config".
    return (home == "/" ? std::string() : home) + "/" + fallback;
}

} // namespace

std::string GetUserHomeDirectory()
{
    std::string const home = FromEnvironment("HOME");
    if (!home.empty() && home[0] == '/') {
        return home;
    }
    long const suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // The suggested buffer size is used only when it lies between 0 and 1 MiB; otherwise 16384
    // bytes are used.
    std::vector<char> buffer(suggested > 0 && suggested < 1048576 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return std::string();
    }
    return std::string(found->pw_dir);
}

std::string GetUserConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

std::string GetUserCacheHome()
{
    return XdgHome("XDG_CACHE_HOME", ".cache");
}

bool MakePrivateDirectory(std::string const& path)
{
    if (path.empty()) {
        return false;
    }
    // Create the missing levels from the top down.
    std::string::size_type position = 0;
    for (;;) {
        // The search starts past index 0, so "/a/b" is walked as "/a" then "/a/b", and the root
        // itself is never tested.
        position = path.find('/', position + 1);
        std::string const level = path.substr(0, position);
        struct stat existing;
        bool const missing = !level.empty() && lstat(level.c_str(), &existing) != 0;
        // Only missing levels are created, each with mode 0700. EEXIST is accepted, as happens
        // when another process creates the level in between.
        if (missing && (!FileFault::Pass(FileFault::eOperationMakeDirectory, level) || mkdir(level.c_str(), 0700) != 0)
            && errno != EEXIST) {
            return false;
        }
        if (position == std::string::npos) {
            break;
        }
    }
    struct stat status;
    // lstat rejects a symbolic link at the final path, and the folder must belong to the effective
    // user.
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        return false;
    }
    // Permission bits other than 0700 are corrected and then read back to confirm the change.
    if ((status.st_mode & 07777) != 0700) {
        if (chmod(path.c_str(), 0700) != 0) {
            return false;
        }
        if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || (status.st_mode & 07777) != 0700) {
            return false;
        }
    }
    return true;
}

} // namespace GT
