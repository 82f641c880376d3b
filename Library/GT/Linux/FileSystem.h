#pragma once

// The file layer: free functions over POSIX path names (UTF-8, '/' as the
// delimiter). None of them retries, waits or reports to the user; each
// answers true or false (or a status).
//
// Linux rules the whole layer keeps:
// - Recursive copies, deletions and permission changes never follow symbolic
//   links inside the tree: a link is acted on as the link itself. A card is
//   outside input.
// - Copying over an existing file or folder writes a temporary sibling in the
//   destination's folder first and renames it into place, so the old item is
//   intact until the new one is complete.
// - Permission changes are best effort (they fail on FAT, which must never
//   turn a successful copy or folder creation into a failure).
// - Items carry no type and creator codes and no resource forks: an item
//   has no codes (its extension decides its kind) and a resource fork of 0
//   bytes.

#include <boost/function.hpp>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace GT {

enum EFileType {
    FileTypeWav = 0,
    FileTypeAiff = 1,
    FileTypeMp3 = 2,
    FileTypeSmf = 3,
    FileTypeBitmap = 4,
    FileTypeJpeg = 5,
    FileTypePng = 6,
    FileTypeGif = 7,
    FileTypeUnknown = 8
};

// Modes given when access to an item is opened for everyone.
enum {
    kDirectoryAccessAll = 0777,
    kFileAccessAll = 0666
};

// A reference to an existing item. Here it carries the item's resolved path.
struct FSRef {
    std::string mPath;
};

// An item named in an existing folder (the item itself may not exist yet).
// Here it carries the folder's resolved path, a '/' and the name.
struct FSSpec {
    std::string mPath;
};

// Status of the reference functions: 0 for success.
enum {
    kFileStatusNoError = 0,
    kFileStatusNoPath = -1,        // no path can be made of the reference
    kFileStatusNoMemory = -2,      // kept for callers; never given here
    kFileStatusNotFound = -43      // the item or its folder does not exist
};

// ---- Queries -----------------------------------------------------------

// What a status query found at a path.
enum EItemStatus {
    eItemPresent,    // an item is there; its status is filled in
    eItemAbsent,     // nothing is there: the path, or a folder on it, names nothing (ENOENT, ENOTDIR)
    eItemUnreadable  // the query failed otherwise: whether anything is there is not known
};
// The status of the item at path: of a link itself (lstat), or of what it
// leads to when followLink (stat). Every caller that decides on a card must
// tell eItemAbsent from eItemUnreadable: an item that cannot be asked about
// may well be there.
EItemStatus QueryItem(std::string const& path, struct stat& status, bool followLink);

// The queries below answer false both for a missing item and for one whose
// status cannot be read.

// An existing item that is not a folder (links are followed).
bool IsFileValid(std::string const& path);
// An existing folder (links are followed).
bool IsDirectoryValid(std::string const& path);
// Not empty and beginning with '/'.
bool IsAbsoluteName(std::string const& path);
// The resolved absolute path, or the path unchanged when it cannot be resolved.
std::string ToAbsoluteName(std::string const& path);
// False for a missing item or a folder. The resource fork counts 0 bytes.
bool GetFileSize(std::string const& path, std::int64_t& size, bool includeResource);
bool GetFileSize(std::string const& path, std::int64_t& size);
// The same with the allocated size on disk.
bool GetFileSizeOnDisk(std::string const& path, std::int64_t& size, bool includeResource);
bool GetFileSizeOnDisk(std::string const& path, std::int64_t& size);
// Total and free bytes (free to the user) of the volume holding the path; a
// path that does not exist yet is measured at its nearest existing ancestor.
bool GetDriveCapacity(std::string const& path, std::int64_t& totalSize, std::int64_t& freeSize);
// The unit in which the volume holding the path allocates files (measured as
// GetDriveCapacity measures): a file takes its size rounded up to it.
bool GetDriveBlockSize(std::string const& path, std::int64_t& blockSize);
// (root path, name) of every mounted disk or card of non-zero size, in the
// mount table's order.
std::vector<std::pair<std::string, std::string> > GetDriveNames();
// False for a missing item or a folder; otherwise true with both codes 0.
bool GetFileCreatorType(std::string const& path, std::uint32_t& fileCreator, std::uint32_t& fileType);
// The kind of a file by its extension; FileTypeUnknown for a missing item or
// a folder.
EFileType GetFileType(std::string const& path);
// Appends the path of every direct child (the folder as given, a '/' and the
// name), folders to subDirNames and all other items (links included) to
// fileNames, in the order the file system lists them. False, with both lists
// unchanged, when the path is no folder or cannot be listed.
bool ScanDirectory(std::string const& directoryName, std::vector<std::string>& subDirNames,
    std::vector<std::string>& fileNames);
