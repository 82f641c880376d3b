/*
 * Turns the text of /proc/self/mountinfo into mount entries and picks out the ones that count as
 * user volumes. ReadMountInfo yields the raw text, ParseMountInfo splits it into lines and
 * ParseLine checks and decodes each line. IsVolumeMount, SelectVolumeMounts and FindMountOf then
 * filter or search the parsed list by comparing mount points with the prefix helpers IsAtOrBelow
 * and IsStrictlyBelow.
 */
#include "GT/Linux/MountInfo.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>


namespace GT {

namespace {

// A mount table is a few kilobytes; anything far larger is not one.
std::size_t const kMountInfoLimit = 16u * 1024u * 1024u;

// Splits on any run of whitespace; fields hold no spaces because the kernel writes them as octal
// escapes, so the words match the table's fields.
std::vector<std::string> SplitSpaces(std::string const& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

// Decodes the kernel's octal escapes ("\040" for a space, "\134" for a
// backslash, ...).
std::string DecodeOctal(std::string const& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    // Only a backslash followed by three octal digits, the first at most 3, is decoded, so each
    // value fits a byte; "\040" gives 4*8+0 = 32, a space. Any other backslash is copied
    // unchanged.
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            char const a = text[i + 1];
            char const b = text[i + 2];
            char const c = text[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                decoded += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

bool ParseUnsigned(std::string const& text, std::uint32_t& value)
{
    // At most ten digits are allowed, so the sum cannot overflow 64 bits; leading zeros are
    // accepted, and "4294967296" is refused by the range check.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    std::uint64_t result = 0;
    for (char const c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (result > UINT32_MAX) {
        return false;
    }
    value = static_cast<std::uint32_t>(result);
    return true;
}

bool ParseLine(std::string const& line, CMountEntry& entry)
{
    std::vector<std::string> const words = SplitSpaces(line);
    // Six fixed fields, optional fields, the "-" separator, then the type,
    // the source and the super options.
    std::vector<std::string>::const_iterator const dash = std::find(words.begin(), words.end(), std::string("-"));
    // The first "-" word needs at least six words before it and at least the type and the source
    // after it; the super options may be absent.
    if (dash == words.end() || dash - words.begin() < 6 || words.end() - dash < 3) {
        return false;
    }
    std::uint32_t mountId = 0;
    std::uint32_t parentId = 0;
    if (!ParseUnsigned(words[0], mountId) || !ParseUnsigned(words[1], parentId)
        || mountId > INT32_MAX || parentId > INT32_MAX) {
        return false;
    }
    std::string const& device = words[2];
    std::string::size_type const colon = device.find(':');
    // The device field is major:minor, so "8:17" gives 8 and 17.
    if (colon == std::string::npos || !ParseUnsigned(device.substr(0, colon), entry.mMajor)
        || !ParseUnsigned(device.substr(colon + 1), entry.mMinor)) {
        return false;
    }
    entry.mMountId = static_cast<std::int32_t>(mountId);
    entry.mParentId = static_cast<std::int32_t>(parentId);
    entry.mRoot = DecodeOctal(words[3]);
    entry.mMountPoint = DecodeOctal(words[4]);
    entry.mOptions = words[5];
    entry.mFileSystemType = DecodeOctal(*(dash + 1));
    entry.mSource = DecodeOctal(*(dash + 2));
    entry.mSuperOptions = words.end() - dash > 3 ? *(dash + 3) : std::string();
    // Only absolute mount points are kept; the prefix tests and ToVolumeName rely on the leading
    // '/'.
    return !entry.mMountPoint.empty() && entry.mMountPoint[0] == '/';
}

bool IsAtOrBelow(std::string const& path, std::string const& folder)
{
    // Every absolute path lies below the root. Any other folder matches only when the path equals
    // it or continues with '/', so "/media2" is not below "/media".
    if (folder == "/") {
        return !path.empty() && path[0] == '/';
    }
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                                 && path[folder.size()] == '/');
}

bool IsStrictlyBelow(std::string const& path, std::string const& folder)
{
    return path != folder && IsAtOrBelow(path, folder);
}

} // namespace

CMountEntry::CMountEntry() : mMountId(0), mParentId(0), mMajor(0), mMinor(0) {}

std::vector<CMountEntry> ParseMountInfo(std::string const& text)
{
    std::vector<CMountEntry> entries;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        CMountEntry entry;
        if (ParseLine(line, entry)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::string ReadMountInfo()
{
    std::ifstream stream("/proc/self/mountinfo", std::ios::in | std::ios::binary);
    if (!stream) {
        return std::string();
    }
    std::string text;
    char block[4096];
    // The loop also runs for the last partial block: that read sets the fail state but still
    // leaves gcount above zero.
    while (stream.read(block, sizeof(block)) || stream.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(stream.gcount()));
        if (text.size() > kMountInfoLimit) {
            return std::string();
        }
    }
    return text;
}

bool IsVolumeMount(CMountEntry const& entry)
{
    static std::set<std::string> const sDiskTypes = {
        "vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "ext2", "ext3", "ext4", "btrfs", "xfs",
        "f2fs", "hfs", "hfsplus", "iso9660", "udf", "jfs", "reiserfs", "nilfs2",
    };
    if (sDiskTypes.count(entry.mFileSystemType) == 0) {
        return false;
    }
    if (entry.mSource.compare(0, 5, "/dev/") != 0) {
        return false;
    }
    std::string const& place = entry.mMountPoint;
    // Removable mounts are accepted before the system folders are checked, because /run/media lies
    // under /run.
    if (IsRemovableMount(entry)) {
        return true;
    }
    // System places: the boot partitions, the kernel's and the runtime's
    // folders, package images and files bound into containers.
    static char const* const sSystemFolders[] = {
        "/boot", "/efi", "/proc", "/sys", "/dev", "/run", "/snap", "/var/lib", "/var/snap", "/etc", "/usr",
    };
    for (char const* folder : sSystemFolders) {
        if (IsAtOrBelow(place, folder)) {
            return false;
        }
    }
    return true;
}

bool IsRemovableMount(CMountEntry const& entry)
{
    return IsStrictlyBelow(entry.mMountPoint, "/media") || IsStrictlyBelow(entry.mMountPoint, "/run/media");
}

std::string ToVolumeName(CMountEntry const& entry)
{
    std::string place = entry.mMountPoint;
    // Trailing slashes are removed, so "/media/u/CARD/" still gives "CARD". The rfind below finds
    // at least the leading '/' of an absolute mount point.
    while (place.size() > 1 && place[place.size() - 1] == '/') {
        place.resize(place.size() - 1);
    }
    if (place == "/") {
        return "File System";
    }
    return place.substr(place.rfind('/') + 1);
}

std::vector<CMountEntry> SelectVolumeMounts(std::vector<CMountEntry> const& entries)
{
    std::vector<CMountEntry> volumes;
    std::set<std::pair<std::uint32_t, std::uint32_t> > devices;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CMountEntry const& entry = entries[i];
        bool hidden = false;
        // Any later entry at the same mount point hides this one, whatever its type, so only the
        // last mount at a place is considered.
        for (std::size_t j = i + 1; j < entries.size() && !hidden; ++j) {
            hidden = entries[j].mMountPoint == entry.mMountPoint;
        }
        if (hidden || !IsVolumeMount(entry)) {
            continue;
        }
        // Devices are told apart by their major and minor numbers; a repeat of a pair already
        // listed is skipped.
        if (!devices.insert(std::make_pair(entry.mMajor, entry.mMinor)).second) {
            continue;
        }
        volumes.push_back(entry);
    }
    return volumes;
}

bool FindMountOf(std::vector<CMountEntry> const& entries, std::string const& path, CMountEntry& mount)
{
    bool found = false;
    std::size_t bestLength = 0;
    for (CMountEntry const& entry : entries) {
        if (!IsAtOrBelow(path, entry.mMountPoint)) {
            continue;
        }
        // With >=, a later entry wins over an equal one. For "/media/u/CARD/x", "/media/u/CARD"
        // (13 characters) beats "/" (1).
        if (!found || entry.mMountPoint.size() >= bestLength) {
            mount = entry;
            bestLength = entry.mMountPoint.size();
            found = true;
        }
    }
    return found;
}

} // namespace GT
