#include "QX/Linux/CardFileUtility.h"

#include <algorithm>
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

// The copy moves data in 256 KiB blocks, one progress step each; volumes tell
// no preferred transfer size to go by, and this one suits memory cards.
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
    struct stat status;
    if (GT::QueryItem(source, status, true) != GT::eItemPresent) {
        return false;
    }
    std::int64_t const size = status.st_size;
    std::int64_t steps = size / kCopyBufferSize;
    int shift = 0;
    while (steps > std::numeric_limits<std::int32_t>::max()) {
        ++shift;
        steps = (size >> shift) / kCopyBufferSize;
    }
    // The destination is a working name of its own: written in place, so an
    // interrupted copy leaves that name; created owner-only and given the
    // source's permissions once complete.
    GT::FileSystemDetail::CCopyRequest request;
    request.mPlacement = GT::FileSystemDetail::eCopyInPlace;
    request.mCreateMode = 0600;
    request.mFinalMode = GT::FileSystemDetail::kSourceMode;
    request.mReserve = true;
    request.mBlockSize = static_cast<std::size_t>(kCopyBufferSize);
    bool started = false;
    request.mStep = [&](std::int64_t copied, bool finished) {
        if (!started) {
            started = true;
            progress.SetPosition(0);
            progress.SetRange(static_cast<std::int32_t>(steps));
        }
        if (finished) {
            progress.SetPosition(progress.GetRange());
        } else if (copied > 0) {
            progress.SetPosition(static_cast<std::int32_t>((copied / kCopyBufferSize) >> shift));
        }
        return !progress.IsCanceled();
    };
    // A cancel leaves the partial destination for the caller, who asks the
    // sink and removes it.
    return GT::FileSystemDetail::CopyRegularFile(source, destination, request) != GT::FileSystemDetail::eCopyFailed;
}

std::string GetTemporaryDirectoryName()
{
    return GT::GetTemporaryDirectoryName();
}

bool Move(std::string const& from, std::string const& to)
{
    return GT::Rename(from, to);
}