// The user's private temporary-items folder (mode 0700, under the cache home,
// created when missing); empty when it cannot be had, and then no path may be
// built on the answer.
std::string GetTemporaryDirectoryName();
// The folder that holds the program, without a trailing '/'.
std::string const& GetModuleDirectoryNameX();
// The program file itself.
std::string const& GetModuleFileNameA();
// The folder and the file of the loaded bundle with that identifier. Programs
// here are not bundles, so no bundle is ever found and each string keeps its
// previous value: empty.
std::string const& GetModuleDirectoryName(std::string const& bundleId);
std::string const& GetModuleFileNameA(std::string const& bundleId);
// The special folders that exist here: 'temp' (the temporary-items folder)
// and 'pref' (the application's settings folder), created when missing; the
// volume is ignored. Empty for any other type or on failure.
std::string GetSpecialFolderName(std::int16_t volume, std::uint32_t folderType);

// 0 and the path; kFileStatusNoPath when the reference holds none.
std::int32_t ToPathName(FSRef const& reference, std::string& name);
std::int32_t FSRefGetPath(FSRef const& reference, std::string& name);
// The status of resolving the item, else as above.
std::int32_t ToPathName(FSSpec const& itemSpec, std::string& name);
std::int32_t FSSpecGetPath(FSSpec const& itemSpec, std::string& name);
// kFileStatusNotFound when the item (for an FSSpec: its folder) does
// not exist.
std::int32_t ToFSRef(std::string const& path, FSRef& reference);
std::int32_t ToFSSpec(std::string const& path, FSSpec& itemSpec);

// ---- Changes -----------------------------------------------------------

// Deletes an item that is not a folder (a link is deleted itself).
bool RemoveFile(std::string const& path);
// Deletes a folder with everything inside it; false for a file, a link or a
// missing item. Links inside are deleted, never followed.
bool RemoveDirectoryX(std::string const& path);
// The POSIX rename: replaces an existing file at newName atomically.
bool Rename(std::string const& oldName, std::string const& newName);
// Creates the folder and every missing folder above it; true at once when it
// exists. With allowAccessAll every folder it creates gets mode 0777.
bool MakeDirectory(std::string const& name, bool allowAccessAll);
// Copies one file to copyFileName, whose folder must exist, replacing a file
// of that name through a synced temporary sibling and a rename. On failure
// errno is the error of the step that failed (not of the clean-up after it).
bool CopyFileX(std::string const& srcFileName, std::string const& copyFileName, bool allowAccessAll);
// Copies a folder tree to copyName, whose parent must exist. An existing
// folder there is replaced only once the whole copy is complete, and kept
// when the copy fails.
bool CopyDirectory(std::string const& sourceName, std::string const& copyName, bool allowAccessAll);
// Copies a file through binary streams, creating the target or replacing it
// (through a synced temporary sibling and a rename, as CopyFileX).
bool CopyFileR(std::string const& sourceName, std::string const& copyName);
// Opens the permissions of an item (0666 for files, 0777 for folders, through
// the whole tree); false only when the item does not exist.
bool AllowAccessAll(std::string const& name);
// Opens an existing item with its default application.
bool OpenByShell(std::string const& path);
// Unmounts (and powers off where it can) the removable volume that holds the
// folder; false for anything else or when that fails.
bool PrepareEject(std::string const& driveName);

// ---- Names -------------------------------------------------------------

// Not empty, not beginning with '.', and none of " * / : < > ? \ |.
bool IsValidFileName(std::string const& name);
// As IsValidFileName, also refusing ',' and ';'.
bool IsValidFileNameX(std::string const& name);
std::string TerminateDirectoryName(std::string const& name, char delimiter);
std::string UnterminateDirectoryName(std::string const& name, char delimiter);
EFileType ToFileType(std::string const& extensionName);
std::string ToExtensionName(EFileType type);

// ---- Outside programs --------------------------------------------------

// Opens a resolved path with its default application. The standard one runs
// xdg-open with the path as its one argument, without a shell.
typedef boost::function<bool(std::string const& path)> FShellOpener;
// Runs a program with its arguments (the program's name first), without a
// shell, and answers whether it succeeded.
typedef boost::function<bool(std::vector<std::string> const& arguments)> FCommandRunner;

// Install another opener or runner (an empty one restores the standard) and
// get the one replaced.
FShellOpener SetShellOpener(FShellOpener const& opener);
FCommandRunner SetCommandRunner(FCommandRunner const& runner);

// The standard runner: true when the program ran and exited with status 0.
bool RunCommand(std::vector<std::string> const& arguments);

} // namespace GT
