#include "QX/Linux/CardFileUtility.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "GT/Com/FileFault.h"
#include "GT/Com/Progress.h"
#include "GT/Linux/FileSystem.h"
#include "GT/Linux/FileSystemDetail.h"

namespace QX {

namespace {

// The copy's buffer. The original sized it by a volume "grade" that Linux
// file systems do not report; its answer for a volume without one stands.
const std::int64_t kCopyBufferSize = 262144;

FVolumeFreeSpaceSource& VolumeFreeSpaceSource()
{
    static FVolumeFreeSpaceSource sSource;
    return sSource;
}

bool StandardVolumeFreeSpace(std::string const& path, std::uint64_t& freeBytes)
{
    std::int64_t total = 0;
    std::int64_t available = 0;
    if (!GT::GetDriveCapacity(path, total, available) || available < 0) {
        return false;
    }
    freeBytes = static_cast<std::uint64_t>(available);
    return true;
}

// Closes a descriptor on every exit.
class CDescriptor {
public:
    explicit CDescriptor(int descriptor) : mDescriptor(descriptor) {}
    ~CDescriptor() { Close(); }
    CDescriptor(CDescriptor const&) = delete;
    CDescriptor& operator=(CDescriptor const&) = delete;

    int Get() const { return mDescriptor; }
    bool IsValid() const { return mDescriptor >= 0; }
    bool Close()
    {
        if (mDescriptor < 0) {
            return true;
        }
        int const result = close(mDescriptor);
        mDescriptor = -1;
        return result == 0;
    }

private:
    int mDescriptor;
};

// Reads up to size bytes, retrying after interruptions; -1 on error.
ssize_t ReadSome(int descriptor, unsigned char* data, std::size_t size)
{
    for (;;) {
        ssize_t const got = read(descriptor, data, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Removes what stands at the destination before the copy creates it; a
// folder there is refused.
bool ClearDestination(std::string const& destination)
{
    struct stat status;
    if (lstat(destination.c_str(), &status) != 0) {
        return errno == ENOENT;
    }
    if (S_ISDIR(status.st_mode)) {
        return false;
    }
    return GT::FileSystemDetail::RemoveItem(destination);
}

} // namespace

bool GetVolumeFreeSpace(std::string const& path, std::uint64_t& freeBytes)
{
    if (path.empty()) {
        return false;
    }
    FVolumeFreeSpaceSource const& source = VolumeFreeSpaceSource();
    return source ? source(path, freeBytes) : StandardVolumeFreeSpace(path, freeBytes);
}

FVolumeFreeSpaceSource SetVolumeFreeSpaceSource(FVolumeFreeSpaceSource const& source)
{
    FVolumeFreeSpaceSource previous = VolumeFreeSpaceSource();
    VolumeFreeSpaceSource() = source;
    return previous;
}

bool CopyFileWithProgress(std::string const& source, std::string const& destination, GT::IProgress& progress)
{
    if (!GT::FileFault::Pass(GT::FileFault::eOperationOpen, source)) {
        return false;
    }
    // O_NONBLOCK keeps a pipe from blocking the open; only regular files pass.
    CDescriptor input(open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!input.IsValid() || fstat(input.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    if (!ClearDestination(destination)) {
        return false;
    }
    // Created new and owner-writable for the copy; the source's permissions
    // follow once the data is complete.
    if (!GT::FileFault::Pass(GT::FileFault::eOperationCreate, destination)) {
        return false;
    }
    CDescriptor output(open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!output.IsValid()) {
        return false;
    }
    std::int64_t const size = status.st_size;

    std::int64_t steps = size / kCopyBufferSize;
    int shift = 0;
    while (steps > std::numeric_limits<std::int32_t>::max()) {
        ++shift;
        steps = (size >> shift) / kCopyBufferSize;
    }
    // Reserving the whole size up front fails early on a full card. File
    // systems without the call copy all the same.
    if (size > 0 && fallocate(output.Get(), 0, 0, static_cast<off_t>(size)) != 0 && errno == ENOSPC) {
        return false;
    }
    progress.SetPosition(0);
    progress.SetRange(static_cast<std::int32_t>(steps));

    std::vector<unsigned char> buffer(static_cast<std::size_t>(kCopyBufferSize));
    std::int64_t total = 0;
    for (;;) {
        if (progress.IsCanceled()) {
            break;
        }
        ssize_t const got = ReadSome(input.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            progress.SetPosition(progress.GetRange());
            break;
        }
        if (!GT::FileSystemDetail::WriteAll(output.Get(), reinterpret_cast<char const*>(buffer.data()),
                                           static_cast<std::size_t>(got))) {
            return false;
        }
        total += got;
        progress.SetPosition(static_cast<std::int32_t>((total / kCopyBufferSize) >> shift));
    }
    if (progress.IsCanceled()) {
        return true;
    }
    // The reservation may have run past a source that shrank meanwhile.
    if (!GT::FileFault::Pass(GT::FileFault::eOperationWrite, destination)
        || ftruncate(output.Get(), static_cast<off_t>(total)) != 0) {
        return false;
    }
    // Best effort: FAT keeps no permission bits.
    if (GT::FileFault::Pass(GT::FileFault::eOperationChangeMode, destination)) {
        fchmod(output.Get(), status.st_mode & 07777);
    }
    if (!GT::FileSystemDetail::SyncFile(output.Get(), destination) || !output.Close()) {
        return false;
    }
    return GT::FileSystemDetail::SyncDirectory(GT::FileSystemDetail::ParentOf(destination));
}

std::string GetTemporaryDirectoryName()
{
    return GT::GetTemporaryDirectoryName();
}

bool Move(std::string const& from, std::string const& to)
{
    return GT::Rename(from, to);
}

std::string MakeSiblingTemporaryPathName(std::string const& path)
{
    std::string const folder = GT::FileSystemDetail::ParentOf(path);
    struct stat status;
    for (;;) {
        std::string const candidate = GT::FileSystemDetail::TemporarySiblingName(folder);
        if (lstat(candidate.c_str(), &status) != 0) {
            return candidate;
        }
    }
}

bool SyncDirectoryOf(std::string const& path)
{
    return GT::FileSystemDetail::SyncDirectory(GT::FileSystemDetail::ParentOf(path));
}

bool SyncFile(std::string const& path)
{
    CDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsValid() || !GT::FileSystemDetail::SyncFile(file.Get(), path) || !file.Close()) {
        return false;
    }
    return SyncDirectoryOf(path);
}

bool IsWritable(std::string const&)
{
    return true;
}

} // namespace QX
