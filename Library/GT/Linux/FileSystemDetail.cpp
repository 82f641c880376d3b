/*
 * Supplies the low-level steps the file layer builds on: splitting paths, naming and creating
 * temporary siblings, reading, writing, listing and syncing through descriptors. Each wrapper of a
 * system call first asks FileFault::Pass and fails as the call would when the seam refuses.
 * ReplaceFileContents chains them in a fixed order: create a part copy, write it, sync it, close
 * it, rename it over the target, then sync the folder so the rename itself survives a crash.
 */
#include "GT/Linux/FileSystemDetail.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GT/Com/FileFault.h"
#include "GT/Com/String.h"

namespace GT {
namespace FileSystemDetail {

namespace {

// The loop stops at one character, so "/" and "///" both become "/" rather than empty.
std::string WithoutTrailingSlashes(std::string const& path)
{
    std::string trimmed(path);
    while (trimmed.size() > 1 && trimmed[trimmed.size() - 1] == '/') {
        trimmed.resize(trimmed.size() - 1);
    }
    return trimmed;
}

} // namespace

// Traced: "/a/b/" trims to "/a/b" and gives "/a"; "/a" finds its slash at 0 and gives "/"; "name"
// has no slash and gives ".".
std::string ParentOf(std::string const& path)
{
    std::string const trimmed = WithoutTrailingSlashes(path);
    std::string::size_type const slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return trimmed.substr(0, slash);
}

// Trailing slashes are not trimmed here, so "/a/" gives "" while ParentOf("/a/") gives "/".
std::string LeafOf(std::string const& path)
{
    std::string::size_type const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name is the prefix, the process id, the counter and the low 24 bits of the steady clock as
// six hex digits. For example, prefix ".qx-", pid 1234, count 0 and stamp 0xabc give
// ".qx-1234-0-000abc.tmp". The counter separates calls in one process, and the root case avoids a
// "//" in the path.
std::string UniqueSiblingName(std::string const& folder, char const* prefix)
{
    static std::atomic<unsigned> sCounter(0);
    unsigned const count = sCounter.fetch_add(1);
    unsigned const stamp = static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFu);
    std::string const name = FormatString("%s%ld-%u-%06x.tmp", prefix, static_cast<long>(getpid()), count, stamp);
    return folder == "/" ? "/" + name : folder + "/" + name;
}

char const kPartCopyPrefix[] = ".qx-part-";

std::string TemporarySiblingName(std::string const& folder)
{
    return UniqueSiblingName(folder, ".qx-");
}

// O_EXCL never opens an existing file and O_NOFOLLOW refuses a link. Only EEXIST moves on to a
// fresh name; any other error, or 100 collisions in a row, fails with -1.
int CreateTemporaryFile(std::string const& folder, mode_t mode, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string const candidate = UniqueSiblingName(folder, kPartCopyPrefix);
        if (!FileFault::Pass(FileFault::eOperationCreate, candidate)) {
            return -1;
        }
        int const descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (descriptor >= 0) {
            path = candidate;
            return descriptor;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// The member is cleared before closing, so the destructor or a second Close never closes the same
// number twice. An empty wrapper counts as a successful close.
bool CDescriptor::Close()
{
    int const descriptor = mDescriptor;
    mDescriptor = -1;
    return descriptor < 0 || close(descriptor) == 0;
}

// Only EINTR is retried. A short count or 0 at the end of the file goes back to the caller as it
// is.
ssize_t ReadSome(int descriptor, char* data, std::size_t size, std::string const& path)
{
    if (!FileFault::Pass(FileFault::eOperationRead, path)) {
        return -1;
    }
    for (;;) {
        ssize_t const got = read(descriptor, data, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

int StatusAt(int folder, char const* name, std::string const& path, struct stat& status)
{
    if (!FileFault::Pass(FileFault::eOperationStatus, path)) {
        return -1;
    }
    return fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW);
}

int StatusOfOpen(int descriptor, std::string const& path, struct stat& status)
{
    if (!FileFault::Pass(FileFault::eOperationStatusOpen, path)) {
        return -1;
    }
    return fstat(descriptor, &status);
}

// O_NONBLOCK keeps the open from hanging on a FIFO with no writer. The type is checked with fstat
// on the descriptor actually opened. On any failure the CDescriptor closes it; only success hands
// it over through Release.
int OpenRegularFile(std::string const& path)
{
    if (path.empty() || !FileFault::Pass(FileFault::eOperationOpen, path)) {
        return -1;
    }
    CDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!file.IsValid() || StatusOfOpen(file.Get(), path, status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    // Reads of a regular file never wait; the flag is dropped all the same.
    int const flags = fcntl(file.Get(), F_GETFL);
    if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return -1;
    }
    return file.Release();
}

// The folder is duplicated because closedir closes the descriptor it owns, which leaves the
// caller's open. The duplicate shares the caller's offset, hence the rewind. Found entries are
// appended to entries, which is never cleared first.
bool ListFolder(int folder, std::string const& path, std::vector<CFolderEntry>& entries)
{
    if (!FileFault::Pass(FileFault::eOperationList, path)) {
        return false;
    }
    int const copy = dup(folder);
    if (copy < 0) {
        return false;
    }
    DIR* const directory = fdopendir(copy);
    if (directory == nullptr) {
        close(copy);
        return false;
    }
    rewinddir(directory);
    bool listed = true;
    for (;;) {
        // readdir answers null both at the end and on error, and only a changed errno tells them
        // apart.
        errno = 0;
        dirent const* const entry = readdir(directory);
        if (entry == nullptr) {
            listed = errno == 0;
            break;
        }
        std::string const name(entry->d_name);
        if (name != "." && name != "..") {
            entries.push_back(CFolderEntry{name, entry->d_type});
        }
    }
    closedir(directory);
    return listed;
}

// The seam is skipped for an empty write, which succeeds at once. A partial write resumes from the
// first byte not yet written.
bool WriteAll(int descriptor, char const* data, std::size_t size, std::string const& path)
{
    if (size > 0 && !FileFault::Pass(FileFault::eOperationWrite, path)) {
        return false;
    }
    while (size > 0) {
        ssize_t const written = write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SyncFile(int descriptor, std::string const& path)
{
    return FileFault::Pass(FileFault::eOperationSync, path) && fsync(descriptor) == 0;
}

bool RenameItem(std::string const& from, std::string const& to)
{
    return FileFault::PassRename(from, to) && rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveItem(std::string const& path)
{
    return FileFault::Pass(FileFault::eOperationRemove, path) && unlink(path.c_str()) == 0;
}

// These errors come from file systems that cannot sync a folder, so they count as success.
bool SyncDirectory(std::string const& folder)
{
    if (!FileFault::Pass(FileFault::eOperationSync, folder)) {
        return false;
    }
    int const descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    bool synced = fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EBADF;
    close(descriptor);
    return synced;
}

// Data is synced and the descriptor closed before the rename, so the target only ever names
// complete contents; a failed close also fails the whole write. If the final folder sync fails,
// the answer is false even though the rename has already happened.
bool ReplaceFileContents(std::string const& path, std::string const& contents, mode_t mode)
{
    std::string const folder = ParentOf(path);
    std::string temporary;
    int const descriptor = CreateTemporaryFile(folder, mode, temporary);
    if (descriptor < 0) {
        return false;
    }
    bool written = WriteAll(descriptor, contents.data(), contents.size(), temporary) && SyncFile(descriptor, temporary);
    written = (close(descriptor) == 0) && written;
    if (!written || !RenameItem(temporary, path)) {
        RemoveItem(temporary);
        return false;
    }
    return SyncDirectory(folder);
}

} // namespace FileSystemDetail
} // namespace GT
