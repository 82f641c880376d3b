/*
 * Answers file system questions for the Linux build with POSIX calls: item status, sizes, free
 * space, folder listings, special folders and path-based file references. Status queries pass
 * through QueryItem, which asks FileFault::Pass before each stat or lstat and sorts failures into
 * absent and unreadable. StatPath, MeasureVolume and the validity checks are built on it. FSRef
 * and FSSpec here hold only a path, filled by resolving it with realpath. Byte counts derived from
 * block counts are checked against 63 bits before they are stored.
 */
#include "GT/Linux/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "GT/Com/FileFault.h"
#include "GT/Com/String.h"
#include "GT/Com/StringField.h"
#include "GT/Linux/FileSystemDetail.h"
#include "GT/Linux/MountInfo.h"
#include "GT/Linux/UserFolders.h"

namespace GT {

namespace {

bool StatPath(std::string const& path, struct stat& status)
{
    // Only a present item counts; an unreadable one is treated as missing here, and links are
    // followed.
    return !path.empty() && QueryItem(path, status, true) == eItemPresent;
}

std::string ResolvedPath(std::string const& path)
{
    if (path.empty()) {
        return std::string();
    }
    // realpath with a null buffer allocates its result, which the unique_ptr frees. It fails for a
    // path that does not exist, giving an empty text.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// count * unit as a byte count, refused when it does not fit 63 bits.
bool ToByteCount(unsigned long long count, unsigned long long unit, std::int64_t& bytes)
{
    // Dividing avoids the overflowing product: with unit 512, any count above INT64_MAX / 512 is
    // refused. A zero unit gives 0 bytes.
    if (unit != 0 && count > static_cast<unsigned long long>(INT64_MAX) / unit) {
        return false;
    }
    bytes = static_cast<std::int64_t>(count * unit);
    return true;
}

bool IsFourCharCode(std::uint32_t code, char const* text)
{
    // The first character lands in the top byte, the order in which a four-character code is
    // packed.
    std::uint32_t const value = (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
    return code == value;
}

std::string ComputeModuleFileName()
{
    // Follows the /proc link to the running executable; the result is an empty text when that link
    // cannot be resolved.
    std::string const path = ResolvedPath("/proc/self/exe");
    return path;
}

} // namespace

// ---- Queries -----------------------------------------------------------

EItemStatus QueryItem(std::string const& path, struct stat& status, bool followLink)
{
    if (path.empty()) {
        return eItemAbsent;
    }
    // followLink picks stat, which reports the link's target, or lstat, which reports the link
    // itself.
    if (FileFault::Pass(FileFault::eOperationStatus, path)
        && (followLink ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) == 0) {
        return eItemPresent;
    }
    // A missing item or a missing folder level means absent. Any other error, such as denied
    // search permission, leaves the item's existence unknown.
    return errno == ENOENT || errno == ENOTDIR ? eItemAbsent : eItemUnreadable;
}

bool IsFileValid(std::string const& path)
{
    struct stat status;
    // Anything that is not a folder counts as a file, devices and sockets included, and a link is
    // judged by its target.
    return StatPath(path, status) && !S_ISDIR(status.st_mode);
}

bool IsDirectoryValid(std::string const& path)
{
    struct stat status;
    return StatPath(path, status) && S_ISDIR(status.st_mode);
}

bool IsAbsoluteName(std::string const& path)
{
    return !path.empty() && path[0] == '/';
}

std::string ToAbsoluteName(std::string const& path)
{
    std::string const resolved = ResolvedPath(path);
    // A path that cannot be resolved, for instance one not yet created, comes back unchanged, so
    // the result need not be absolute.
    return resolved.empty() ? path : resolved;
}

bool GetFileSize(std::string const& path, std::int64_t& size, bool /*includeResource: no resource forks*/)
{
    struct stat status;
    if (!StatPath(path, status) || S_ISDIR(status.st_mode)) {
        return false;
    }
    size = static_cast<std::int64_t>(status.st_size);
    return true;
}

bool GetFileSize(std::string const& path, std::int64_t& size)
{
    // includeResource has no effect, so both overloads give st_size.
    return GetFileSize(path, size, true);
}

bool GetFileSizeOnDisk(std::string const& path, std::int64_t& size, bool /*includeResource: no resource forks*/)
{
    struct stat status;
    // A negative block count is refused before the cast to unsigned.
    if (!StatPath(path, status) || S_ISDIR(status.st_mode) || status.st_blocks < 0) {
        return false;
    }
    // st_blocks counts 512-byte units whatever the file system's block size.
    return ToByteCount(static_cast<unsigned long long>(status.st_blocks), 512u, size);
}

bool GetFileSizeOnDisk(std::string const& path, std::int64_t& size)
{
    return GetFileSizeOnDisk(path, size, true);
}

namespace {

// The volume holding the path, measured at its nearest existing ancestor.
bool MeasureVolume(std::string const& path, struct statvfs& volume)
{
    // A path of PATH_MAX bytes or more names nothing that can ever exist.
    if (path.empty() || path.size() >= PATH_MAX) {
        return false;
    }
    // Walk up to the nearest item that exists.
    // A level whose status cannot be read may well exist: the volume is then
    // not measured.
    std::string existing = path;
    struct stat status;
    for (;;) {
        // Example: for "/mnt/x/new/file" with only "/mnt/x" existing, the loop climbs two levels
        // and the volume is measured at "/mnt/x".
        EItemStatus const found = QueryItem(existing, status, true);
        if (found == eItemPresent) {
            break;
        }
        std::string const parent = FileSystemDetail::ParentOf(existing);
        // ParentOf returning its own argument marks the top, which ends the walk.
        if (found == eItemUnreadable || parent == existing) {
            return false;
        }
        existing = parent;
    }
    // The fault check gates this statvfs call as it gates the status calls.
    return FileFault::Pass(FileFault::eOperationQuery, existing) && statvfs(existing.c_str(), &volume) == 0;
}

} // namespace

bool GetDriveCapacity(std::string const& path, std::int64_t& totalSize, std::int64_t& freeSize)
{
    struct statvfs volume;
    if (!MeasureVolume(path, volume)) {
        return false;
    }
    std::int64_t total = 0;
    std::int64_t available = 0;
    // f_bavail counts the blocks an unprivileged process may use, so the free size can be lower
    // than the blocks actually free. Both counts are scaled by the fragment size f_frsize, the
    // unit statvfs counts blocks in. Neither output is written unless both fit.
    if (!ToByteCount(volume.f_blocks, volume.f_frsize, total) || !ToByteCount(volume.f_bavail, volume.f_frsize, available)) {
        return false;
    }
    totalSize = total;
    freeSize = available;
    return true;
}

bool GetDriveBlockSize(std::string const& path, std::int64_t& blockSize)
{
    struct statvfs volume;
    if (!MeasureVolume(path, volume)) {
        return false;
    }
    std::int64_t size = 0;
    // A unit of 1 only checks that the value fits; a zero fragment size is refused.
    if (!ToByteCount(volume.f_frsize, 1u, size) || size <= 0) {
        return false;
    }
    blockSize = size;
    return true;
}

std::vector<std::pair<std::string, std::string> > GetDriveNames()
{
    std::vector<std::pair<std::string, std::string> > drives;
    std::vector<CMountEntry> const volumes = SelectVolumeMounts(ParseMountInfo(ReadMountInfo()));
    for (CMountEntry const& volume : volumes) {
        struct statvfs status;
        // Mounts whose statvfs fails or that report no blocks are left out, so only volumes with a
        // measurable size are named; each pair holds the mount point first.
        if (statvfs(volume.mMountPoint.c_str(), &status) != 0 || status.f_blocks == 0) {
            continue;
        }
        drives.push_back(std::make_pair(volume.mMountPoint, ToVolumeName(volume)));
    }
    return drives;
}

bool GetFileCreatorType(std::string const& path, std::uint32_t& fileCreator, std::uint32_t& fileType)
{
    if (!IsFileValid(path)) {
        return false;
    }
    // No creator or type codes exist here, so a valid file reports 0 for both.
    fileCreator = 0;
    fileType = 0;
    return true;
}

EFileType GetFileType(std::string const& path)
{
    std::uint32_t creator = 0;
    std::uint32_t type = 0;
    // A folder or a missing path is Unknown whatever its extension. For a file both codes are 0,
    // so none of the comparisons below matches and the extension decides.
    if (!GetFileCreatorType(path, creator, type)) {
        return FileTypeUnknown;
    }
    if (IsFourCharCode(type, "WAVE") || IsFourCharCode(type, ".WAV")) {
        return FileTypeWav;
    }
    if (IsFourCharCode(type, "AIFF") || IsFourCharCode(type, "AIFC")) {
        return FileTypeAiff;
    }
    if (IsFourCharCode(type, "MP3 ") || IsFourCharCode(type, ".MP3")) {
        return FileTypeMp3;
    }
    if (IsFourCharCode(type, "Midi")) {
        return FileTypeSmf;
    }
    if (IsFourCharCode(type, "BMP ") || IsFourCharCode(type, "BMPf") || IsFourCharCode(type, "BMPp")) {
        return FileTypeBitmap;
    }
    if (IsFourCharCode(type, "JPEG")) {
        return FileTypeJpeg;
    }
    // Only the part after the last dot counts, so "song.tar.wav" gives Wav.
    return ToFileType(CPathSplitter(path, '/').GetExtensionName());
}

bool ScanDirectory(std::string const& directoryName, std::vector<std::string>& subDirNames,
    std::vector<std::string>& fileNames)
{
    if (directoryName.empty()) {
        return false;
    }
    // O_DIRECTORY makes open fail on anything but a folder.
    FileSystemDetail::CDescriptor directory(open(directoryName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<FileSystemDetail::CFolderEntry> entries;
    if (!directory.IsValid() || !FileSystemDetail::ListFolder(directory.Get(), directoryName, entries)) {
        return false;
    }
    // With or without a trailing '/', "/tmp" and "/tmp/" both give "/tmp/name".
    std::string const prefix = TerminateDirectoryName(directoryName, '/');
    std::vector<std::string> folders;
    std::vector<std::string> files;
    for (FileSystemDetail::CFolderEntry const& entry : entries) {
        bool folder = false;
        // Some file systems leave d_type unknown, and only then is the status read, relative to
        // the open folder. A known DT_LNK entry is not DT_DIR, so a link to a folder is listed as
        // a file.
        if (entry.mType == DT_UNKNOWN) {
            struct stat status;
            if (FileSystemDetail::StatusAt(directory.Get(), entry.mName.c_str(), prefix + entry.mName, status) != 0) {
                // Gone since it was listed: no longer a child. Any other
                // failure leaves the listing incomplete.
                if (errno == ENOENT) {
                    continue;
                }
                return false;
            }
            folder = S_ISDIR(status.st_mode);
        } else {
            folder = entry.mType == DT_DIR;
        }
        (folder ? folders : files).push_back(prefix + entry.mName);
    }
    // The names are appended rather than replacing earlier ones, and only once the whole listing
    // has succeeded, so on failure the caller's lists are untouched.
    subDirNames.insert(subDirNames.end(), folders.begin(), folders.end());
    fileNames.insert(fileNames.end(), files.begin(), files.end());
    return true;
}

std::string GetTemporaryDirectoryName()
{
    // No stand-in when the private folder cannot be had: the program's own
    // folder (or any other) may be shared, and temporary files have fixed
    // names.
    std::string const cache = GetUserCacheHome();
    if (!cache.empty()) {
        // MakePrivateDirectory decides whether the folder can be used. On any failure the result
        // is empty, and callers must cope with having no temporary folder.
        std::string const folder = cache + "/" + kApplicationFolderName;
        if (MakePrivateDirectory(folder)) {
            return folder;
        }
    }
    return std::string();
}

std::string const& GetModuleFileNameA()
{
    // Computed once on the first call and kept, a failed resolution included; C++ initialises the
    // static only once even when threads race.
    static std::string const sPath = ComputeModuleFileName();
    return sPath;
}

std::string const& GetModuleDirectoryNameX()
{
    static std::string const sFolder = FileSystemDetail::ParentOf(GetModuleFileNameA());
    return sFolder;
}

std::string const& GetModuleDirectoryName(std::string const& /*bundleId: no bundles are loaded here*/)
{
    // Always empty: no bundle is located here.
    static std::string const sFolder;
    return sFolder;
}

std::string const& GetModuleFileNameA(std::string const& /*bundleId: no bundles are loaded here*/)
{
    static std::string const sPath;
    return sPath;
}

std::string GetSpecialFolderName(std::int16_t /*volume*/, std::uint32_t folderType)
{
    if (IsFourCharCode(folderType, "temp")) {
        std::string const cache = GetUserCacheHome();
        std::string const folder = cache + "/" + kApplicationFolderName;
        // cache is tested before MakePrivateDirectory runs, so an unset cache home never creates
        // "/" plus the folder name at the root.
        return !cache.empty() && MakePrivateDirectory(folder) ? folder : std::string();
    }
    // "pref" gives the per-user configuration folder, built the same way; any other code gives an
    // empty text.
    if (IsFourCharCode(folderType, "pref")) {
        std::string const config = GetUserConfigHome();
        std::string const folder = config + "/" + kApplicationFolderName;
        return !config.empty() && MakePrivateDirectory(folder) ? folder : std::string();
    }
    return std::string();
}

std::int32_t ToPathName(FSRef const& reference, std::string& name)
{
    // name is cleared first, so a failure leaves it empty.
    name.clear();
    if (reference.mPath.empty()) {
        return kFileStatusNoPath;
    }
    name = reference.mPath;
    return kFileStatusNoError;
}

std::int32_t FSRefGetPath(FSRef const& reference, std::string& name)
{
    return ToPathName(reference, name);
}

std::int32_t ToPathName(FSSpec const& itemSpec, std::string& name)
{
    FSRef reference;
    // Resolving requires the item to exist, so a spec made for a file not yet created gives the
    // not-found status here.
    std::int32_t const status = ToFSRef(itemSpec.mPath, reference);
    if (status != kFileStatusNoError) {
        return status;
    }
    return ToPathName(reference, name);
}

std::int32_t FSSpecGetPath(FSSpec const& itemSpec, std::string& name)
{
    return ToPathName(itemSpec, name);
}

std::int32_t ToFSRef(std::string const& path, FSRef& reference)
{
    std::string const resolved = ResolvedPath(path);
    if (resolved.empty()) {
        return kFileStatusNotFound;
    }
    // reference is left untouched on failure.
    reference.mPath = resolved;
    return kFileStatusNoError;
}

std::int32_t ToFSSpec(std::string const& path, FSSpec& itemSpec)
{
    std::string const leaf = FileSystemDetail::LeafOf(path);
    std::string const folder = ResolvedPath(FileSystemDetail::ParentOf(path));
    // Only the folder must exist; the leaf may name an item still to be made, as a spec for a new
    // file needs.
    if (leaf.empty() || folder.empty() || !IsDirectoryValid(folder)) {
        return kFileStatusNotFound;
    }
    // Avoids a doubled slash when the folder is the root: "/" and "x" give "/x".
    itemSpec.mPath = (folder == "/" ? std::string() : folder) + "/" + leaf;
    return kFileStatusNoError;
}

// ---- Names -------------------------------------------------------------

bool IsValidFileName(std::string const& name)
{
    // A leading dot rejects ".", ".." and hidden names as well.
    return !name.empty() && name[0] != '.' && name.find_first_of("\"*/:<>?\\|") == std::string::npos;
}

bool IsValidFileNameX(std::string const& name)
{
    return IsValidFileName(name) && name.find_first_of(",;") == std::string::npos;
}

std::string TerminateDirectoryName(std::string const& name, char delimiter)
{
    // An empty name gains the delimiter alone, so "" becomes "/", the root.
    if (!name.empty() && name[name.size() - 1] == delimiter) {
        return name;
    }
    return name + delimiter;
}

std::string UnterminateDirectoryName(std::string const& name, char delimiter)
{
    // Removes one delimiter only: "a//" gives "a/", and "/" gives an empty text.
    if (!name.empty() && name[name.size() - 1] == delimiter) {
        return name.substr(0, name.size() - 1);
    }
    return name;
}

EFileType ToFileType(std::string const& extensionName)
{
    // Compared in lower case, so ".WAV" and ".Jpeg" are recognised. The dot is part of the match.
    std::string const extension = ToLowerString(extensionName);
    if (extension == ".wav") {
        return FileTypeWav;
    }
    if (extension == ".aif" || extension == ".aiff") {
        return FileTypeAiff;
    }
    if (extension == ".mp3") {
        return FileTypeMp3;
    }
    if (extension == ".mid") {
        return FileTypeSmf;
    }
    if (extension == ".bmp") {
        return FileTypeBitmap;
    }
    if (extension == ".jpg" || extension == ".jpe" || extension == ".jpeg") {
        return FileTypeJpeg;
    }
    if (extension == ".png") {
        return FileTypePng;
    }
    if (extension == ".gif") {
        return FileTypeGif;
    }
    return FileTypeUnknown;
}

std::string ToExtensionName(EFileType type)
{
    // Indexed by the type's numeric value, so the order must follow EFileType. Each text here is
    // one that ToFileType recognises, and a value outside the eight entries gives an empty text.
    static char const* const sExtensions[] = {".wav", ".aif", ".mp3", ".mid", ".bmp", ".jpg", ".png", ".gif"};
    int const index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(sizeof(sExtensions) / sizeof(sExtensions[0]))) {
        return std::string();
    }
    return sExtensions[index];
}

} // namespace GT
