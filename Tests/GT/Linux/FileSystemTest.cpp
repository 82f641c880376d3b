/*
 * Tests the Linux file system helpers in GT: name checks and file type mapping, queries on files,
 * folders, links and drives, scanning, removing, renaming, copying and permission changes, the
 * per-user temporary folder, the hooks for opening items and running commands, and the counter
 * kept by CBundleResMap. Most tests build a fresh tree in a CScratchFolder through
 * FileTreeFixture, whose links inside the tree point outside it. That lets each test check whether
 * an operation acts on a link itself or on what it points to. OutsideProgramsFixture installs
 * recording hooks in SetUp and must put the previous hooks back in TearDown.
 */
#include "GT/Linux/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "GT/Linux/BundleResMap.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "GT/Linux/UserFolders.h"

namespace {

using namespace GT;
using GTTest::CScopedEnvironment;
using GTTest::CScratchFolder;
using GTTest::ListFolder;
using GTTest::ModeOf;
using GTTest::ReadFile;
using GTTest::WriteFile;

// Lists of paths or names are compared whole with EXPECT_EQ, so tests sort them first wherever the
// scan order is not fixed.
typedef std::vector<std::string> Names;

// A scratch folder holding a small tree and, outside that tree, a folder and
// a file that links inside the tree point to.
class FileTreeFixture : public ::testing::Test {
protected:
    // The tree holds a.wav (4 bytes), sub/b.aif (2 bytes), a link to a folder and a link to a
    // file. The folder and file outside the tree get modes 0700 and 0600, so later tests can tell
    // whether a permission change reached past a link.
    void SetUp() override
    {
        ASSERT_EQ(0, mkdir(Path("outside").c_str(), 0700));
        WriteFile(Path("outside/keep.txt"), "outside");
        // chmod sets the mode exactly, whatever mode WriteFile gave the new file.
        chmod(Path("outside/keep.txt").c_str(), 0600);
        ASSERT_EQ(0, mkdir(Path("tree").c_str(), 0755));
        ASSERT_EQ(0, mkdir(Path("tree/sub").c_str(), 0755));
        WriteFile(Path("tree/a.wav"), "AAAA");
        WriteFile(Path("tree/sub/b.aif"), "BB");
        // Both links hold absolute targets, so the directory copy test can compare readlink output
        // directly with Path("outside").
        ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("tree/sub/to-outside").c_str()));
        ASSERT_EQ(0, symlink(Path("outside/keep.txt").c_str(), Path("tree/to-file").c_str()));
    }

    // Joins the name below the scratch folder with CScratchFolder's operator/.
    std::string Path(std::string const& name) const { return mScratch / name; }

    CScratchFolder mScratch;
};

// ---- Names -------------------------------------------------------------

TEST(FileNames, ValidNames)
{
    struct Case {
        char const* name;
        bool valid;
        bool validX;
    } const cases[] = {
        {"A0000001.WAV", true, true},
        {".hidden", false, false},
        {"", false, false},
        {"a:b", false, false},
        {"a,b", true, false},
        {"a;b", true, false},
        {"a\"b", false, false},
        {"a*b", false, false},
        {"a/b", false, false},
        {"a<b", false, false},
        {"a>b", false, false},
        {"a?b", false, false},
        {"a\\b", false, false},
        {"a|b", false, false},
        {"caf\xC3\xA9", true, true},
    };
    // Streaming the name into each expectation makes a failure report which case broke.
    for (Case const& c : cases) {
        EXPECT_EQ(c.valid, IsValidFileName(c.name)) << c.name;
        EXPECT_EQ(c.validX, IsValidFileNameX(c.name)) << c.name;
    }
}

TEST(FileNames, TerminatingAndTypes)
{
    // The separator is added only when it is missing, so an empty name becomes "/".
    EXPECT_EQ("a/", TerminateDirectoryName("a/", '/'));
    EXPECT_EQ("a/", TerminateDirectoryName("a", '/'));
    EXPECT_EQ("/", TerminateDirectoryName("", '/'));
    // Only one trailing separator is removed per call: "a//" becomes "a/", not "a".
    EXPECT_EQ("a/", UnterminateDirectoryName("a//", '/'));
    EXPECT_EQ("a", UnterminateDirectoryName("a", '/'));
    EXPECT_EQ("", UnterminateDirectoryName("", '/'));

    // Extensions are matched with their leading dot and without regard to case. "wav" without a
    // dot and the unlisted ".tif" both give FileTypeUnknown, while ".jpe" counts as JPEG.
    struct Case {
        char const* extension;
        EFileType type;
    } const cases[] = {
        {".WAV", FileTypeWav}, {".wav", FileTypeWav}, {".aif", FileTypeAiff}, {".AIFF", FileTypeAiff},
        {".mp3", FileTypeMp3}, {".mid", FileTypeSmf}, {".bmp", FileTypeBitmap}, {".jpg", FileTypeJpeg},
        {".jpe", FileTypeJpeg}, {".JPEG", FileTypeJpeg}, {".png", FileTypePng}, {".gif", FileTypeGif},
        {".tif", FileTypeUnknown}, {"wav", FileTypeUnknown}, {"", FileTypeUnknown},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.type, ToFileType(c.extension)) << c.extension;
    }
    Names extensions;
    // The loop assumes the enum values run without gaps from FileTypeWav to FileTypeUnknown, in
    // the order of the expected list below. Each type maps back to one lowercase spelling: AIFF to
    // ".aif", JPEG to ".jpg", and Unknown to "".
    for (int type = FileTypeWav; type <= FileTypeUnknown; ++type) {
        extensions.push_back(ToExtensionName(static_cast<EFileType>(type)));
    }
    EXPECT_EQ((Names{".wav", ".aif", ".mp3", ".mid", ".bmp", ".jpg", ".png", ".gif", ""}), extensions);
}

