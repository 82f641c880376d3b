/*
 * Helpers for the domain's card tests: paths and a hand-built card layout on a volume folder, a
 * recursive snapshot that turns a folder tree into a sorted map of path to size and hash, and
 * byte-exact 512-byte conformed WAV and AIFF headers to compare against. CSmallVolume mounts a
 * size-limited tmpfs and pins its free space with a filler file, so tests can run out of space at
 * a chosen byte. The notification lists give the expected order of CRecordingView calls.
 */
#include "QX/Com/CardTestSupport.h"

#include <filesystem>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "GT/Linux/FileSystem.h"
#include "QX/Com/ModelPersister.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace QxDomainTest {

namespace {

void Walk(std::string const& root, std::string const& relative, CTree& tree)
{
    // An empty relative path means the root itself, so top-level keys carry no leading "/".
    std::string const folder = relative.empty() ? root : root + "/" + relative;
    for (std::string const& name : ListFolder(folder)) {
        std::string const child = relative.empty() ? name : relative + "/" + name;
        std::string const path = root + "/" + child;
        struct stat status;
        // lstat does not follow links; an item that cannot be stat'ed is left out of the tree.
        if (lstat(path.c_str(), &status) != 0) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            // Folders map to an empty value under a "/"-suffixed key, so an empty folder still
            // differs from a missing one and never collides with a file key.
            tree[child + "/"] = std::string();
            Walk(root, child, tree);
        } else {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream contents;
            contents << in.rdbuf();
            std::string const bytes = contents.str();
            // std::hash of the contents is only comparable within one process, which is enough for
            // before/after snapshots taken in the same test.
            tree[child] = std::to_string(bytes.size()) + " bytes, hash " +
                std::to_string(std::hash<std::string>()(bytes));
        }
    }
}

} // namespace

std::string SampleFolder(std::string const& volume)
{
    return volume + "/OSTREL/QX-310MK/SMPL";
}

std::string PadInfoFile(std::string const& volume)
{
    return SampleFolder(volume) + "/PAD_INFO.BIN";
}

bool WriteCard(std::string const& volume, QX::CModel const& model)
{
    // Both card folders are created before the pad file is saved; the && chain stops at the first
    // failure.
    return GT::MakeDirectory(SampleFolder(volume), false) &&
        GT::MakeDirectory(volume + "/OSTREL/QX-310MK/PTN", false) &&
        QX::CModelPersister().Save(model, PadInfoFile(volume));
}

CTree SnapshotTree(std::string const& root)
{
    CTree tree;
    Walk(root, std::string(), tree);
    return tree;
}

void RestoreFolder(std::string const& folder, std::string const& pristine)
{
    // Only the contents are removed, not the folder itself, so a mount point or an open path to it
    // stays valid; a missing folder makes the iterator throw.
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
    // With the folder now empty, a recursive copy puts the pristine folder's contents directly
    // inside it.
    std::filesystem::copy(pristine, folder, std::filesystem::copy_options::recursive);
}

