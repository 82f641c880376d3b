/*
 * Tests the fault seam in GT's Linux file code. FileFault counts the file-system operations that
 * the GT file functions perform and records each operation's kind and path, and while armed it can
 * fail the n-th operation or end the process there. A test arms it for the life of a
 * FileFault::CArmed, runs a copy, stream, listing or query, and checks Kinds() or Count(). It then
 * reruns the same work with every n to show that each failure or exit leaves the old or the new
 * state. RunExiting forks so that the exit mode ends a child, not the test process.
 */
#include "GT/Com/FileFault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ScratchFolderSupport.h"

namespace {

using namespace GT;
using GTTest::CScratchFolder;
using GTTest::ListFolder;
using GTTest::ReadFile;
using GTTest::WriteFile;

// Names holds folder listings, which are compared in the order ListFolder gives.
typedef std::vector<std::string> Names;

// Joins the operation name of every record with single spaces, so a whole sequence compares as one
// string.
std::string Kinds()
{
    std::string kinds;
    for (FileFault::CRecord const& record : FileFault::Records()) {
        kinds += std::string(kinds.empty() ? "" : " ") + FileFault::ToName(record.mOperation);
    }
    return kinds;
}

// Runs the action in a child that ends at operation n; answers the child's
// exit status (-1 when it did not exit normally).
int RunExiting(std::function<void()> const& action, std::int64_t n)
{
    // The child arms exit mode at operation n and runs the action. If it gets past n, it leaves
    // through _exit with status 0, so the child runs no atexit handlers or gtest teardown.
    pid_t const child = fork();
    if (child == 0) {
        FileFault::Arm(FileFault::eModeExit, n);
        action();
        _exit(0);
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child ended by a signal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(FileFaultTest, CountsNothingWhileDisarmedAndRecordsTheStepsOfAnAtomicReplace)
{
    CScratchFolder scratch;
    WriteFile(scratch / "new", "new");
    WriteFile(scratch / "card", "old");
    // Off from a count of 0, whatever an earlier test left counted.
    FileFault::Arm(FileFault::eModeOff, 0);
    ASSERT_TRUE(CopyFileX(scratch / "new", scratch / "card", false));
    // Disarmed, the copy still succeeds and nothing is counted.
    EXPECT_EQ(0, FileFault::Count());

    WriteFile(scratch / "card", "old");
    {
        FileFault::CArmed const armed(FileFault::eModeCount, 0);
        ASSERT_TRUE(CopyFileX(scratch / "new", scratch / "card", true));
    }
    // The source is opened and asked its status, the destination and its
    // folder are asked theirs, the data is read until a read answers the
    // end, and the copy's permissions are opened once it is in place.
    EXPECT_EQ("open fstat fstat stat stat create read write read fstat sync rename sync stat stat chmod", Kinds());
    EXPECT_EQ(16, FileFault::Count());
    // The first read, record 6, is made on the source, and the rename, record 11, is recorded
    // under the destination path.
    EXPECT_EQ(scratch / "new", FileFault::Records()[6].mPath);
    EXPECT_EQ(scratch / "card", FileFault::Records()[11].mPath);
}

// Every single failure and every crash inside a replacing copy leaves the
// old item or the new one, and a failure leaves no temporary sibling.
TEST(FileFaultTest, ReplacingCopiesLeaveTheOldOrTheNewItemAtEveryStep)
{
    struct CCase {
        char const* mName;
        bool mFolder;
        std::function<bool(std::string const&, std::string const&)> mCopy;
    };
    // Each case copies over an existing target; CopyDirectory builds a folder target with a
    // different set of entries from the source.
    CCase const cases[] = {
        {"CopyFileX", false, [](std::string const& a, std::string const& b) { return CopyFileX(a, b, true); }},
        {"CopyFileR", false, [](std::string const& a, std::string const& b) { return CopyFileR(a, b); }},
        {"CopyDirectory", true, [](std::string const& a, std::string const& b) { return CopyDirectory(a, b, true); }},
    };
    for (CCase const& test : cases) {
        SCOPED_TRACE(test.mName);
        CScratchFolder scratch;
        std::string const source = scratch / "source";
        std::string const target = scratch / "target";
        // Clears the target in either form and every scratch entry except the source, including
        // temporary siblings that a child ended by exit mode may leave, then rebuilds the old
        // target.
        auto reset = [&]() {
            RemoveDirectoryX(target);
            RemoveFile(target);
            for (std::string const& name : ListFolder(scratch.Path())) {
                if (name != "source") {
                    std::string const path = scratch / name;
                    RemoveDirectoryX(path) || RemoveFile(path);
                }
            }
            if (test.mFolder) {
                MakeDirectory(target, false);
                WriteFile(target + "/a", "old a");
                WriteFile(target + "/b", "old b");
            } else {
                WriteFile(target, "old");
            }
        };
        // A file target reads as its contents, and a folder reads as "name=contents;" for each
        // entry.
        auto state = [&]() -> std::string {
            if (!test.mFolder) {
                return ReadFile(target);
            }
            std::string text;
            for (std::string const& name : ListFolder(target)) {
                text += name + "=" + ReadFile(target + "/" + name) + ";";
            }
            return text;
        };
        if (test.mFolder) {
            MakeDirectory(source + "/sub", false);
            WriteFile(source + "/a", "new a");
            WriteFile(source + "/sub/c", "new c");
        } else {
            WriteFile(source, "new");
        }
        reset();
        std::string const before = state();
        std::int64_t count = 0;
        {
            FileFault::CArmed const armed(FileFault::eModeCount, 0);
            ASSERT_TRUE(test.mCopy(source, target));
            // This counting run gives the number of operations the copy makes, so the loop below
            // can fail each one in turn.
            count = FileFault::Count();
        }
        std::string const after = state();
        ASSERT_NE(before, after);
        ASSERT_GT(count, 3);

        // Each n is tried twice: the copy is first run with only operation n failing, then run
        // again in a child that exits at n.
        for (std::int64_t n = 1; n <= count; ++n) {
            SCOPED_TRACE(n);
            reset();
            bool copied = false;
            {
                FileFault::CArmed const armed(FileFault::eModeFail, n);
                copied = test.mCopy(source, target);
                // Every n up to the counted total reaches an operation, so an injection must
                // occur.
                EXPECT_TRUE(FileFault::HasInjected());
            }
            std::string const now = state();
            EXPECT_TRUE(now == before || now == after) << now;
            if (!copied) {
                // A failed copy must leave only the source and the target, with no temporary
                // sibling.
                EXPECT_EQ(Names({"source", "target"}), ListFolder(scratch.Path()));
            }

            reset();
            // The child must end with kExitStatus, proving it reached operation n before
            // finishing.
            EXPECT_EQ(FileFault::kExitStatus, RunExiting([&]() { test.mCopy(source, target); }, n));
            std::string const crashed = state();
            EXPECT_TRUE(crashed == before || crashed == after) << crashed;
        }
    }
}

TEST(FileFaultTest, CheckedStreamsWriteLikeFileStreamsAndFailAtTheChosenHandOver)
{
    CScratchFolder scratch;
    std::string const path = scratch / "stream";
    std::string const large(5000, 'x');
    auto write = [&]() -> bool {
        CCheckedFileStream stream(path, std::ios::out | std::ios::trunc | std::ios::binary);
        stream << "head";
        stream.write(large.data(), static_cast<std::streamsize>(large.size()));
        stream << "tail";
        stream.flush();
        return stream.good() && stream.Close();
    };
    {
        FileFault::CArmed const armed(FileFault::eModeCount, 0);
        ASSERT_TRUE(write());
    }
    // The open, the large write past the buffer, the final flush.
    EXPECT_EQ("create write write", Kinds());
    EXPECT_EQ("head" + large + "tail", ReadFile(path));

    // Each run opens with truncation, and run n fails the open, the large write or the final
    // flush. With n = 3 the first two succeed, so the file is left with "head" and the large
    // block.
    for (std::int64_t n = 1; n <= 3; ++n) {
        FileFault::CArmed const armed(FileFault::eModeFail, n);
        EXPECT_FALSE(write()) << n;
    }
    // The bytes of a failed hand-over never reach the file.
    EXPECT_EQ("head" + large, ReadFile(path));
    // This unarmed write restores the full content for the reads below.
    ASSERT_TRUE(write());

    // Reading: the open only.
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 1);
        CCheckedFileStream stream(path, std::ios::in | std::ios::binary);
        // A failed open leaves the stream closed and in the fail state.
        EXPECT_FALSE(stream.is_open());
        EXPECT_TRUE(stream.fail());
    }
    CCheckedFileStream stream(path, std::ios::in | std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ("head" + large + "tail", text);
}

// A read that fails is a failure wherever it happens, never an end of file:
// a checked stream goes bad (as on a real read error), a listing fails
// rather than answering the entries read so far.
TEST(FileFaultTest, ReadsAndListingsFailAtTheChosenOne)
{
    CScratchFolder scratch;
    std::string const path = scratch / "data";
    WriteFile(path, std::string(20000, 'd'));
    // A 10-byte read and a read of the whole file each take one read operation after the open.
    // Failing operation 2 must set badbit rather than report an end of file.
    for (std::streamsize const size : {std::streamsize(10), std::streamsize(20000)}) {
        SCOPED_TRACE(size);
        std::vector<char> buffer(static_cast<std::size_t>(size));
        {
            FileFault::CArmed const armed(FileFault::eModeCount, 0);
            CCheckedFileStream stream(path, std::ios::in | std::ios::binary);
            stream.read(buffer.data(), size);
            EXPECT_TRUE(stream.good());
        }
        EXPECT_EQ("open read", Kinds());
        FileFault::CArmed const armed(FileFault::eModeFail, 2);
        CCheckedFileStream stream(path, std::ios::in | std::ios::binary);
        stream.read(buffer.data(), size);
        EXPECT_TRUE(stream.bad());
        EXPECT_TRUE(FileFault::HasInjected());
    }

    ASSERT_TRUE(MakeDirectory(scratch / "folder", false));
    WriteFile(scratch / "folder/a", "a");
    std::vector<std::string> folders;
    std::vector<std::string> files;
    {
        FileFault::CArmed const armed(FileFault::eModeCount, 0);
        EXPECT_TRUE(ScanDirectory(scratch / "folder", folders, files));
    }
    // A whole listing counts as one "list" operation.
    EXPECT_EQ("list", Kinds());
    files.clear();
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 1);
        EXPECT_FALSE(ScanDirectory(scratch / "folder", folders, files));
    }
    // A failed listing adds no entries, even for items it could have read.
    EXPECT_TRUE(files.empty());
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 2);
        EXPECT_FALSE(CopyFileX(path, scratch / "copy", false));
    }
    // The copy failed at its second operation and left no file or temporary sibling behind.
    EXPECT_EQ(Names({"data", "folder"}), ListFolder(scratch.Path()));
}

