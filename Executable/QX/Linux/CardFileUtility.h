#pragma once

// What the card operations need of the file system beyond the general tools,
// all of the card's file work in one place: the free space of the volume
// holding a path, a file copy that drives a progress sink and can be
// cancelled, the user's temporary folder, a move, the syncs that make changes
// on a card durable, the replacer that swaps a pad's files and the export's
// exclusive working file. None of them reports to the user; callers turn
// false into a domain error.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include <boost/function.hpp>

namespace GT {
class IProgress;
}

namespace QX {

// The free bytes of the volume that holds the path (for a path that does not
// exist yet, of its nearest existing ancestor). False for an empty path or
// when the volume cannot be measured.
bool GetVolumeFreeSpace(std::string const& path, std::uint64_t& freeBytes);

// Where GetVolumeFreeSpace takes its answer from; the standard source asks
// the file system. Installing an empty function restores it; the source
// replaced is answered. For tests that need a card of a given size.
typedef boost::function<bool(std::string const& path, std::uint64_t& freeBytes)> FVolumeFreeSpaceSource;
FVolumeFreeSpaceSource SetVolumeFreeSpaceSource(FVolumeFreeSpaceSource const& source);

// Copies a regular file's data to the destination, replacing an item that is
// not a folder there (the general tools' one copy, written in place: the
// destination is a working name of its own), in buffers of 256 KB with the sink's position moving
// per buffer (range: buffers, shifted into 31 bits) and its cancellation
// asked before each buffer. The copy is synced (file and folder) and takes
// the source's permissions where the file system keeps them.
// A cancel ends the copy at the next buffer and answers true with the partial
// destination left in place: the caller asks the sink and removes it. False
// on any failure; a partial destination may then remain.
bool CopyFileWithProgress(std::string const& source, std::string const& destination, GT::IProgress& progress);

// The user's private temporary folder (the general tools' one); empty when
// there is none, and then nothing may be built on it.
std::string GetTemporaryDirectoryName();

// Renames from over to; an existing file at to is replaced atomically.
bool Move(std::string const& from, std::string const& to);

// A new name, not in use, beside the path for a copy staged to be renamed
// over it (a pad-information file): such a copy is never the only copy of
// anything, so a staged item left behind may go at any time no card
// operation runs. Empty when whether a name is in use cannot be asked.
std::string MakeStagedPathName(std::string const& path);

// Removes an item that is no longer needed (a replaced sample's backup, a
// replaced folder): it is first renamed to a discarded name beside it, so
// that what a failed or cut-off removal leaves is known for what it is, then
// removed (a folder with everything inside it, links never followed); when
// it cannot be renamed (tried twice) a file is removed under its own name
// and a folder stays whole. False when it could not all go.
bool Discard(std::string const& path);

// Removes the staged and discarded items (see above) and the part copies of
// files written beside their destination (the general tools' copies, cut
// off midway) directly inside the folder; true when it removed any. For a
// time when no card operation runs.
bool RemoveStagedAndDiscarded(std::string const& folder);

// Which folder a swap brings in: the new one a card operation made, or the
// card's own folder going back. While the two trade places they carry hidden
// backup names that tell them apart and name the folder they stand for,
// ".qx-new-SMPL-..." for the new folder and ".qx-old-SMPL-..." for the
// card's own, and the card's own keeps its name until the caller discards
// it. They trade places in two moves, the card's folder out, then the other
// in, so that at every moment each bears the name of what it holds: a swap
// cut off between the moves leaves no folder at target and both beside it.
enum ESwapIn { eSwapInNew, eSwapInOld };

// Builds a copy of the folder tree at source in a new staged folder beside
// target (synced; its path to staged), then puts it in place of target, the
// old folder keeping a hidden backup name that RemoveStagedAndDiscarded
// leaves alone (to old; empty when there was none): the caller discards it
// once the card no longer needs it. Swapping old in again (eSwapInOld)
// undoes the swap. False with target as it was and, for staging, nothing
// left; a swap that fails leaves the folder to swap in under its name (or,
// where it cannot go back there, under a backup name).
bool StageFolderCopy(std::string const& source, std::string const& target, std::string& staged);
bool SwapInFolder(std::string const& staged, std::string const& target, std::string& old, ESwapIn what);

// Makes renames and removals in the folder holding the path durable (a card
// pulled after success keeps them). File systems that cannot sync a folder
// count as success.
bool SyncDirectoryOf(std::string const& path);

// Makes a file written through a stream durable: its data, then its entry in
// its folder. False when the file cannot be opened or synced.
bool SyncFile(std::string const& path);

// Every path counts as writable.
bool IsWritable(std::string const& path);

// A folder itself, not a link to one.
bool IsRealDirectory(std::string const& path);

// The first bytes (at most maxBytes) of a regular file, opened without
// blocking: false for a pipe, a device, a folder or a missing file, or when
// reading fails.
bool ReadRegularFile(std::string const& path, std::size_t maxBytes, std::string& contents);

// Puts prepared files in place of a pad's card files. Each file already at a
// destination is first renamed to a backup name in its folder that holds its
// own name (".qx-old-A0000001.WAV-4242-7-1a2b3c.tmp"); until Commit,
// destroying the replacer (or Rollback) renames the new files back to where
// they came from and the backups back to their names. Commit discards the
// backups. Folders touched are synced before Install answers.
//
// Given the card's record of its files (the pad-information file), the
// replacer keeps a copy of it under a backup name ending as the files'
// backups do, made before the first file is set aside: whatever point a
// replacement is cut off at, the record's copy and the files' backups put
// back by hand give the card as it was. Commit discards the record's copy
// before the files' backups, so that files set aside without it are known
// for those of a replacement that was made.
class CCardFileReplacer {
public:
    explicit CCardFileReplacer(std::string const& record = std::string());
    ~CCardFileReplacer();
    CCardFileReplacer(CCardFileReplacer const&) = delete;
    CCardFileReplacer& operator=(CCardFileReplacer const&) = delete;