std::vector<std::string> ListFolder(std::string const& folder)
{
    std::vector<std::string> names;
    DIR* const directory = opendir(folder.c_str());
    if (directory == nullptr) {
        // An unreadable or missing folder lists as empty rather than failing.
        return names;
    }
    while (dirent* const entry = readdir(directory)) {
        std::string const name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(directory);
    // readdir order is arbitrary; sorting keeps Walk and any comparison of listings stable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> ConformedWavHeader(int channels, std::uint32_t dataSize, std::uint32_t index)
{
    QxTest::CByteBuilder b;
    // The RIFF size field excludes its own 8 bytes, so 512 - 8 = 504 plus the data, plus one pad
    // byte for an odd size; 176400 data bytes give 176904.
    b.Tag("RIFF").U32LE(504 + dataSize + (dataSize & 1)).Tag("WAVE");
    b.Tag("fmt ").U32LE(18).U16LE(1).U16LE(channels).U32LE(44100).U32LE(44100 * channels * 2).U16LE(channels * 2)
        .U16LE(16).U16LE(0);
    // 12 + 26 + 466 + 8 = 512 bytes in all; the index lands at byte 58.
    b.Tag("OSTL").U32LE(458).Tag("osif").Tag("qxmk").U32LE(4).U32LE(index).Fill(442, 0);
    b.Tag("data").U32LE(dataSize);
    return b.Get();
}

std::vector<unsigned char> ConformedAiffHeader(int channels, std::uint32_t frames, std::uint32_t index)
{
    std::uint32_t const dataSize = frames * channels * 2;
    QxTest::CByteBuilder b;
    // As with WAV, 504 plus the padded data; here the data size is derived from frames.
    b.Tag("FORM").U32BE(504 + dataSize + (dataSize & 1)).Tag("AIFF");
    b.Tag("COMM").U32BE(18).U16BE(channels).U32BE(frames).U16BE(16);
    for (unsigned byte : {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}) {
        b.U8(byte);
    }
    b.Tag("APPL").U32BE(450).Tag("OSTL").Tag("osif").Tag("qxmk").U32BE(4).U32BE(index).Fill(430, 0);
    // The SSND size counts its two zero fields (offset and block size) as well as the samples,
    // hence dataSize + 8; the header totals 12 + 26 + 458 + 16 = 512.
    b.Tag("SSND").U32BE(dataSize + 8).U32BE(0).U32BE(0);
    return b.Get();
}

CSmallVolume::CSmallVolume(std::string const& parent, std::int64_t size)
    : mPath(parent + "/small"), mMounted(false)
{
    // If the folder already exists nothing is mounted and IsMounted stays false; mount also needs
    // privilege.
    if (mkdir(mPath.c_str(), 0700) == 0) {
        std::string const options = "size=" + std::to_string(size) + ",mode=0700";
        mMounted = mount("tmpfs", mPath.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
}

CSmallVolume::~CSmallVolume()
{
    if (mMounted) {
        umount(mPath.c_str());
    }
    // The folder is removed whether or not the mount succeeded.
    rmdir(mPath.c_str());
}

std::int64_t CSmallVolume::BlockSize() const
{
    struct statvfs volume;
    // Zero signals that statvfs failed.
    return statvfs(mPath.c_str(), &volume) == 0 ? static_cast<std::int64_t>(volume.f_frsize) : 0;
}

std::int64_t CSmallVolume::FreeBytes() const
{
    struct statvfs volume;
    // Counts blocks available to unprivileged users, not f_bfree.
    return statvfs(mPath.c_str(), &volume) == 0
        ? static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize)
        : -1;
}

bool CSmallVolume::LeaveFree(std::int64_t bytes)
{
    std::string const filler = mPath + "/FILLER";
    // The old filler is dropped first so the free space measured next includes what it held.
    unlink(filler.c_str());
    std::int64_t const fill = FreeBytes() - bytes;
    if (fill < 0) {
        return false;
    }
    // Written out, not sparse: the blocks must really be taken.
    std::ofstream out(filler, std::ios::binary);
    std::string const chunk(65536, 'f');
    // Writes whole 64 KiB chunks and a short last one: leaving 4096 of 1048576 free gives fill
    // 1044480, written as 15 chunks plus 61440 bytes.
    for (std::int64_t left = fill; left > 0; left -= static_cast<std::int64_t>(chunk.size())) {
        out.write(chunk.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, chunk.size())));
    }
    out.close();
    // The file rounds up to whole blocks, so a figure that is not a block multiple leaves less
    // free than asked and returns false.
    return !out.fail() && FreeBytes() == bytes;
}

std::vector<std::string> const& BankNotification()
{
    // Built once and returned by reference; the order is the order the view is expected to be
    // called in.
    static std::vector<std::string> const sCalls = {"bank", "pad", "import", "export", "delete"};
    return sCalls;
}

std::vector<std::string> const& PadNotification()
{
    static std::vector<std::string> const sCalls = {"pad", "import", "export", "delete"};
    return sCalls;
}

} // namespace QxDomainTest