namespace {

// A hidden name beside the path, beginning with the prefix, not in use; empty
// when whether a name is in use cannot be asked.
std::string MakeFreeSiblingName(std::string const& path, char const* prefix)
{
    std::string const folder = GT::FileSystemDetail::ParentOf(path);
    struct stat status;
    for (;;) {
        std::string const candidate = GT::FileSystemDetail::UniqueSiblingName(folder, prefix);
        GT::EItemStatus const found = GT::QueryItem(candidate, status, false);
        if (found != GT::eItemPresent) {
            return found == GT::eItemAbsent ? candidate : std::string();
        }
    }
}

char const* const kStagedPrefix = ".qx-staged-";
char const* const kDiscardedPrefix = ".qx-discarded-";
// The backup names that tell what an item is: the card's own item as it
// was (".qx-old-") or a new one made to replace it (".qx-new-"), then the
// item's own name and a number.
std::string const kNewPrefix = ".qx-new-";
std::string const kOldPrefix = ".qx-old-";

std::string SiblingPath(std::string const& path, std::string const& leaf)
{
    std::string const folder = GT::FileSystemDetail::ParentOf(path);
    return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

// A backup name beside the path that tells what it holds: the prefix, the
// path's own name and a number (".qx-old-SMPL-4242-7-1a2b3c.tmp"). A new
// number when number is empty (it then goes to number), else that one, so
// that the backups of one operation end alike. Empty when the name is in
// use or whether it is cannot be asked.
std::string MakeBackupName(std::string const& path, std::string const& prefix, std::string& number)
{
    std::string const named = prefix + GT::FileSystemDetail::LeafOf(path) + "-";
    if (number.empty()) {
        std::string const name = MakeFreeSiblingName(path, named.c_str());
        if (!name.empty()) {
            number = GT::FileSystemDetail::LeafOf(name).substr(named.size());
        }
        return name;
    }
    std::string const name = SiblingPath(path, named + number);
    struct stat status;
    return GT::QueryItem(name, status, false) == GT::eItemAbsent ? name : std::string();
}

bool HasPrefix(std::string const& name, char const* prefix)
{
    return name.compare(0, std::string(prefix).size(), prefix) == 0;
}

// Removes a file, a link or a folder tree without following links.
bool RemoveItem(std::string const& path)
{
    return IsRealDirectory(path) ? GT::RemoveDirectoryX(path) : GT::RemoveFile(path);
}

} // namespace

std::string MakeStagedPathName(std::string const& path)
{
    return MakeFreeSiblingName(path, kStagedPrefix);
}

bool Discard(std::string const& path)
{
    // The mark is tried twice. Without it a file is removed all the same,
    // under its own name; a folder stays whole, since a removal cut off
    // midway would leave part of it under a name that tells what it held.
    bool removed = false;
    bool marked = false;
    for (int attempt = 0; attempt < 2 && !marked; ++attempt) {
        std::string const discarded = MakeFreeSiblingName(path, kDiscardedPrefix);
        marked = !discarded.empty() && GT::Rename(path, discarded);
        if (marked) {
            removed = RemoveItem(discarded);
        }
    }
    if (!marked && !IsRealDirectory(path)) {
        removed = GT::RemoveFile(path);
    }
    return SyncDirectoryOf(path) && removed;
}

bool RemoveStagedAndDiscarded(std::string const& folder)
{
    std::vector<std::string> folders;
    std::vector<std::string> files;
    if (!GT::ScanDirectory(folder, folders, files)) {
        return false;
    }
    files.insert(files.end(), folders.begin(), folders.end());
    bool removed = false;
    for (std::string const& item : files) {
        std::string const leaf = GT::FileSystemDetail::LeafOf(item);
        if (HasPrefix(leaf, kStagedPrefix) || HasPrefix(leaf, kDiscardedPrefix) ||
            HasPrefix(leaf, GT::FileSystemDetail::kPartCopyPrefix)) {
            removed = RemoveItem(item) || removed;
        }
    }
    if (removed) {
        SyncDirectoryOf(GT::TerminateDirectoryName(folder, '/') + ".");
    }
    return removed;
}

bool StageFolderCopy(std::string const& source, std::string const& target, std::string& staged)
{
    staged = MakeStagedPathName(target);
    return !staged.empty() && GT::FileSystemDetail::StageDirectoryCopy(source, target, staged);
}

bool SwapInFolder(std::string const& staged, std::string const& target, std::string& old, ESwapIn what)
{
    // A staged name goes whenever the card is selected, so the folder to
    // swap in first takes a backup's name, which nothing removes unasked;
    // the folders then trade places in two moves, the outgoing one straight
    // to the other backup name. (An exchange in one step would hand the
    // incoming folder's name to the outgoing one: a folder cut off there
    // would bear the name of what it is not.)
    bool const newIn = what == eSwapInNew;
    std::string number;
    std::string const incoming = MakeBackupName(target, newIn ? kNewPrefix : kOldPrefix, number);
    std::string const outgoing = incoming.empty() ? incoming : MakeBackupName(target, newIn ? kOldPrefix : kNewPrefix, number);
    if (outgoing.empty() || !GT::Rename(staged, incoming)) {
        return false;
    }
    if (!GT::FileSystemDetail::SwapInDirectory(incoming, target, old, outgoing)) {
        // The folder to swap in (which, swapping back, is the old one) goes
        // back to its name; where it cannot, it stays under the backup name.
        if (GT::Rename(incoming, staged)) {
            SyncDirectoryOf(staged);
        }
        return false;
    }
    return true;
}

bool SyncDirectoryOf(std::string const& path)
{
    return GT::FileSystemDetail::SyncDirectory(GT::FileSystemDetail::ParentOf(path));
}

bool SyncFile(std::string const& path)
{
    GT::FileSystemDetail::CDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsValid() || !GT::FileSystemDetail::SyncFile(file.Get(), path) || !file.Close()) {
        return false;
    }
    return SyncDirectoryOf(path);
}

bool IsWritable(std::string const&)
{
    return true;
}

bool IsRealDirectory(std::string const& path)
{
    struct stat status;
    return GT::QueryItem(path, status, false) == GT::eItemPresent && S_ISDIR(status.st_mode);
}

bool ReadRegularFile(std::string const& path, std::size_t maxBytes, std::string& contents)
{
    GT::FileSystemDetail::CDescriptor file(GT::FileSystemDetail::OpenRegularFile(path));
    if (!file.IsValid()) {
        return false;
    }
    contents.clear();
    std::vector<char> block(std::min<std::size_t>(maxBytes, 65536) + 1);
    while (contents.size() < maxBytes) {
        ssize_t const got = GT::FileSystemDetail::ReadSome(
            file.Get(), block.data(), std::min(block.size(), maxBytes - contents.size()), path);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        contents.append(block.data(), static_cast<std::size_t>(got));
    }
    return true;
}

// ---- The card file replacer --------------------------------------------------

CCardFileReplacer::CCardFileReplacer(std::string const& record) : mRecord(record), mDone(false) {}

CCardFileReplacer::~CCardFileReplacer()
{
    if (!mDone) {
        Rollback();
    }
}

bool CCardFileReplacer::KeepRecord()
{
    if (mRecord.empty() || !mRecordBackup.empty()) {
        return true;
    }
    std::string const backup = MakeBackupName(mRecord, kOldPrefix, mNumber);
    if (backup.empty() || !GT::CopyFileX(mRecord, backup, false)) {
        return false;
    }
    mRecordBackup = backup;
    return SyncDirectoryOf(backup);
}