TEST(FileFaultTest, QueriesAndFolderChangesPassTheSeam)
{
    CScratchFolder scratch;
    std::int64_t total = 0;
    std::int64_t available = 0;
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 1);
        // The capacity query fails at its first operation.
        EXPECT_FALSE(GetDriveCapacity(scratch.Path(), total, available));
    }
    // The folder "a" is made; the making of "a/b" fails.
    {
        FileFault::CArmed const armed(FileFault::eModeCount, 0);
        ASSERT_TRUE(MakeDirectory(scratch / "x/y", false));
    }
    // Making "x/y" takes four status queries and then one mkdir for each missing level.
    EXPECT_EQ("stat stat stat stat mkdir mkdir", Kinds());
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 6);
        EXPECT_FALSE(MakeDirectory(scratch / "a/b", false));
    }
    // "a" exists because only the sixth operation, the second mkdir, failed.
    EXPECT_TRUE(IsDirectoryValid(scratch / "a"));
    WriteFile(scratch / "a/f", "f");
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 1);
        // The removal fails at its first operation, so the file inside is still there.
        EXPECT_FALSE(RemoveDirectoryX(scratch / "a"));
    }
    EXPECT_TRUE(IsFileValid(scratch / "a/f"));
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 1);
        // The rename fails at its first operation, so "a" keeps its name.
        EXPECT_FALSE(Rename(scratch / "a", scratch / "c"));
    }
    EXPECT_TRUE(IsDirectoryValid(scratch / "a"));
}