// ---- Queries -----------------------------------------------------------

TEST_F(FileTreeFixture, ItemKindsAndSizes)
{
    // IsFileValid fails for a folder, a missing path and the empty string.
    EXPECT_TRUE(IsFileValid(Path("tree/a.wav")));
    EXPECT_FALSE(IsFileValid(Path("tree")));
    EXPECT_FALSE(IsFileValid(Path("missing")));
    EXPECT_FALSE(IsFileValid(""));
    EXPECT_TRUE(IsDirectoryValid(Path("tree")));
    // IsDirectoryValid follows a link, so a link to a folder counts as a folder.
    EXPECT_TRUE(IsDirectoryValid(Path("tree/sub/to-outside")));
    EXPECT_FALSE(IsDirectoryValid(Path("tree/a.wav")));

    EXPECT_TRUE(IsAbsoluteName("/x"));
    EXPECT_FALSE(IsAbsoluteName("x/"));
    EXPECT_FALSE(IsAbsoluteName(""));
    // A link and its target resolve to the same absolute name.
    EXPECT_EQ(ToAbsoluteName(Path("outside")), ToAbsoluteName(Path("tree/sub/to-outside")));
    // A path that does not exist comes back as given.
    EXPECT_EQ(Path("missing/x"), ToAbsoluteName(Path("missing/x")));

    // size starts at -1, so a call that left it untouched would show.
    std::int64_t size = -1;
    EXPECT_TRUE(GetFileSize(Path("tree/a.wav"), size));
    EXPECT_EQ(4, size);
    // With the third argument false the result is still the byte count of the file.
    EXPECT_TRUE(GetFileSize(Path("tree/sub/b.aif"), size, false));
    EXPECT_EQ(2, size);
    EXPECT_FALSE(GetFileSize(Path("tree"), size));
    EXPECT_FALSE(GetFileSize(Path("missing"), size));
    struct stat status;
    ASSERT_EQ(0, stat(Path("tree/a.wav").c_str(), &status));
    // On-disk size is the allocated block count times 512, as stat reports it. For example, 8
    // blocks give 4096 even though the file holds only 4 bytes.
    EXPECT_TRUE(GetFileSizeOnDisk(Path("tree/a.wav"), size));
    EXPECT_EQ(static_cast<std::int64_t>(status.st_blocks) * 512, size);
    EXPECT_FALSE(GetFileSizeOnDisk(Path("tree"), size, true));

    // Both start at 7 so the test can see them overwritten with 0 for a plain file.
    std::uint32_t creator = 7;
    std::uint32_t type = 7;
    EXPECT_TRUE(GetFileCreatorType(Path("tree/a.wav"), creator, type));
    EXPECT_EQ(0u, creator);
    EXPECT_EQ(0u, type);
    EXPECT_FALSE(GetFileCreatorType(Path("tree"), creator, type));
    // The type comes from the extension of an existing regular file. A folder, or a missing file
    // named .wav, gives Unknown.
    EXPECT_EQ(FileTypeWav, GetFileType(Path("tree/a.wav")));
    EXPECT_EQ(FileTypeAiff, GetFileType(Path("tree/sub/b.aif")));
    EXPECT_EQ(FileTypeUnknown, GetFileType(Path("tree/sub")));
    EXPECT_EQ(FileTypeUnknown, GetFileType(Path("missing.wav")));
}

TEST_F(FileTreeFixture, ScanDirectorySpellsPathsAsGiven)
{
    // The lists start with "kept" to show that ScanDirectory appends rather than clears. Sorting
    // therefore starts after that first entry, since scan order is not fixed.
    Names folders{"kept"};
    Names files{"kept"};
    ASSERT_TRUE(ScanDirectory(Path("tree"), folders, files));
    std::sort(folders.begin() + 1, folders.end());
    std::sort(files.begin() + 1, files.end());
    // Entries are full paths built on the folder as spelled, and the link to a file is listed
    // among the files.
    EXPECT_EQ((Names{"kept", Path("tree/sub")}), folders);
    EXPECT_EQ((Names{"kept", Path("tree/a.wav"), Path("tree/to-file")}), files);

    // A link to a folder is listed as an item, not walked as a folder.
    folders.clear();
    files.clear();
    // A trailing separator on the folder does not double up in the results, as the expected b.aif
    // path shows.
    ASSERT_TRUE(ScanDirectory(Path("tree/sub/"), folders, files));
    std::sort(files.begin(), files.end());
    EXPECT_TRUE(folders.empty());
    EXPECT_EQ((Names{Path("tree/sub/b.aif"), Path("tree/sub/to-outside")}), files);

    // The spelling is kept, never resolved.
    folders.clear();
    files.clear();
    ASSERT_TRUE(ScanDirectory(Path("tree/sub/../sub"), folders, files));
    EXPECT_EQ(2u, files.size());
    // A find result of 0 means the entry begins with the unresolved spelling "tree/sub/../sub/".
    EXPECT_EQ(0u, files[0].find(Path("tree/sub/../sub/")));
}