bool CCardFileReplacer::SetAside(std::string const& path)
{
    // Only a file that is surely not there needs no setting aside; one whose
    // status cannot be read may be there and would stay beside the new one.
    struct stat status;
    GT::EItemStatus const found = GT::QueryItem(path, status, false);
    if (found == GT::eItemAbsent) {
        return true;
    }
    if (found == GT::eItemUnreadable || S_ISDIR(status.st_mode)) {
        return false;
    }
    CStep step;
    step.mTo = path;
    step.mBackup = MakeBackupName(path, kOldPrefix, mNumber);
    if (step.mBackup.empty() || !KeepRecord() || !GT::Rename(path, step.mBackup)) {
        return false;
    }
    mSteps.push_back(step);
    // A set-aside that is not durable fails; the step stays recorded, so
    // that undoing puts the file back.
    return SyncDirectoryOf(path);
}

bool CCardFileReplacer::Install(std::string const& from, std::string const& to)
{
    std::size_t const before = mSteps.size();
    // Puts back what this call set aside.
    auto putBack = [&]() {
        if (mSteps.size() > before && GT::Rename(mSteps.back().mBackup, mSteps.back().mTo)) {
            mSteps.pop_back();
        }
        SyncDirectoryOf(to);
        return false;
    };
    if (!SetAside(to)) {
        return putBack();
    }
    if (!GT::Rename(from, to)) {
        return putBack();
    }
    CStep step;
    step.mFrom = from;
    step.mTo = to;
    if (mSteps.size() > before) {
        step.mBackup = mSteps.back().mBackup;
        mSteps.pop_back();
    }
    mSteps.push_back(step);
    return SyncDirectoryOf(to) && SyncDirectoryOf(from);
}

void CCardFileReplacer::Commit()
{
    mDone = true;
    // The record's copy goes first: files set aside without it are those of
    // a replacement that was made. Should it stay, so do they, so that the
    // two still give back the card as it was.
    if (!mRecordBackup.empty() && !Discard(mRecordBackup)) {
        return;
    }
    for (CStep const& step : mSteps) {
        if (!step.mBackup.empty()) {
            Discard(step.mBackup);
        }
    }
    mSteps.clear();
}

bool CCardFileReplacer::Rollback()
{
    bool restored = true;
    while (!mSteps.empty()) {
        CStep const step = mSteps.back();
        mSteps.pop_back();
        if (!step.mFrom.empty() && !GT::Rename(step.mTo, step.mFrom)) {
            // The new file cannot go back where it came from; without it the
            // old one can still return.
            if (!GT::RemoveFile(step.mTo)) {
                restored = false;
                continue;
            }
        }
        if (!step.mBackup.empty() && !GT::Rename(step.mBackup, step.mTo)) {
            restored = false;
        }
        SyncDirectoryOf(step.mTo);
    }
    // The record's copy is the record itself once every file is back; with
    // a file that could not return it stays beside that file's backup.
    if (restored && !mRecordBackup.empty()) {
        Discard(mRecordBackup);
    }
    mDone = true;
    return restored;
}

// ---- The exclusive working file ----------------------------------------------

CExclusiveTemporaryFile::CExclusiveTemporaryFile(std::string const& prefix)
{
    std::string const pattern = prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!GT::FileFault::Pass(GT::FileFault::eOperationCreate, pattern)) {
        return;
    }
    mDescriptor = mkostemp(name.data(), O_CLOEXEC);
    if (mDescriptor < 0) {
        return;
    }
    mPath = name.data();
    // The finished file gets the permissions of any new file of the user's,
    // not the private ones of a temporary file.
    mode_t const mask = umask(0);
    umask(mask);
    if (GT::FileFault::Pass(GT::FileFault::eOperationChangeMode, mPath)) {
        fchmod(mDescriptor, 0666 & ~mask);
    }
    struct stat status;
    if (fstat(mDescriptor, &status) == 0) {
        mDevice = status.st_dev;
        mNode = status.st_ino;
    }
}

CExclusiveTemporaryFile::~CExclusiveTemporaryFile()
{
    if (mDescriptor >= 0) {
        if (IsStillOurs()) {
            GT::FileSystemDetail::RemoveItem(mPath);
        }
        close(mDescriptor);
    }
}

std::string CExclusiveTemporaryFile::WritingPath() const
{
    std::string const self = "/proc/self/fd/" + std::to_string(mDescriptor);
    struct stat status;
    if (stat(self.c_str(), &status) == 0 && status.st_dev == mDevice && status.st_ino == mNode) {
        return self;
    }
    return mPath;
}

bool CExclusiveTemporaryFile::IsStillOurs() const
{
    struct stat status;
    return lstat(mPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == mDevice &&
           status.st_ino == mNode;
}

} // namespace QX
