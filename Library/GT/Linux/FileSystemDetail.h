#pragma once

// Building blocks of the file layer shared with the profile: temporary
// siblings, durable writes and syncing a folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include <boost/function.hpp>

namespace GT {
namespace FileSystemDetail {

// The folder part of a path: the text before its last '/' ("/" for an item
// in the root, "." for a bare name). Trailing '/' characters are ignored.
std::string ParentOf(std::string const& path);
// The last component of a path; empty when the path ends with '/'.
std::string LeafOf(std::string const& path);

// A new, unique name in the folder for a temporary item (hidden, with this
// process's id and a counter in it).
std::string TemporarySiblingName(std::string const& folder);
// The same with a hidden prefix of the caller's (".qx-" above), so that
// names of one use can be told from those of another.
std::string UniqueSiblingName(std::string const& folder, char const* prefix);

// How the names of part copies begin: files being written beside their
// destination, renamed over it once complete. Such a file is never the only
// copy of anything, so one left by a process that ended midway may go at any
// time no copy runs. The names of TemporarySiblingName never begin so.
extern char const kPartCopyPrefix[];

// Creates a new file beside the others in the folder with the given mode
// (the umask applies), under a new part copy name; its path goes to path.
// -1 on failure.
int CreateTemporaryFile(std::string const& folder, mode_t mode, std::string& path);

// Closes a descriptor at the end of a scope.
class CDescriptor {
public:
    explicit CDescriptor(int descriptor) : mDescriptor(descriptor) {}
    ~CDescriptor() { Close(); }
    CDescriptor(CDescriptor const&) = delete;
    CDescriptor& operator=(CDescriptor const&) = delete;

    int Get() const { return mDescriptor; }
    bool IsValid() const { return mDescriptor >= 0; }
    // Closes now and reports whether the close succeeded.
    bool Close();
    // Hands the descriptor over without closing it.
    int Release()
    {
        int const descriptor = mDescriptor;
        mDescriptor = -1;
        return descriptor;
    }

private:
    int mDescriptor;
};

// Reads up to size bytes of the file at path, retrying after interruptions;
// -1 on error. Passes the fault seam as a read.
ssize_t ReadSome(int descriptor, char* data, std::size_t size, std::string const& path);
// Writes every byte to the file at path, retrying after interruptions.
// Passes the fault seam as a write.
bool WriteAll(int descriptor, char const* data, std::size_t size, std::string const& path);

// The status of the item name inside the open folder (fstatat(2), a link
// never followed) and of an open file (fstat(2)), each passing the fault seam
// as a status query first; path names the item for the seam. 0 or -1 with
// errno, as the calls answer.
int StatusAt(int folder, char const* name, std::string const& path, struct stat& status);
int StatusOfOpen(int descriptor, std::string const& path, struct stat& status);

// Opens a file for reading without blocking on a pipe or a device and keeps
// it only when it is a regular file; -1 otherwise. Passes the fault seam as
// an open.
int OpenRegularFile(std::string const& path);

// One entry of a folder: its name and its type as the listing gives it
// (DT_UNKNOWN where the file system does not say).
struct CFolderEntry {
    std::string mName;
    unsigned char mType;
};

// The entries of the open folder at path, without "." and "..", from its
// start. Passes the fault seam as a listing. False when the listing fails
// part way: a listing cut short is never a complete one.
bool ListFolder(int folder, std::string const& path, std::vector<CFolderEntry>& entries);

// ---- The one copy of a regular file --------------------------------------
//
// Every file copy of the layer (CopyFileX, CopyFileR and the card's copy with
// progress) runs here and follows one replacement rule: the source must be a
// regular file (opened without blocking), the destination's folder must
// exist, a folder at the destination is refused, and any other item there (a
// link included, never followed) is replaced.

// Where the copy is written.
enum ECopyPlacement {
    // Beside the destination under a temporary name, synced, then renamed
    // over it: what stood there stays until the copy is complete.
    eCopyThroughSibling,
    // At the destination itself, created new once what stood there is
    // removed; for a destination that is a working name of its own, so that
    // an interrupted copy leaves that name and nothing hidden.
    eCopyInPlace
};

enum ECopyResult { eCopyFailed, eCopyDone, eCopyStopped };

// Modes of a copy besides plain permission bits.
int const kNoMode = -1;      // no mode is set
int const kSourceMode = -2;  // the source's permissions

struct CCopyRequest {
    ECopyPlacement mPlacement = eCopyThroughSibling;
    // The mode the copy is created with (the umask applies).
    int mCreateMode = 0600;
    // Unless kNoMode, the mode given once the data is complete (best effort:
    // FAT keeps none).
    int mFinalMode = kNoMode;
    // Reserve the source's size before writing, so that a full volume fails
    // at once. A file system that cannot reserve copies all the same.
    bool mReserve = false;
    std::size_t mBlockSize = 1024 * 1024;
    // Asked before each block with the bytes copied so far (finished false)
    // and once when the source has been read to its end (finished true);
    // answering false stops the copy. In place, a stopped copy leaves its
    // partial destination; through a sibling it leaves nothing.
    boost::function<bool(std::int64_t copied, bool finished)> mStep;
};

// A failed copy leaves errno at the error of the step that failed, whatever
// its clean-up met.
ECopyResult CopyRegularFile(std::string const& source, std::string const& destination, CCopyRequest const& request);

// ---- A folder tree replaced as a whole -----------------------------------
//
// CopyDirectory in two steps, for callers that must build several trees
// before any of them replaces its old one.

// Copies the folder tree at source (links copied as links, never followed)
// into a new folder beside target, synced: under the name in staged when it
// holds one (a name not in use in target's folder), else under a new hidden
// name, which goes to staged. False with nothing left behind, or when a file
// stands at target.
bool StageDirectoryCopy(std::string const& source, std::string const& target, std::string& staged);
// Puts the staged folder at target: exchanged with the folder there in one
// step where the file system can and no aside is given, else the old one
// moved aside (to the name in aside when given, else to a new hidden name)
// and the staged one moved in, then the folder synced. Where each folder's
// name must tell what it holds at every moment, the caller gives aside: an
// exchange would pass the staged folder's name to the old one. The old
// folder's name afterwards goes to old (empty when there was none); calling
// it again with that name puts the old folder back. False with target as it was and the staged folder under its
// name (a swap whose sync fails is undone). The fault seam plays a file
// system without the exchange by failing it with EINVAL.
bool SwapInDirectory(std::string const& staged, std::string const& target, std::string& old,
    std::string const& aside = std::string());

// The file operations of the layer, each passing the fault seam
// (GT/Com/FileFault.h) first: fsync of an open file, rename(2) and unlink(2).
bool SyncFile(int descriptor, std::string const& path);
bool RenameItem(std::string const& from, std::string const& to);
bool RemoveItem(std::string const& path);

// Makes a rename or creation inside the folder durable. File systems that
// cannot sync a folder count as success.
bool SyncDirectory(std::string const& folder);

// Replaces the file at path with the contents: a synced temporary sibling is
// renamed over it and the folder synced, so the file is always either the old
// or the new one.
bool ReplaceFileContents(std::string const& path, std::string const& contents, mode_t mode);

} // namespace FileSystemDetail
} // namespace GT
