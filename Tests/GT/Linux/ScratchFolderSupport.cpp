/*
 * Implements the scratch-folder, file and environment helpers for the Linux tests. The scratch
 * folder is made with mkdtemp under TMPDIR or /tmp and removed recursively on destruction;
 * CScopedEnvironment saves a variable's old value, sets or unsets it, and restores it on
 * destruction.
 */
#include "GT/Linux/ScratchFolderSupport.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace GTTest {

CScratchFolder::CScratchFolder()
{
    char const* const base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path; mkdtemp replaces the trailing XXXXXX in
    // place, hence the writable NUL-terminated buffer.
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/qx-gt-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    mPath = buffer.data();
}

CScratchFolder::~CScratchFolder()
{
    // Tests may leave folders without permissions behind; open them first.
    std::error_code error;
    // The error_code overloads keep the destructor from throwing; folders get 0700 so their
    // contents can be listed and deleted, and symlinks are skipped so chmod never reaches outside
    // the scratch folder.
    for (std::filesystem::recursive_directory_iterator i(mPath, error), end; !error && i != end; i.increment(error)) {
        if (i->is_directory(error) && !i->is_symlink(error)) {
            chmod(i->path().c_str(), 0700);
        }
    }
    std::filesystem::remove_all(mPath, error);
}

void WriteFile(std::string const& path, std::string const& contents)
{
    // Binary mode keeps NUL and carriage-return bytes as given; a failure to open is ignored.
    std::ofstream stream(path.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    stream << contents;
}

std::string ReadFile(std::string const& path)
{
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::string> ListFolder(std::string const& folder)
{
    std::vector<std::string> names;
    if (DIR* const directory = opendir(folder.c_str())) {
        while (dirent const* const entry = readdir(directory)) {
            std::string const name(entry->d_name);
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int ModeOf(std::string const& path)
{
    struct stat status;
    // lstat reports a symlink's own mode rather than its target's.
    if (lstat(path.c_str(), &status) != 0) {
        return -1;
    }
    return static_cast<int>(status.st_mode & 07777);
}

CScopedEnvironment::CScopedEnvironment(std::string const& name, char const* value) : mName(name), mHadValue(false)
{
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    char const* const old = std::getenv(name.c_str());
    if (old != nullptr) {
        mHadValue = true;
        mOldValue = old;
    }
    if (value != nullptr) {
        setenv(name.c_str(), value, 1);
    } else {
        unsetenv(name.c_str());
    }
}

CScopedEnvironment::~CScopedEnvironment()
{
    if (mHadValue) {
        setenv(mName.c_str(), mOldValue.c_str(), 1);
    } else {
        unsetenv(mName.c_str());
    }
}

} // namespace GTTest
