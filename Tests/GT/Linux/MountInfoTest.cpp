/*
 * Tests for parsing mount tables in the mountinfo format (mount id, parent id, major:minor, root,
 * mount point, options, optional fields, a lone "-", file system type, source, super options), for
 * picking the mounts shown as volumes, for spotting removable media and for finding the mount that
 * holds a path.
 */
#include "GT/Linux/MountInfo.h"

#include <gtest/gtest.h>

namespace {

using namespace GT;

// A desktop's mount table with the usual pseudo and system mounts, a bind
// mount of the root disk, a stacked mount and a few damaged lines.
char const kMountTable[] =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "25 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n"
    "26 22 0:5 / /dev rw,nosuid,relatime shared:8 - devtmpfs udev rw,size=8000000k\n"
    "27 26 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:9 - devpts devpts rw,gid=5,mode=620\n"
    "28 22 0:24 / /run rw,nosuid,nodev,noexec,relatime shared:10 - tmpfs tmpfs rw,size=1600000k\n"
    "29 22 8:1 / /boot/efi rw,relatime shared:30 - vfat /dev/sda1 rw,fmask=0077\n"
    "30 22 7:3 / /snap/core/123 ro,nodev,relatime shared:31 - squashfs /dev/loop3 ro\n"
    "31 22 8:3 / /home rw,relatime shared:32 - ext4 /dev/sda3 rw\n"
    "32 22 8:2 /srv/data /mnt/data rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "33 22 0:40 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw,lowerdir=/x\n"
    "40 28 8:17 / /media/ann/CARD\\040ONE rw,nosuid,nodev,relatime shared:40 - vfat /dev/sdb1 rw,uid=1000\n"
    "41 28 8:33 / /run/media/ann/SD rw,nosuid,nodev,relatime shared:41 - exfat /dev/sdc1 rw\n"
    "42 22 8:49 / /mnt/old rw - ext4 /dev/sdd1 rw\n"
    "43 22 0:50 / /mnt/old rw - tmpfs tmpfs rw\n"
    "44 22 8:65 / /etc/hosts rw - ext4 /dev/sde1 rw\n"
    "45 22 0:51 / /mnt/share rw - nfs server:/export rw\n"
    "garbage line\n"
    "46 22 8:81 / /mnt/broken rw\n"
    "x 22 8:81 / /mnt/bad rw - ext4 /dev/sdf1 rw\n"
    "47 22 8:81 / /mnt/nodash rw ext4 /dev/sdf1 rw\n"
    "48 22 881 / /mnt/nocolon rw - ext4 /dev/sdf1 rw\n"
    "49 22 8:97 / relative rw - ext4 /dev/sdg1 rw\n"
    "50 22 8:113 / /mnt/last rw - ext4 /dev/sdh1";

TEST(MountInfo, ParsesFieldsAndDecodesEscapes)
{
    std::vector<CMountEntry> const entries = ParseMountInfo(kMountTable);
    // 25 lines minus six damaged ones: the garbage line, the two without a "-" separator, the
    // non-numeric id, the device without a colon and the relative mount point.
    ASSERT_EQ(19u, entries.size());
    CMountEntry const& root = entries[0];
    EXPECT_EQ(22, root.mMountId);
    EXPECT_EQ(1, root.mParentId);
    EXPECT_EQ(8u, root.mMajor);
    EXPECT_EQ(2u, root.mMinor);
    EXPECT_EQ("/", root.mRoot);
    EXPECT_EQ("/", root.mMountPoint);
    EXPECT_EQ("rw,relatime", root.mOptions);
    EXPECT_EQ("ext4", root.mFileSystemType);
    EXPECT_EQ("/dev/sda2", root.mSource);
    EXPECT_EQ("rw,errors=remount-ro", root.mSuperOptions);

    // Index 12 is the line with id 40, whose "\040" octal escape decodes to a space; index 10 is
    // the bind mount with id 32.
    EXPECT_EQ("/media/ann/CARD ONE", entries[12].mMountPoint);
    EXPECT_EQ("/srv/data", entries[10].mRoot);
    // A last line without super options still counts.
    EXPECT_EQ("/mnt/last", entries.back().mMountPoint);
    EXPECT_EQ("", entries.back().mSuperOptions);
}

TEST(MountInfo, DamagedTextGivesNoEntries)
{
    // Empty text, NUL bytes, an id beyond 32 bits and a minor number that overflows each give no
    // entries.
    EXPECT_TRUE(ParseMountInfo("").empty());
    EXPECT_TRUE(ParseMountInfo(std::string("\0\0\n - - -", 9)).empty());
    EXPECT_TRUE(ParseMountInfo("4294967296 1 8:2 / / rw - ext4 /dev/sda2 rw").empty());
    EXPECT_TRUE(ParseMountInfo("1 1 8:99999999999 / / rw - ext4 /dev/sda2 rw").empty());
}

TEST(MountInfo, SelectsDisksAndCardsOnly)
{
    // The order follows the table; "/" is named "File System" and every other volume by the last
    // part of its mount point.
    std::vector<CMountEntry> const volumes = SelectVolumeMounts(ParseMountInfo(kMountTable));
    std::vector<std::pair<std::string, std::string> > found;
    for (CMountEntry const& volume : volumes) {
        found.push_back(std::make_pair(volume.mMountPoint, ToVolumeName(volume)));
    }
    std::vector<std::pair<std::string, std::string> > const expected = {
        {"/", "File System"},
        {"/home", "home"},
        // /mnt/data is the root disk bound elsewhere: listed once, at "/".
        {"/media/ann/CARD ONE", "CARD ONE"},
        {"/run/media/ann/SD", "SD"},
        // /mnt/old is hidden by a later mount at the same place; /etc/hosts
        // is a file bound into a container; nfs is no block device.
        {"/mnt/last", "last"},
    };
    EXPECT_EQ(expected, found);
}

TEST(MountInfo, RemovableMedia)
{
    // Removable means a place below /media or /run/media; /media itself, a look-alike prefix,
    // /run/user and /mnt do not count.
    CMountEntry entry;
    entry.mFileSystemType = "vfat";
    entry.mSource = "/dev/sdb1";
    struct Case {
        char const* place;
        bool removable;
    } const cases[] = {
        {"/media/ann/CARD", true},
        {"/media/CARD", true},
        {"/run/media/ann/CARD", true},
        {"/media", false},
        {"/mediaX/CARD", false},
        {"/run/user/1000", false},
        {"/mnt/card", false},
    };
    for (Case const& c : cases) {
        entry.mMountPoint = c.place;
        EXPECT_EQ(c.removable, IsRemovableMount(entry)) << c.place;
    }
    entry.mMountPoint = "/run/user/1000/doc";
    // A mount under /run/user is no volume, and neither is one whose source is not a device path.
    EXPECT_FALSE(IsVolumeMount(entry));
    entry.mMountPoint = "/data";
    EXPECT_TRUE(IsVolumeMount(entry));
    entry.mSource = "server:/x";
    EXPECT_FALSE(IsVolumeMount(entry));
}

TEST(MountInfo, FindsTheMountHoldingAPath)
{
    std::vector<CMountEntry> const entries = ParseMountInfo(kMountTable);
    CMountEntry mount;
    ASSERT_TRUE(FindMountOf(entries, "/media/ann/CARD ONE/OSTREL/QX-310MK", mount));
    EXPECT_EQ("/dev/sdb1", mount.mSource);
    ASSERT_TRUE(FindMountOf(entries, "/media/ann/CARD ONE", mount));
    EXPECT_EQ("/dev/sdb1", mount.mSource);
    // Matching is by whole path components: "CARD ONEX" is not inside "CARD ONE", so the root
    // mount holds it.
    ASSERT_TRUE(FindMountOf(entries, "/media/ann/CARD ONEX", mount));
    EXPECT_EQ("/", mount.mMountPoint);
    // The later of two mounts at one place hides the earlier.
    ASSERT_TRUE(FindMountOf(entries, "/mnt/old/file", mount));
    EXPECT_EQ("tmpfs", mount.mFileSystemType);
    // An empty table finds nothing and returns false.
    EXPECT_FALSE(FindMountOf(std::vector<CMountEntry>(), "/x", mount));
}

TEST(MountInfo, ReadsTheProcessTable)
{
    // Runs against this process's real table, which must at least hold the root mount.
    std::vector<CMountEntry> const entries = ParseMountInfo(ReadMountInfo());
    ASSERT_FALSE(entries.empty());
    CMountEntry mount;
    EXPECT_TRUE(FindMountOf(entries, "/", mount));
}

} // namespace