TEST_F(FileTreeFixture, ScanDirectoryFailuresLeaveTheListsAlone)
{
    // Both lists start non-empty so that any clearing or appending on failure would show.
    Names folders{"f"};
    Names files{"g"};
    EXPECT_FALSE(ScanDirectory(Path("tree/a.wav"), folders, files));
    EXPECT_FALSE(ScanDirectory(Path("missing"), folders, files));
    EXPECT_FALSE(ScanDirectory("", folders, files));
    ASSERT_EQ(0, mkdir(Path("empty").c_str(), 0700));
    // An empty folder counts as success and adds nothing to either list.
    EXPECT_TRUE(ScanDirectory(Path("empty"), folders, files));
    EXPECT_EQ(Names{"f"}, folders);
    EXPECT_EQ(Names{"g"}, files);
}

TEST(DriveCapacity, MatchesStatvfsAndWalksUpToAnExistingFolder)
{
    CScratchFolder scratch;
    struct statvfs volume;
    ASSERT_EQ(0, statvfs(scratch.Path().c_str(), &volume));
    std::int64_t total = 0;
    std::int64_t available = 0;
    // The path's lower levels do not exist, so the capacity comes from the nearest existing folder
    // above it. Total is f_blocks times f_frsize of that volume.
    ASSERT_TRUE(GetDriveCapacity(scratch / "not/yet/there.wav", total, available));
    EXPECT_EQ(static_cast<std::int64_t>(volume.f_blocks) * static_cast<std::int64_t>(volume.f_frsize), total);
    // Free space moves as other programs write; it must be close to statvfs.
    std::int64_t const expectedFree = static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize);
    // The tolerance is 64 MiB, that is 67108864 bytes.
    EXPECT_NEAR(static_cast<double>(expectedFree), static_cast<double>(available), 64.0 * 1024 * 1024);
    EXPECT_LE(available, total);
    EXPECT_FALSE(GetDriveCapacity("", total, available));
    // A relative path to a missing item still yields a capacity.
    EXPECT_TRUE(GetDriveCapacity("relative/missing", total, available));
    // The allocation block, measured the same way.
    std::int64_t block = 0;
    ASSERT_TRUE(GetDriveBlockSize(scratch / "not/yet/there.wav", block));
    // The block size reported equals statvfs's f_frsize.
    EXPECT_EQ(static_cast<std::int64_t>(volume.f_frsize), block);
    EXPECT_FALSE(GetDriveBlockSize("", block));
}

// A path far longer than any the system can hold is refused at once, without
// walking (or recursing) through its levels one by one.
TEST(LongPaths, AreRefusedWithoutCrashingOrHanging)
{
    CScratchFolder scratch;
    std::string path = scratch.Path();
    // 200000 levels of "/a" add 400000 characters to the path.
    for (int i = 0; i < 200000; ++i) {
        path += "/a";
    }
    // Finding no level "a" directly under the scratch folder shows the call stopped before
    // creating anything.
    EXPECT_FALSE(MakeDirectory(path, false));
    EXPECT_EQ(-1, ModeOf(scratch / "a"));
    std::int64_t total = 0;
    std::int64_t available = 0;
    EXPECT_FALSE(GetDriveCapacity(path, total, available));
}

TEST(DriveNames, ListsMountedFolders)
{
    // Each entry pairs a folder that exists with a non-empty second name. An empty list passes
    // without checks.
    for (std::pair<std::string, std::string> const& drive : GetDriveNames()) {
        EXPECT_TRUE(IsDirectoryValid(drive.first)) << drive.first;
        EXPECT_FALSE(drive.second.empty()) << drive.first;
    }
}

TEST(ModuleFolders, NameTheProgramAndItsFolder)
{
    // Both are bound by reference; the address check below shows the folder name is one stored
    // string, not a fresh value per call.
    std::string const& program = GetModuleFileNameA();
    std::string const& folder = GetModuleDirectoryNameX();
    EXPECT_TRUE(IsFileValid(program));
    EXPECT_TRUE(IsDirectoryValid(folder));
    // The folder has no trailing separator and, followed by one, is a prefix of the program path.
    EXPECT_EQ(folder + "/", program.substr(0, folder.size() + 1));
    EXPECT_NE('/', folder[folder.size() - 1]);
    EXPECT_EQ(&folder, &GetModuleDirectoryNameX());
    // No bundle is ever loaded by identifier here: those strings stay empty.
    EXPECT_EQ("", GetModuleDirectoryName("com.example.other"));
    EXPECT_EQ("", GetModuleFileNameA("com.example.other"));
}

