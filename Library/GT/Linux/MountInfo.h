#pragma once

// The mounted file systems as the kernel lists them in /proc/self/mountinfo,
// and the choice among them of what a user would call a disk or a card.

#include <cstdint>
#include <string>
#include <vector>

namespace GT {

// One line of the mount table. Paths are decoded (the kernel writes a space
// as "\040").
struct CMountEntry {
    CMountEntry();

    std::int32_t mMountId;
    std::int32_t mParentId;
    std::uint32_t mMajor;
    std::uint32_t mMinor;
    std::string mRoot;           // the folder of the file system mounted here
    std::string mMountPoint;
    std::string mOptions;        // per-mount options
    std::string mFileSystemType;
    std::string mSource;         // the device, e.g. "/dev/sdb1"
    std::string mSuperOptions;   // per-file-system options
};

// The entries of a mount table text, in its order; malformed lines are left
// out.
std::vector<CMountEntry> ParseMountInfo(std::string const& text);

// The current process's mount table text; empty when it cannot be read.
std::string ReadMountInfo();

// A mount of a block-device file system (vfat, exfat, ntfs, ext4 and the like)
// at a place where users keep their data: pseudo and system mounts (proc,
// sysfs, cgroup, tmpfs, overlay, /boot, /snap ...) are not volumes.
bool IsVolumeMount(CMountEntry const& entry);

// Removable media mounted by the desktop, under /media or /run/media.
bool IsRemovableMount(CMountEntry const& entry);

// The name a file manager shows: the last component of the mount point, and
// "File System" for the root.
std::string ToVolumeName(CMountEntry const& entry);

// The volumes of a mount table in its order: a mount hidden by a later mount
// at the same place is left out, and a device mounted at several places is
// listed once, at its first place.
std::vector<CMountEntry> SelectVolumeMounts(std::vector<CMountEntry> const& entries);

// The mount that holds an absolute, resolved path: the one with the longest
// mount point containing it (the later one where several share that place).
bool FindMountOf(std::vector<CMountEntry> const& entries, std::string const& path, CMountEntry& mount);

} // namespace GT