// A status query that fails is told from a missing item: only ENOENT and
// ENOTDIR mean that nothing is there. The queries built on it answer false.
TEST(FileFaultTest, StatusQueriesPassTheSeamAndTellAMissingItemFromAFailedQuery)
{
    CScratchFolder scratch;
    WriteFile(scratch / "f", "data");
    struct stat status;
    struct Row {
        int mError;
        EItemStatus mFound;
    } const rows[] = {{EIO, eItemUnreadable}, {EACCES, eItemUnreadable}, {ENOENT, eItemAbsent}, {ENOTDIR, eItemAbsent}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.mError);
        // The third argument chooses the errno injected into the first status query.
        FileFault::CArmed const armed(FileFault::eModeFail, 1, row.mError);
        EXPECT_EQ(row.mFound, QueryItem(scratch / "f", status, false));
        EXPECT_TRUE(FileFault::HasInjected());
    }
    EXPECT_EQ(eItemPresent, QueryItem(scratch / "f", status, true));
    EXPECT_EQ(4, status.st_size);
    EXPECT_EQ(eItemAbsent, QueryItem(scratch / "missing", status, false));
    // A path below a regular file is reported absent, the real ENOTDIR case.
    EXPECT_EQ(eItemAbsent, QueryItem(scratch / "f/below", status, false));

    std::int64_t size = 0;
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 1);
        // GetFileSize answers false when its status query fails.
        EXPECT_FALSE(GetFileSize(scratch / "f", size));
        EXPECT_TRUE(FileFault::HasInjected());
    }
    // The copy fails where the source's open file cannot be asked its size.
    {
        FileFault::CArmed const armed(FileFault::eModeFail, 2);
        EXPECT_FALSE(CopyFileX(scratch / "f", scratch / "copy", false));
        EXPECT_TRUE(FileFault::HasInjected());
    }
    // After both failures the folder holds only "f", so the failed copy left nothing behind.
    EXPECT_EQ(Names({"f"}), ListFolder(scratch.Path()));
}

} // namespace
