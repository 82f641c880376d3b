// Changes to files and folder trees. Trees are walked through folder
// descriptors (openat and friends with O_NOFOLLOW), so a symbolic link inside
// a tree is always acted on as the link itself and never leads the walk out of
// the tree.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "GT/Com/FileFault.h"
#include "GT/Linux/FileSystem.h"
#include "GT/Linux/FileSystemDetail.h"

namespace GT {

namespace {

using FileSystemDetail::ParentOf;
using FileSystemDetail::LeafOf;
using FileSystemDetail::CDescriptor;
using FileSystemDetail::StatusAt;
using FileSystemDetail::StatusOfOpen;
using FileFault::Pass;

// The path of an item inside a tree, for the fault seam's records.
std::string Child(std::string const& where, std::string const& name)
{
    return where + "/" + name;
}

// Deeper trees are refused rather than using up the process's descriptors.
int const kMaxTreeDepth = 256;

// The names inside the open folder at path, without "." and "..".
bool ListNames(int folder, std::string const& path, std::vector<std::string>& names)
{
    std::vector<FileSystemDetail::CFolderEntry> entries;
    if (!FileSystemDetail::ListFolder(folder, path, entries)) {
        return false;
    }
    for (FileSystemDetail::CFolderEntry const& entry : entries) {
        names.push_back(entry.mName);
    }
    return true;
}

int OpenFolderAt(int parent, char const* name)
{
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The read and write loop of every copy: blocks from one descriptor to the
// other until the end of the source, asking the step (when there is one)
// before each block and at the end. The bytes copied go to copied.
FileSystemDetail::ECopyResult CopyData(int from, std::string const& source, int to, std::string const& target,
    std::size_t blockSize,
    boost::function<bool(std::int64_t, bool)> const& step, std::int64_t& copied)
{
    // Left uninitialised: every byte written was read first, and zeroing a
    // large block per copy costs more than copying a sample.
    std::unique_ptr<char[]> const block(new char[blockSize]);
    copied = 0;
    for (;;) {
        if (step && !step(copied, false)) {
            return FileSystemDetail::eCopyStopped;
        }
        ssize_t const count = FileSystemDetail::ReadSome(from, block.get(), blockSize, source);
        if (count < 0) {
            return FileSystemDetail::eCopyFailed;
        }
        if (count == 0) {
            return !step || step(copied, true) ? FileSystemDetail::eCopyDone : FileSystemDetail::eCopyStopped;
        }
        if (!FileSystemDetail::WriteAll(to, block.get(), static_cast<std::size_t>(count), target)) {
            return FileSystemDetail::eCopyFailed;
        }
        copied += count;
    }
}

bool CopyData(int from, std::string const& source, int to, std::string const& target)
{
    std::int64_t copied = 0;
    return CopyData(from, source, to, target, 1024 * 1024, boost::function<bool(std::int64_t, bool)>(), copied)
        == FileSystemDetail::eCopyDone;
}

// A reservation the file system does not offer (FUSE and some FAT drivers
// refuse it in these ways) is no failure; running out of room is.
bool IsReservationUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EPERM || error == ENOSYS;
}

bool Reserve(int descriptor, std::string const& path, std::int64_t size)
{
    if (size <= 0) {
        return true;
    }
    for (;;) {
        if (Pass(FileFault::eOperationReserve, path) && fallocate(descriptor, 0, 0, static_cast<off_t>(size)) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return IsReservationUnsupported(errno);
        }
    }
}

// Cuts the file to the bytes copied when it is longer (a reservation that ran
// past a source which shrank meanwhile). A file of the right length is left
// alone: some drivers refuse even a cut to the current length.
bool TrimTo(int descriptor, std::string const& path, std::int64_t length)
{
    struct stat status;
    if (StatusOfOpen(descriptor, path, status) != 0) {
        return false;
    }
    if (status.st_size <= length) {
        return true;
    }
    return Pass(FileFault::eOperationTrim, path) && ftruncate(descriptor, static_cast<off_t>(length)) == 0;
}

// Deletes everything inside an open folder; goes on past failures and reports
// whether everything went.
bool RemoveContents(int folder, std::string const& where, int depth)
{
    if (depth > kMaxTreeDepth) {
        return false;
    }
    std::vector<std::string> names;
    bool removed = ListNames(folder, where, names);
    for (std::string const& name : names) {
        struct stat status;
        if (StatusAt(folder, name.c_str(), Child(where, name), status) != 0) {
            // Gone since it was listed: nothing left to remove.
            if (errno != ENOENT) {
                removed = false;
            }
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            CDescriptor child(OpenFolderAt(folder, name.c_str()));
            if (!child.IsValid() || !RemoveContents(child.Get(), Child(where, name), depth + 1)) {
                removed = false;
                continue;
            }
            child.Close();
            if (!Pass(FileFault::eOperationRemove, Child(where, name)) || unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
                removed = false;
            }
        } else if (!Pass(FileFault::eOperationRemove, Child(where, name)) || unlinkat(folder, name.c_str(), 0) != 0) {
            removed = false;
        }
    }
    return removed;
}

// Copies everything inside the open folder from into the open folder to.
// Files are synced; links are copied as links; other special items (pipes,
// sockets, devices) cannot be copied and fail the copy.
bool CopyContents(int from, std::string const& origin, int to, std::string const& where, int depth)
{
    if (depth > kMaxTreeDepth) {
        return false;
    }
    std::vector<std::string> names;
    if (!ListNames(from, origin, names)) {
        return false;
    }
    for (std::string const& name : names) {
        char const* const item = name.c_str();
        std::string const path = Child(where, name);
        std::string const sourcePath = Child(origin, name);
        struct stat status;
        if (StatusAt(from, item, sourcePath, status) != 0) {
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            // The owner keeps full access so that the copy can be filled.
            if (!Pass(FileFault::eOperationMakeDirectory, path) || mkdirat(to, item, (status.st_mode & 0777) | 0700) != 0) {
                return false;
            }
            CDescriptor source(OpenFolderAt(from, item));
            CDescriptor target(OpenFolderAt(to, item));
            if (!source.IsValid() || !target.IsValid() || !CopyContents(source.Get(), sourcePath, target.Get(), path, depth + 1)
                || !FileSystemDetail::SyncFile(target.Get(), path)) {
                return false;
            }
        } else if (S_ISREG(status.st_mode)) {
            if (!Pass(FileFault::eOperationOpen, sourcePath)) {
                return false;
            }
            CDescriptor source(openat(from, item, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened;
            if (!source.IsValid() || StatusOfOpen(source.Get(), sourcePath, opened) != 0 || !S_ISREG(opened.st_mode)) {
                return false;
            }
            if (!Pass(FileFault::eOperationCreate, path)) {
                return false;
            }
            CDescriptor target(openat(to, item, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 0777));
            if (!target.IsValid() || !CopyData(source.Get(), sourcePath, target.Get(), path) || !FileSystemDetail::SyncFile(target.Get(), path)
                || !target.Close()) {
                return false;
            }
        } else if (S_ISLNK(status.st_mode)) {
            if (status.st_size < 0 || status.st_size > 65536) {
                return false;
            }
            std::vector<char> text(static_cast<std::size_t>(status.st_size) + 1);
            ssize_t const length = readlinkat(from, item, text.data(), text.size());
            if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
                return false;
            }
            if (!Pass(FileFault::eOperationCreate, path)
                || symlinkat(std::string(text.data(), static_cast<std::size_t>(length)).c_str(), to, item) != 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Opens the permissions of the item name inside the open folder parent; a
// folder's children follow once the folder itself was opened. Links are left
// alone. Failures only end their branch.
void AllowAccessAt(int parent, char const* name, std::string const& path, int depth)
{
    struct stat status;
    if (depth > kMaxTreeDepth || StatusAt(parent, name, path, status) != 0) {
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        if (!Pass(FileFault::eOperationChangeMode, path) || fchmodat(parent, name, kDirectoryAccessAll, 0) != 0) {
            return;
        }
        CDescriptor folder(OpenFolderAt(parent, name));
        std::vector<std::string> names;
        if (!folder.IsValid() || !ListNames(folder.Get(), path, names)) {
            return;
        }
        for (std::string const& child : names) {
            AllowAccessAt(folder.Get(), child.c_str(), Child(path, child), depth + 1);
        }
    } else if (S_ISREG(status.st_mode)) {
        if (Pass(FileFault::eOperationChangeMode, path)) {
            fchmodat(parent, name, kFileAccessAll, 0);
        }
    }
}

// Whether the folder at path is the folder with the given identity or lies
// inside it. A level whose status cannot be read may be that folder: it
// counts as inside.
bool IsInside(std::string const& path, dev_t device, ino_t node)
{
    std::string current = ToAbsoluteName(path);
    for (;;) {
        struct stat status;
        EItemStatus const found = QueryItem(current, status, true);
        if (found == eItemUnreadable || (found == eItemPresent && status.st_dev == device && status.st_ino == node)) {
            return true;
        }
        std::string const parent = ParentOf(current);
        if (parent == current) {
            return false;
        }
        current = parent;
    }
}

bool RemoveTree(std::string const& path)
{
    CDescriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsValid()) {
        return false;
    }
    bool removed = RemoveContents(folder.Get(), path, 0);
    folder.Close();
    return Pass(FileFault::eOperationRemove, path) && rmdir(path.c_str()) == 0 && removed;
}

} // namespace

bool RemoveFile(std::string const& path)
{
    // unlink(2) never removes a folder: no status is asked first, so an item
    // whose status cannot be read is still removed.
    return !path.empty() && FileSystemDetail::RemoveItem(path);
}

bool RemoveDirectoryX(std::string const& path)
{
    struct stat status;
    if (QueryItem(path, status, false) != eItemPresent || !S_ISDIR(status.st_mode)) {
        return false;
    }
    return RemoveTree(path);
}

bool Rename(std::string const& oldName, std::string const& newName)
{
    return !oldName.empty() && !newName.empty() && FileSystemDetail::RenameItem(oldName, newName);
}

bool MakeDirectory(std::string const& name, bool allowAccessAll)
{
    // A name of PATH_MAX bytes or more can never be created; refusing it
    // also bounds the recursion below.
    if (name.empty() || name.size() >= PATH_MAX) {
        return false;
    }
    if (IsDirectoryValid(name)) {
        return true;
    }
    std::string const parent = ParentOf(name);
    if (parent != name && !IsDirectoryValid(parent) && !MakeDirectory(parent, allowAccessAll)) {
        return false;
    }
    if (!Pass(FileFault::eOperationMakeDirectory, name)) {
        return false;
    }
    if (mkdir(name.c_str(), kDirectoryAccessAll) != 0) {
        return errno == EEXIST && IsDirectoryValid(name);
    }
    if (allowAccessAll && Pass(FileFault::eOperationChangeMode, name)) {
        // Best effort: FAT has no modes to change.
        chmod(name.c_str(), kDirectoryAccessAll);
    }
    return true;
}

bool CopyFileX(std::string const& srcFileName, std::string const& copyFileName, bool allowAccessAll)
{
    FileSystemDetail::CCopyRequest request;
    request.mCreateMode = FileSystemDetail::kSourceMode;
    if (FileSystemDetail::CopyRegularFile(srcFileName, copyFileName, request) != FileSystemDetail::eCopyDone) {
        return false;
    }
    if (allowAccessAll) {
        AllowAccessAll(copyFileName);
    }
    return true;
}

bool CopyDirectory(std::string const& sourceName, std::string const& copyName, bool allowAccessAll)
{
    std::string staged;  // a name of the layer's own
    std::string old;
    std::string const target = UnterminateDirectoryName(copyName, '/');
    if (!FileSystemDetail::StageDirectoryCopy(sourceName, target, staged)) {
        return false;
    }
    if (!FileSystemDetail::SwapInDirectory(staged, target, old)) {
        RemoveTree(staged);
        return false;
    }
    if (!old.empty()) {
        RemoveTree(old);
        FileSystemDetail::SyncDirectory(ParentOf(target));
    }
    if (allowAccessAll) {
        AllowAccessAll(target);
    }
    return true;
}

bool CopyFileR(std::string const& sourceName, std::string const& copyName)
{
    // A replaced file keeps its permissions; a new one gets those of any new
    // file of the user's.
    struct stat existing;
    EItemStatus const found = QueryItem(copyName, existing, false);
    if (found == eItemUnreadable) {
        return false;
    }
    bool const replacing = found == eItemPresent && S_ISREG(existing.st_mode);
    FileSystemDetail::CCopyRequest request;
    request.mCreateMode = replacing ? static_cast<int>(existing.st_mode & 0777) : 0666;
    request.mFinalMode = replacing ? request.mCreateMode : FileSystemDetail::kNoMode;
    request.mBlockSize = 64 * 1024;
    return FileSystemDetail::CopyRegularFile(sourceName, copyName, request) == FileSystemDetail::eCopyDone;
}

bool AllowAccessAll(std::string const& name)
{
    struct stat status;
    if (QueryItem(name, status, false) != eItemPresent) {
        return false;
    }
    AllowAccessAt(AT_FDCWD, name.c_str(), name, 0);
    return true;
}

namespace FileSystemDetail {

bool StageDirectoryCopy(std::string const& sourceName, std::string const& target, std::string& staged)
{
    if (!Pass(FileFault::eOperationOpen, sourceName)) {
        return false;
    }
    CDescriptor source(open(sourceName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    if (!source.IsValid() || StatusOfOpen(source.Get(), sourceName, status) != 0) {
        return false;
    }
    std::string const folder = ParentOf(target);
    std::string const leaf = LeafOf(target);
    struct stat existing;
    if (leaf.empty() || leaf == "." || leaf == ".." || !IsDirectoryValid(folder)) {
        return false;
    }
    EItemStatus const found = QueryItem(target, existing, false);
    if (found == eItemUnreadable || (found == eItemPresent && !S_ISDIR(existing.st_mode))) {
        return false;
    }
    // A copy placed inside its own source would copy itself without end.
    if (IsInside(folder, status.st_dev, status.st_ino)) {
        return false;
    }
    std::string const temporary = staged.empty() ? TemporarySiblingName(folder) : staged;
    if (!Pass(FileFault::eOperationMakeDirectory, temporary) || mkdir(temporary.c_str(), (status.st_mode & 0777) | 0700) != 0) {
        return false;
    }
    bool copied;
    {
        CDescriptor copy(open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        copied = copy.IsValid() && CopyContents(source.Get(), UnterminateDirectoryName(sourceName, '/'), copy.Get(), temporary, 0)
            && SyncFile(copy.Get(), temporary) && SyncDirectory(folder);
    }
    if (!copied) {
        RemoveTree(temporary);
        return false;
    }
    staged = temporary;
    return true;
}

namespace {

// Exchanges two items in one step; false where the file system cannot.
bool Exchange(std::string const& first, std::string const& second)
{
    return renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

} // namespace

bool SwapInDirectory(std::string const& staged, std::string const& target, std::string& old, std::string const& aside)
{
    old.clear();
    std::string const folder = ParentOf(target);
    struct stat existing;
    EItemStatus const found = QueryItem(target, existing, false);
    if (found == eItemUnreadable) {
        return false;
    }
    if (found == eItemAbsent) {
        if (!RenameItem(staged, target)) {
            return false;
        }
    } else if (!S_ISDIR(existing.st_mode)) {
        return false;
    } else {
        // An exchange would pass the staged folder's name to the old one: it
        // is tried only where the caller names no place for the old folder.
        // (The fault seam plays a file system without the exchange by
        // failing it with EINVAL: the two moves below.)
        bool exchanged = false;
        if (aside.empty()) {
            bool const passed = FileFault::PassRename(staged, target);
            if (!passed && errno != EINVAL) {
                return false;
            }
            exchanged = passed && Exchange(staged, target);
        }
        if (exchanged) {
            // The staged name now holds the old folder.
            old = staged;
        } else {
            // Move the old folder aside, move the copy in, and put the old
            // one back if that fails.
            std::string const outgoing = aside.empty() ? TemporarySiblingName(folder) : aside;
            if (!RenameItem(target, outgoing)) {
                return false;
            }
            if (!RenameItem(staged, target)) {
                RenameItem(outgoing, target);
                SyncDirectory(folder);
                return false;
            }
            old = outgoing;
        }
    }
    if (SyncDirectory(folder)) {
        return true;
    }
    // A swap that is not durable fails: it is undone, the staged copy back
    // under its name. Should the undoing fail, the swap stands and counts as
    // made (the old folder under old).
    if (old.empty()) {
        if (!RenameItem(target, staged)) {
            return true;
        }
    } else if (old == staged) {
        if (!FileFault::PassRename(staged, target) || !Exchange(staged, target)) {
            return true;
        }
    } else {
        if (!RenameItem(target, staged)) {
            return true;
        }
        if (!RenameItem(old, target)) {
            RenameItem(staged, target);
            return true;
        }
    }
    old.clear();
    SyncDirectory(folder);
    return false;
}

ECopyResult CopyRegularFile(std::string const& source, std::string const& destination, CCopyRequest const& request)
{
    CDescriptor input(OpenRegularFile(source));
    struct stat status;
    if (!input.IsValid() || StatusOfOpen(input.Get(), source, status) != 0) {
        return eCopyFailed;
    }
    std::string const folder = ParentOf(destination);
    std::string const leaf = LeafOf(destination);
    struct stat existing;
    EItemStatus const found = QueryItem(destination, existing, false);
    bool const occupied = found == eItemPresent;
    if (leaf.empty() || leaf == "." || leaf == ".." || found == eItemUnreadable || !IsDirectoryValid(folder)
        || (occupied && S_ISDIR(existing.st_mode))) {
        return eCopyFailed;
    }

    bool const inPlace = request.mPlacement == eCopyInPlace;
    auto modeOf = [&status](int mode) {
        return static_cast<mode_t>(mode == kSourceMode ? (status.st_mode & 07777) : mode);
    };
    std::string written = destination;
    int descriptor = -1;
    if (inPlace) {
        if (occupied && !RemoveItem(destination)) {
            return eCopyFailed;
        }
        if (!Pass(FileFault::eOperationCreate, destination)) {
            return eCopyFailed;
        }
        descriptor = open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            modeOf(request.mCreateMode) & 0777);
    } else {
        descriptor = CreateTemporaryFile(folder, modeOf(request.mCreateMode) & 0777, written);
    }
    CDescriptor output(descriptor);
    if (!output.IsValid()) {
        return eCopyFailed;
    }
    // Through a sibling, nothing but the destination may remain. The error
    // of the step that failed is kept as a value and is errno again once
    // the clean-up, which may change errno, is over.
    auto abandon = [&](ECopyResult result) {
        int const error = errno;
        if (!inPlace) {
            output.Close();
            RemoveItem(written);
        }
        errno = error;
        return result;
    };

    if (request.mReserve && !Reserve(output.Get(), written, static_cast<std::int64_t>(status.st_size))) {
        return abandon(eCopyFailed);
    }
    std::int64_t copied = 0;
    ECopyResult const result = CopyData(input.Get(), source, output.Get(), written, request.mBlockSize, request.mStep, copied);
    if (result != eCopyDone) {
        return abandon(result);
    }
    if (!TrimTo(output.Get(), written, copied)) {
        return abandon(eCopyFailed);
    }
    if (request.mFinalMode != kNoMode && Pass(FileFault::eOperationChangeMode, written)) {
        // Best effort: FAT keeps no permission bits.
        fchmod(output.Get(), modeOf(request.mFinalMode));
    }
    if (!SyncFile(output.Get(), written) || !output.Close()) {
        return abandon(eCopyFailed);
    }
    if (!inPlace && !RenameItem(written, destination)) {
        return abandon(eCopyFailed);
    }
    return SyncDirectory(folder) ? eCopyDone : eCopyFailed;
}

} // namespace FileSystemDetail

} // namespace GT