TEST_F(FileTreeFixture, ReferencesStandIns)
{
    // Resolving through a link gives an FSRef for the target, whose path is the target's absolute
    // name.
    FSRef reference;
    std::string path;
    EXPECT_EQ(kFileStatusNotFound, ToFSRef(Path("missing"), reference));
    ASSERT_EQ(kFileStatusNoError, ToFSRef(Path("tree/sub/to-outside"), reference));
    EXPECT_EQ(kFileStatusNoError, FSRefGetPath(reference, path));
    EXPECT_EQ(ToAbsoluteName(Path("outside")), path);
    // A default-built FSRef has no path, and the output string is cleared rather than left with
    // the previous value.
    EXPECT_EQ(kFileStatusNoPath, ToPathName(FSRef(), path));
    EXPECT_EQ("", path);

    FSSpec itemSpec;
    // ToFSSpec needs the parent folder to exist, but not the item itself. FSSpecGetPath then
    // reports NotFound for an item that is missing.
    EXPECT_EQ(kFileStatusNotFound, ToFSSpec(Path("missing/x.wav"), itemSpec));
    ASSERT_EQ(kFileStatusNoError, ToFSSpec(Path("tree/new.wav"), itemSpec));
    EXPECT_EQ(kFileStatusNotFound, FSSpecGetPath(itemSpec, path));
    ASSERT_EQ(kFileStatusNoError, ToFSSpec(Path("tree/a.wav"), itemSpec));
    EXPECT_EQ(kFileStatusNoError, FSSpecGetPath(itemSpec, path));
    EXPECT_EQ(ToAbsoluteName(Path("tree/a.wav")), path);
}

// ---- Changes -----------------------------------------------------------

TEST_F(FileTreeFixture, RemoveRefusesTheWrongKind)
{
    // Each remover refuses the other kind of item and a missing path, leaving everything in place.
    EXPECT_FALSE(RemoveFile(Path("tree")));
    EXPECT_FALSE(RemoveFile(Path("missing")));
    EXPECT_FALSE(RemoveDirectoryX(Path("tree/a.wav")));
    EXPECT_FALSE(RemoveDirectoryX(Path("missing")));
    // A link to a folder is no folder: neither it nor what it points to goes.
    EXPECT_FALSE(RemoveDirectoryX(Path("tree/sub/to-outside")));
    EXPECT_TRUE(IsFileValid(Path("outside/keep.txt")));
    EXPECT_TRUE(IsDirectoryValid(Path("tree")));
    EXPECT_TRUE(IsFileValid(Path("tree/a.wav")));

    // RemoveFile deletes a link itself.
    EXPECT_TRUE(RemoveFile(Path("tree/to-file")));
    EXPECT_EQ(-1, ModeOf(Path("tree/to-file")));
    EXPECT_TRUE(IsFileValid(Path("outside/keep.txt")));
    EXPECT_TRUE(RemoveFile(Path("tree/a.wav")));
    EXPECT_FALSE(IsFileValid(Path("tree/a.wav")));
}

TEST_F(FileTreeFixture, RemoveDirectoryNeverFollowsLinks)
{
    // An extra nested level shows that removal goes down through every level.
    ASSERT_EQ(0, mkdir(Path("tree/sub/deep").c_str(), 0700));
    WriteFile(Path("tree/sub/deep/c"), "c");
    // Removing the tree meets the link sub/to-outside and removes only the link. The outside
    // folder keeps its file and its contents.
    EXPECT_TRUE(RemoveDirectoryX(Path("tree")));
    EXPECT_EQ(-1, ModeOf(Path("tree")));
    EXPECT_EQ("outside", ReadFile(Path("outside/keep.txt")));
    EXPECT_EQ(Names{"keep.txt"}, ListFolder(Path("outside")));
}

TEST_F(FileTreeFixture, RenameReplacesAFile)
{
    // Renaming onto an existing file replaces it.
    EXPECT_TRUE(Rename(Path("tree/a.wav"), Path("tree/sub/b.aif")));
    EXPECT_EQ("AAAA", ReadFile(Path("tree/sub/b.aif")));
    // The source has already moved away, so renaming it again fails.
    EXPECT_FALSE(Rename(Path("tree/a.wav"), Path("tree/x")));
    EXPECT_FALSE(Rename("", Path("tree/x")));
}

TEST(MakeDirectory, CreatesMissingLevels)
{
    CScratchFolder scratch;
    // The folder is made with 0700 first so the test can see MakeDirectory leave an existing
    // level's mode unchanged.
    ASSERT_EQ(0, mkdir((scratch / "a").c_str(), 0700));
    EXPECT_TRUE(MakeDirectory(scratch / "a", true));
    EXPECT_EQ(0700, ModeOf(scratch / "a")); // an existing folder is left alone

    // With the second argument true, each newly made level gets 0777, while the existing "a" keeps
    // 0700.
    EXPECT_TRUE(MakeDirectory(scratch / "a/b/c", true));
    EXPECT_EQ(0777, ModeOf(scratch / "a/b"));
    EXPECT_EQ(0777, ModeOf(scratch / "a/b/c"));
    EXPECT_EQ(0700, ModeOf(scratch / "a"));

    // A trailing separator is accepted.
    EXPECT_TRUE(MakeDirectory(scratch / "x/y/", false));
    EXPECT_TRUE(IsDirectoryValid(scratch / "x/y"));

    WriteFile(scratch / "file", "f");
    // A file already at the path, or standing where a parent folder should be, makes the call
    // fail.
    EXPECT_FALSE(MakeDirectory(scratch / "file", false));
    EXPECT_FALSE(MakeDirectory(scratch / "file/sub", false));
    EXPECT_FALSE(MakeDirectory("", false));
}