    // Renames the prepared file at from to to, setting aside a file at to.
    // False (with nothing of this call left changed) when either rename
    // fails or a folder stands at to.
    bool Install(std::string const& from, std::string const& to);
    // Sets aside a file without putting anything in its place (a stale file
    // the new sample no longer has); nothing when there is none.
    bool SetAside(std::string const& path);
    // Keeps the new files and discards the backups (failures ignored; when
    // the record's copy cannot go, the files' backups stay with it).
    void Commit();
    // Undoes every Install and SetAside, latest first; false when something
    // could not be put back (a backup that cannot return keeps its backup
    // name and is not removed, and neither is the record's copy).
    bool Rollback();

private:
    struct CStep {
        std::string mFrom;    // where an installed file came from; empty for a set-aside only
        std::string mTo;      // the card name
        std::string mBackup;  // the old file's backup name; empty when there was none
    };
    // Copies the record beside it once, before the first file is set aside.
    bool KeepRecord();

    std::vector<CStep> mSteps;
    std::string mRecord;        // the card's record of its files; empty for none
    std::string mRecordBackup;  // its copy, once made
    std::string mNumber;        // the number every backup of this replacement ends in
    bool mDone;
};

// A working file made new under an unpredictable name (the prefix and six
// random characters; never through an existing item or link), for a folder
// that may be shared. It is written through the open file itself and removed
// on every exit unless it was moved into place. Its permissions are those of
// any new file of the user's.
class CExclusiveTemporaryFile {
public:
    explicit CExclusiveTemporaryFile(std::string const& prefix);
    ~CExclusiveTemporaryFile();
    CExclusiveTemporaryFile(CExclusiveTemporaryFile const&) = delete;
    CExclusiveTemporaryFile& operator=(CExclusiveTemporaryFile const&) = delete;

    bool IsValid() const { return mDescriptor >= 0; }
    std::string const& Path() const { return mPath; }
    // A name that reaches the file created, whatever its folder entry becomes
    // meanwhile; the path itself where that name is not available.
    std::string WritingPath() const;
    // The folder entry still names the file created (not a link or another
    // item put there since).
    bool IsStillOurs() const;

private:
    int mDescriptor = -1;
    std::string mPath;
    dev_t mDevice = 0;
    ino_t mNode = 0;
};

} // namespace QX