TEST_F(FileTreeFixture, CopyFileReplacesThroughATemporarySibling)
{
    WriteFile(Path("tree/sub/old.wav"), "old contents");
    // After the copy, the folder listing shows only the expected names, so the temporary sibling
    // used for the replacement is gone.
    ASSERT_TRUE(CopyFileX(Path("tree/a.wav"), Path("tree/sub/old.wav"), false));
    EXPECT_EQ("AAAA", ReadFile(Path("tree/sub/old.wav")));
    EXPECT_EQ((Names{"b.aif", "old.wav", "to-outside"}), ListFolder(Path("tree/sub")));

    // With the third argument true the new file gets mode 0666.
    ASSERT_TRUE(CopyFileX(Path("tree/a.wav"), Path("tree/new.wav"), true));
    EXPECT_EQ("AAAA", ReadFile(Path("tree/new.wav")));
    EXPECT_EQ(0666, ModeOf(Path("tree/new.wav")));

    // A link at the target is replaced, never written through.
    ASSERT_TRUE(CopyFileX(Path("tree/a.wav"), Path("tree/to-file"), false));
    EXPECT_EQ("AAAA", ReadFile(Path("tree/to-file")));
    EXPECT_EQ("outside", ReadFile(Path("outside/keep.txt")));
    struct stat status;
    ASSERT_EQ(0, lstat(Path("tree/to-file").c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));

    // Copying a file onto itself keeps it whole.
    ASSERT_TRUE(CopyFileX(Path("tree/a.wav"), Path("tree/a.wav"), false));
    EXPECT_EQ("AAAA", ReadFile(Path("tree/a.wav")));
}

TEST_F(FileTreeFixture, CopyFileFailuresCreateNothing)
{
    // The listing is taken first so the end of the test can show that no failed copy left anything
    // in the tree.
    Names const before = ListFolder(Path("tree"));
    EXPECT_FALSE(CopyFileX(Path("tree/a.wav"), Path("missing/x.wav"), false));
    // The missing parent folder of the target is not created.
    EXPECT_EQ(-1, ModeOf(Path("missing")));
    EXPECT_FALSE(CopyFileX(Path("missing.wav"), Path("tree/x.wav"), false));
    // A folder is refused as source, and as target whether or not it is spelled with a trailing
    // separator.
    EXPECT_FALSE(CopyFileX(Path("tree/sub"), Path("tree/x.wav"), false));
    EXPECT_FALSE(CopyFileX(Path("tree/a.wav"), Path("tree/sub"), false));
    EXPECT_FALSE(CopyFileX(Path("tree/a.wav"), Path("tree/"), false));
    // A pipe is refused instead of blocking the copy.
    ASSERT_EQ(0, mkfifo(Path("pipe").c_str(), 0600));
    EXPECT_FALSE(CopyFileX(Path("pipe"), Path("tree/x.wav"), false));
    EXPECT_EQ(before, ListFolder(Path("tree")));
}

TEST_F(FileTreeFixture, CopyDirectoryCopiesLinksAsLinks)
{
    ASSERT_TRUE(CopyDirectory(Path("tree"), Path("copy"), false));
    // The copy's listing matches the source's, and the link inside sub stays a link.
    EXPECT_EQ((Names{"a.wav", "sub", "to-file"}), ListFolder(Path("copy")));
    EXPECT_EQ("AAAA", ReadFile(Path("copy/a.wav")));
    EXPECT_EQ("BB", ReadFile(Path("copy/sub/b.aif")));
    struct stat status;
    ASSERT_EQ(0, lstat(Path("copy/sub/to-outside").c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    char target[4096] = {};
    ASSERT_GT(readlink(Path("copy/sub/to-outside").c_str(), target, sizeof(target) - 1), 0);
    // The copied link keeps its absolute target, still pointing at the outside folder rather than
    // into the copy.
    EXPECT_EQ(Path("outside"), std::string(target));
    // The scratch folder holds only copy, outside and tree, so no temporary was left.
    EXPECT_EQ((Names{"copy", "outside", "tree"}), ListFolder(mScratch.Path()));
}

TEST_F(FileTreeFixture, CopyDirectoryReplacesAnExistingFolder)
{
    ASSERT_EQ(0, mkdir(Path("copy").c_str(), 0700));
    WriteFile(Path("copy/stale.wav"), "stale");
    // The existing destination is replaced whole, so stale.wav is gone. With the third argument
    // true, folders get 0777 and files 0666.
    ASSERT_TRUE(CopyDirectory(Path("tree"), Path("copy"), true));
    EXPECT_EQ((Names{"a.wav", "sub", "to-file"}), ListFolder(Path("copy")));
    EXPECT_EQ(0777, ModeOf(Path("copy")));
    EXPECT_EQ(0777, ModeOf(Path("copy/sub")));
    EXPECT_EQ(0666, ModeOf(Path("copy/a.wav")));
    // keep.txt keeps 0600, so the permission change did not follow the link.
    EXPECT_EQ(0600, ModeOf(Path("outside/keep.txt")));
    EXPECT_EQ((Names{"copy", "outside", "tree"}), ListFolder(mScratch.Path()));
}

TEST_F(FileTreeFixture, FailedCopyKeepsTheOldFolder)
{
    ASSERT_EQ(0, mkdir(Path("copy").c_str(), 0700));
    WriteFile(Path("copy/old.wav"), "old");
    // A pipe cannot be copied, so the copy fails part of the way through.
    ASSERT_EQ(0, mkfifo(Path("tree/sub/pipe").c_str(), 0600));
    EXPECT_FALSE(CopyDirectory(Path("tree"), Path("copy"), false));
    EXPECT_EQ(Names{"old.wav"}, ListFolder(Path("copy")));
    EXPECT_EQ("old", ReadFile(Path("copy/old.wav")));
    EXPECT_EQ((Names{"copy", "outside", "tree"}), ListFolder(mScratch.Path()));
}

TEST_F(FileTreeFixture, CopyDirectoryRefusals)
{
    // A destination inside the source is refused at any depth. So are a missing destination
    // parent, a file or missing item as source, and an existing file as destination.
    EXPECT_FALSE(CopyDirectory(Path("tree"), Path("tree/sub/inner"), false));
    EXPECT_FALSE(CopyDirectory(Path("tree"), Path("tree/inner"), false));
    EXPECT_FALSE(CopyDirectory(Path("tree"), Path("missing/copy"), false));
    EXPECT_FALSE(CopyDirectory(Path("tree/a.wav"), Path("copy"), false));
    EXPECT_FALSE(CopyDirectory(Path("missing"), Path("copy"), false));
    EXPECT_FALSE(CopyDirectory(Path("tree"), Path("tree/a.wav"), false));
    // None of the refusals created or changed anything.
    EXPECT_EQ((Names{"a.wav", "sub", "to-file"}), ListFolder(Path("tree")));
    EXPECT_EQ((Names{"outside", "tree"}), ListFolder(mScratch.Path()));

    // A folder copied onto itself stays whole.
    EXPECT_TRUE(CopyDirectory(Path("tree"), Path("tree"), false));
    EXPECT_EQ((Names{"a.wav", "sub", "to-file"}), ListFolder(Path("tree")));
    EXPECT_EQ("BB", ReadFile(Path("tree/sub/b.aif")));
}

TEST_F(FileTreeFixture, AllowAccessAllNeverFollowsLinks)
{
    EXPECT_FALSE(AllowAccessAll(Path("missing")));
    // Folders become 0777 and files 0666 at every level. The outside items keep 0700 and 0600
    // although a link in the tree points to them.
    EXPECT_TRUE(AllowAccessAll(Path("tree")));
    EXPECT_EQ(0777, ModeOf(Path("tree")));
    EXPECT_EQ(0777, ModeOf(Path("tree/sub")));
    EXPECT_EQ(0666, ModeOf(Path("tree/a.wav")));
    EXPECT_EQ(0666, ModeOf(Path("tree/sub/b.aif")));
    EXPECT_EQ(0700, ModeOf(Path("outside")));
    EXPECT_EQ(0600, ModeOf(Path("outside/keep.txt")));
    // Called on a link itself, it returns true without changing the mode of the target.
    EXPECT_TRUE(AllowAccessAll(Path("tree/to-file")));
    EXPECT_EQ(0600, ModeOf(Path("outside/keep.txt")));
}

TEST_F(FileTreeFixture, CopyFileThroughStreams)
{
    // Each copy replaces r.wav whole: "BB" after "AAAA" shows the longer old contents do not
    // linger.
    EXPECT_TRUE(CopyFileR(Path("tree/a.wav"), Path("r.wav")));
    EXPECT_EQ("AAAA", ReadFile(Path("r.wav")));
    EXPECT_TRUE(CopyFileR(Path("tree/sub/b.aif"), Path("r.wav")));
    EXPECT_EQ("BB", ReadFile(Path("r.wav")));
    WriteFile(Path("empty"), "");
    // An empty source makes an empty target.
    EXPECT_TRUE(CopyFileR(Path("empty"), Path("r.wav")));
    EXPECT_EQ("", ReadFile(Path("r.wav")));
    // A missing source fails before the target is created.
    EXPECT_FALSE(CopyFileR(Path("missing"), Path("r2.wav")));
    EXPECT_EQ(-1, ModeOf(Path("r2.wav")));
    EXPECT_FALSE(CopyFileR(Path("tree/a.wav"), Path("missing/r.wav")));
}

TEST_F(FileTreeFixture, CopyFileThroughStreamsNeverLosesTheOldTarget)
{
    // The old file gives the failure below something to keep intact.
    WriteFile(Path("old.wav"), "old contents");
    // A folder opens as a stream but cannot be read: the copy fails and the
    // old file stays whole, with no temporary left beside it.
    EXPECT_FALSE(CopyFileR(Path("tree/sub"), Path("old.wav")));
    EXPECT_EQ("old contents", ReadFile(Path("old.wav")));
    // The scratch listing shows no temporary left beside the target.
    EXPECT_EQ((Names{"old.wav", "outside", "tree"}), ListFolder(mScratch.Path()));

    // Onto itself the file stays whole.
    EXPECT_TRUE(CopyFileR(Path("old.wav"), Path("old.wav")));
    EXPECT_EQ("old contents", ReadFile(Path("old.wav")));

    // A link at the target is replaced, never written through.
    EXPECT_TRUE(CopyFileR(Path("tree/a.wav"), Path("tree/to-file")));
    EXPECT_EQ("AAAA", ReadFile(Path("tree/to-file")));
    EXPECT_EQ("outside", ReadFile(Path("outside/keep.txt")));

    // A replaced file keeps its permissions.
    chmod(Path("old.wav").c_str(), 0640);
    EXPECT_TRUE(CopyFileR(Path("tree/a.wav"), Path("old.wav")));
    EXPECT_EQ("AAAA", ReadFile(Path("old.wav")));
    EXPECT_EQ(0640, ModeOf(Path("old.wav")));
    // A folder as target is refused, and the items inside it are not touched.
    EXPECT_FALSE(CopyFileR(Path("tree/a.wav"), Path("tree/sub")));
    EXPECT_EQ("BB", ReadFile(Path("tree/sub/b.aif")));
}

// ---- The user's temporary folder ---------------------------------------

TEST(TemporaryFolder, PrivateFolderUnderTheCacheHome)
{
    CScratchFolder scratch;
    // XDG_CACHE_HOME names a folder that does not exist yet. The call creates it and the private
    // folder below it, both with mode 0700.
    CScopedEnvironment cache("XDG_CACHE_HOME", (scratch / "cache").c_str());
    std::string const folder = GetTemporaryDirectoryName();
    EXPECT_EQ(scratch / "cache/qx-card-utility", folder);
    EXPECT_EQ(0700, ModeOf(folder));
    EXPECT_EQ(0700, ModeOf(scratch / "cache"));

    // A folder left too open is narrowed.
    ASSERT_EQ(0, chmod(folder.c_str(), 0755));
    EXPECT_EQ(folder, GetTemporaryDirectoryName());
    EXPECT_EQ(0700, ModeOf(folder));
}

TEST(TemporaryFolder, ALinkInItsPlaceIsNotUsed)
{
    CScratchFolder scratch;
    ASSERT_EQ(0, mkdir((scratch / "cache").c_str(), 0700));
    ASSERT_EQ(0, mkdir((scratch / "elsewhere").c_str(), 0700));
    // A link stands where the private folder belongs, pointing to a real folder; the call answers
    // empty instead of following it.
    ASSERT_EQ(0, symlink((scratch / "elsewhere").c_str(), (scratch / "cache/qx-card-utility").c_str()));
    CScopedEnvironment cache("XDG_CACHE_HOME", (scratch / "cache").c_str());
    EXPECT_EQ("", GetTemporaryDirectoryName());
}

// Without a private folder the answer is empty: the program's own folder (or
// any other shared one) is never used in its place.
TEST(TemporaryFolder, NoPrivateFolderAnswersEmpty)
{
    CScratchFolder scratch;
    WriteFile(scratch / "file", "in the way");
    // The cache variable names a file, then a path below that file; neither can hold a folder.
    for (std::string const& cache : {scratch / "file", scratch / "file/below"}) {
        CScopedEnvironment const variable("XDG_CACHE_HOME", cache.c_str());
        EXPECT_EQ("", GetTemporaryDirectoryName()) << cache;
        // The code passed to GetSpecialFolderName is built from the letters t, e, m, p and gives
        // the same empty answer.
        EXPECT_EQ("", GetSpecialFolderName(0, ('t' << 24) | ('e' << 16) | ('m' << 8) | 'p')) << cache;
    }
    // Nothing was created beside the file.
    EXPECT_EQ(Names{"file"}, ListFolder(scratch.Path()));
}

TEST(TemporaryFolder, FallsBackToTheHomeCache)
{
    CScratchFolder scratch;
    // With HOME set to the scratch folder, the fallback is HOME/.cache plus the folder name.
    CScopedEnvironment home("HOME", scratch.Path().c_str());
    {
        // A null value clears the variable for this inner scope.
        CScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
        EXPECT_EQ(scratch / ".cache/qx-card-utility", GetTemporaryDirectoryName());
    }
    // A relative value is ignored.
    CScopedEnvironment cache("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(scratch / ".cache/qx-card-utility", GetTemporaryDirectoryName());
    // The code built from t, e, m, p names the same folder; a code built from other letters gives
    // an empty name.
    EXPECT_EQ(scratch / ".cache/qx-card-utility",
        GetSpecialFolderName(0, ('t' << 24) | ('e' << 16) | ('m' << 8) | 'p'));
    EXPECT_EQ("", GetSpecialFolderName(0, ('d' << 24) | ('e' << 16) | ('s' << 8) | 'k'));
}

// ---- Outside programs --------------------------------------------------

// Records the calls instead of starting programs.
class OutsideProgramsFixture : public FileTreeFixture {
protected:
    // The tree is built first. Each Set call returns the hook it replaced, and that hook is kept
    // for TearDown.
    void SetUp() override
    {
        FileTreeFixture::SetUp();
        // The recorders capture this. TearDown must put the old hooks back before the fixture is
        // destroyed, or the hooks would point at a freed fixture.
        mOldOpener = SetShellOpener([this](std::string const& path) {
            mOpened.push_back(path);
            return true;
        });
        mOldRunner = SetCommandRunner([this](std::vector<std::string> const& arguments) {
            mCommands.push_back(arguments);
            return true;
        });
    }
    void TearDown() override
    {
        SetShellOpener(mOldOpener);
        SetCommandRunner(mOldRunner);
    }

    // The hooks that were installed before SetUp, restored in TearDown.
    FShellOpener mOldOpener;
    FCommandRunner mOldRunner;
    // Each path passed to the opener, and each argument list passed to the runner, in call order.
    Names mOpened;
    std::vector<Names> mCommands;
};

TEST_F(OutsideProgramsFixture, OpenByShellHandsOverTheResolvedPath)
{
    // The opener receives the link's resolved target, as the first recorded entry shows.
    EXPECT_TRUE(OpenByShell(Path("tree/sub/to-outside")));
    // Missing and empty paths fail without reaching the opener, since only two entries are
    // recorded.
    EXPECT_FALSE(OpenByShell(Path("missing")));
    EXPECT_FALSE(OpenByShell(""));
    // A name that looks like an option reaches the opener as an absolute path.
    WriteFile(Path("-h"), "help");
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    // The working folder is changed so that the relative "-h" names the file in the scratch
    // folder. It is put back before any expectation, so later tests see the original working
    // folder.
    ASSERT_EQ(0, chdir(mScratch.Path().c_str()));
    bool const opened = OpenByShell("-h");
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_TRUE(opened);
    EXPECT_EQ((Names{ToAbsoluteName(Path("outside")), ToAbsoluteName(Path("-h"))}), mOpened);
}

TEST_F(OutsideProgramsFixture, PrepareEjectRefusesWhatIsNoRemovableVolume)
{
    EXPECT_FALSE(PrepareEject(Path("tree")));
    EXPECT_FALSE(PrepareEject(Path("tree/a.wav")));
    EXPECT_FALSE(PrepareEject(Path("missing")));
    EXPECT_FALSE(PrepareEject("/"));
    // Every refusal happens before any command runs.
    EXPECT_TRUE(mCommands.empty());
}

// The standard opener starts the desktop's opener found on the search path;
// a stand-in records the arguments it was given.
TEST(OpenByShell, StartsTheDesktopOpenerWithOneArgument)
{
    CScratchFolder scratch;
    // The script writes its argument count and first argument to a file named "arguments" beside
    // itself, and exits with 4 when the argument contains "fail".
    WriteFile(scratch / "xdg-open",
        "#!/bin/sh\n"
        "printf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/arguments\"\n"
        "case \"$1\" in *fail*) exit 4 ;; esac\n");
    ASSERT_EQ(0, chmod((scratch / "xdg-open").c_str(), 0700));
    char const* const path = std::getenv("PATH");
    // The scratch folder goes first on the search path so this script is found before any other. A
    // default path is used when PATH is unset.
    CScopedEnvironment search("PATH", (scratch.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str());
    // Installing an empty FShellOpener makes OpenByShell use the standard opener.
    FShellOpener const old = SetShellOpener(FShellOpener());

    // The name holds a space and a semicolon. It must reach the opener as a single argument.
    std::string const item = scratch / "a b; touch x";
    WriteFile(item, "");
    EXPECT_TRUE(OpenByShell(item));
    // "1" on the first line shows exactly one argument, and x was not created, so the text was
    // never run as a command.
    EXPECT_EQ("1\n" + ToAbsoluteName(item) + "\n", ReadFile(scratch / "arguments"));
    EXPECT_EQ(-1, ModeOf(scratch / "x"));

    WriteFile(scratch / "fail.wav", "");
    // A nonzero exit status from the opener makes OpenByShell return false.
    EXPECT_FALSE(OpenByShell(scratch / "fail.wav"));
    SetShellOpener(old);
}

TEST(RunCommand, StartsProgramsWithoutAShell)
{
    // True means the program ran and exited with status zero. A nonzero status, an unknown program
    // and an empty argument list all give false.
    EXPECT_TRUE(RunCommand(Names{"true"}));
    EXPECT_FALSE(RunCommand(Names{"false"}));
    EXPECT_FALSE(RunCommand(Names{"no-such-program-qx"}));
    EXPECT_FALSE(RunCommand(Names()));
    // Arguments are never read by a shell.
    CScratchFolder scratch;
    // The whole string reaches test as one argument naming a path that does not exist, so the
    // result is false and x is never created.
    EXPECT_FALSE(RunCommand(Names{"test", "-e", scratch.Path() + "; touch " + (scratch / "x")}));
    EXPECT_EQ(-1, ModeOf(scratch / "x"));
}

// ---- Bundle resource maps ----------------------------------------------

TEST(BundleResMap, ScopesNestAndCount)
{
    // sOpenCount counts live CBundleResMap objects. It is read first so the test does not depend
    // on objects opened elsewhere.
    std::int16_t const before = CBundleResMap::sOpenCount;
    {
        CBundleResMap outer("com.example.qx");
        EXPECT_EQ(before + 1, CBundleResMap::sOpenCount);
        {
            // An empty identifier still counts as one open map.
            CBundleResMap inner("");
            EXPECT_EQ(before + 2, CBundleResMap::sOpenCount);
        }
        EXPECT_EQ(before + 1, CBundleResMap::sOpenCount);
    }
    EXPECT_EQ(before, CBundleResMap::sOpenCount);
    // After every map has closed, sResMap and sSaveResFile read zero.
    EXPECT_EQ(0, CBundleResMap::sResMap);
    EXPECT_EQ(0, CBundleResMap::sSaveResFile);
}

} // namespace
