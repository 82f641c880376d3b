#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "GT/Com/FileFault.h"
#include "GT/Com/Progress.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/CardTestSupport.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

using QxTest::CBytes;
using QxTest::CTempFolder;

// Records the range and positions it is given; cancels once the position has
// been set the chosen number of times (-1: never).
class CRecordingProgress : public GT::IProgress {
public:
    explicit CRecordingProgress(int cancelAfterPositions = -1) : mCancelAfter(cancelAfterPositions) {}
    void SetRange(std::int32_t range) override { mRange = range; }
    std::int32_t GetRange() const override { return mRange; }
    void SetPosition(std::int32_t position) override { mPositions.push_back(position); }
    std::int32_t GetPosition() const override { return mPositions.empty() ? 0 : mPositions.back(); }
    bool IsCanceled() const override
    {
        return mCancelAfter >= 0 && static_cast<int>(mPositions.size()) >= mCancelAfter;
    }

    std::int32_t mRange = -1;
    std::vector<std::int32_t> mPositions;
    int mCancelAfter;
};

CBytes Pattern(std::size_t size)
{
    CBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

TEST(CardFileUtilityTest, CopyMovesProgressPerBufferAndKeepsPermissions)
{
    CTempFolder folder;
    struct Row {
        std::size_t size;
        std::int32_t range;
    } const rows[] = {{0, 0}, {1000, 0}, {262144, 1}, {600000, 2}};
    for (Row const& row : rows) {
        std::string const source = folder.File("source");
        std::string const destination = folder.File("destination");
        CBytes const bytes = Pattern(row.size);
        ASSERT_TRUE(QxTest::WriteFile(source, bytes));
        ASSERT_EQ(0, chmod(source.c_str(), 0640));
        QxTest::WriteFile(destination, Pattern(5));  // replaced
        CRecordingProgress progress;
        ASSERT_TRUE(QX::CopyFileWithProgress(source, destination, progress)) << row.size;
        EXPECT_EQ(bytes, QxTest::ReadFile(destination)) << row.size;
        EXPECT_EQ(row.range, progress.mRange) << row.size;
        ASSERT_FALSE(progress.mPositions.empty());
        EXPECT_EQ(0, progress.mPositions.front());
        EXPECT_EQ(row.range, progress.mPositions.back());
        struct stat status;
        ASSERT_EQ(0, stat(destination.c_str(), &status));
        EXPECT_EQ(0640u, status.st_mode & 07777);
    }
}

TEST(CardFileUtilityTest, CancelLeavesAPartialCopyAndAnswersTrue)
{
    CTempFolder folder;
    std::string const source = folder.File("source");
    ASSERT_TRUE(QxTest::WriteFile(source, Pattern(262144 * 3)));
    CRecordingProgress progress(2);  // the position at 0, then after one buffer
    ASSERT_TRUE(QX::CopyFileWithProgress(source, folder.File("partial"), progress));
    EXPECT_TRUE(progress.IsCanceled());
    // One buffer went over before the cancel was seen.
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), progress.mPositions);
    CBytes const partial = QxTest::ReadFile(folder.File("partial"));
    ASSERT_GE(partial.size(), 262144u);
    EXPECT_NE(Pattern(262144 * 3), partial);
}

TEST(CardFileUtilityTest, CopyRefusesWhatIsNoRegularFileOrFolderInTheWay)
{
    CTempFolder folder;
    std::string const fifo = folder.File("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    CRecordingProgress progress;
    EXPECT_FALSE(QX::CopyFileWithProgress(fifo, folder.File("a"), progress));
    EXPECT_FALSE(QX::CopyFileWithProgress(folder.File("missing"), folder.File("b"), progress));
    ASSERT_TRUE(QxTest::WriteFile(folder.File("source"), Pattern(10)));
    ASSERT_TRUE(GT::MakeDirectory(folder.File("in-the-way"), false));
    EXPECT_FALSE(QX::CopyFileWithProgress(folder.File("source"), folder.File("in-the-way"), progress));
    EXPECT_TRUE(GT::IsDirectoryValid(folder.File("in-the-way")));
}

std::vector<GT::FileFault::EOperation> CopyOperations(std::string const& source, std::string const& destination,
                                                      GT::IProgress& progress, bool& copied)
{
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        copied = QX::CopyFileWithProgress(source, destination, progress);
    }
    std::vector<GT::FileFault::EOperation> operations;
    for (GT::FileFault::CRecord const& record : GT::FileFault::Records()) {
        operations.push_back(record.mOperation);
    }
    return operations;
}

std::size_t CountOf(std::vector<GT::FileFault::EOperation> const& operations, GT::FileFault::EOperation operation)
{
    return static_cast<std::size_t>(std::count(operations.begin(), operations.end(), operation));
}

// A FUSE-mounted FAT card refuses a cut to the current length (EPERM) and
// any reservation: the copy cuts only a file longer than the bytes copied,
// and a reservation refused as unsupported is no failure, while a full card
// still fails the copy.
TEST(CardFileUtilityTest, CopyTrimsOnlyALongerFileAndIgnoresAnUnsupportedReservation)
{
    CTempFolder folder;
    std::string const source = folder.File("source");
    CBytes const bytes = Pattern(600000);
    ASSERT_TRUE(QxTest::WriteFile(source, bytes));
    CRecordingProgress progress;
    bool copied = false;
    std::vector<GT::FileFault::EOperation> const operations =
        CopyOperations(source, folder.File("copy"), progress, copied);
    ASSERT_TRUE(copied);
    EXPECT_EQ(1u, CountOf(operations, GT::FileFault::eOperationReserve));
    EXPECT_EQ(0u, CountOf(operations, GT::FileFault::eOperationTrim));
    std::size_t const reserve = static_cast<std::size_t>(
        std::find(operations.begin(), operations.end(), GT::FileFault::eOperationReserve) - operations.begin());

    struct Row {
        int error;
        bool copies;
    } const rows[] = {{EOPNOTSUPP, true}, {EPERM, true}, {ENOSYS, true}, {ENOSPC, false}, {EIO, false}};
    for (Row const& row : rows) {
        std::string const destination = folder.File("copy-" + std::to_string(row.error));
        CRecordingProgress attempt;
        bool result = false;
        {
            GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(reserve + 1),
                                                row.error);
            result = QX::CopyFileWithProgress(source, destination, attempt);
            EXPECT_TRUE(GT::FileFault::HasInjected()) << row.error;
        }
        EXPECT_EQ(row.copies, result) << row.error;
        if (row.copies) {
            EXPECT_EQ(bytes, QxTest::ReadFile(destination)) << row.error;
        }
    }
}

// Shrinks the source once the first buffer has gone over, as another program
// writing the file would.
class CShrinkingProgress : public CRecordingProgress {
public:
    explicit CShrinkingProgress(std::string const& source) : mSource(source) {}
    void SetPosition(std::int32_t position) override
    {
        CRecordingProgress::SetPosition(position);
        if (position == 1) {
            EXPECT_EQ(0, truncate(mSource.c_str(), 300000));
        }
    }

private:
    std::string mSource;
};

TEST(CardFileUtilityTest, CopyCutsTheReservationOfASourceThatShrank)
{
    CTempFolder folder;
    std::string const source = folder.File("source");
    ASSERT_TRUE(QxTest::WriteFile(source, Pattern(600000)));
    CShrinkingProgress progress(source);
    bool copied = false;
    std::vector<GT::FileFault::EOperation> const operations =
        CopyOperations(source, folder.File("copy"), progress, copied);
    ASSERT_TRUE(copied);
    EXPECT_EQ(1u, CountOf(operations, GT::FileFault::eOperationTrim));
    EXPECT_EQ(Pattern(300000), QxTest::ReadFile(folder.File("copy")));
}

TEST(CardFileUtilityTest, CardFileReplacerPutsEverythingBackUntilCommitted)
{
    CTempFolder volume;
    std::string const card = volume.File("card");
    std::string const work = volume.File("work");
    ASSERT_TRUE(GT::MakeDirectory(card, false));
    ASSERT_TRUE(GT::MakeDirectory(work, false));
    auto prepare = [&]() {
        ASSERT_TRUE(QxTest::WriteFile(card + "/L", QxTest::ToBytes("old left")));
        ASSERT_TRUE(QxTest::WriteFile(card + "/R", QxTest::ToBytes("old right")));
        ASSERT_TRUE(QxTest::WriteFile(work + "/newL", QxTest::ToBytes("new left")));
    };
    prepare();
    QxDomainTest::CTree const cardBefore = QxDomainTest::SnapshotTree(card);
    QxDomainTest::CTree const workBefore = QxDomainTest::SnapshotTree(work);
    {
        QX::CCardFileReplacer replacer;
        ASSERT_TRUE(replacer.Install(work + "/newL", card + "/L"));
        ASSERT_TRUE(replacer.SetAside(card + "/R"));
        EXPECT_EQ(QxTest::ToBytes("new left"), QxTest::ReadFile(card + "/L"));
        EXPECT_FALSE(GT::IsFileValid(card + "/R"));
        EXPECT_FALSE(replacer.Install(work + "/missing", card + "/X"));
        // Destroyed without Commit: the card and the prepared file are back.
    }
    EXPECT_EQ(cardBefore, QxDomainTest::SnapshotTree(card));
    EXPECT_EQ(workBefore, QxDomainTest::SnapshotTree(work));

    // A folder at the destination is never set aside.
    ASSERT_TRUE(GT::MakeDirectory(card + "/D", false));
    {
        QX::CCardFileReplacer replacer;
        EXPECT_FALSE(replacer.Install(work + "/newL", card + "/D"));
    }
    ASSERT_TRUE(GT::RemoveDirectoryX(card + "/D"));

    QX::CCardFileReplacer replacer;
    ASSERT_TRUE(replacer.Install(work + "/newL", card + "/L"));
    ASSERT_TRUE(replacer.SetAside(card + "/R"));
    replacer.Commit();
    EXPECT_EQ(std::vector<std::string>{"L"}, QxDomainTest::ListFolder(card));
    EXPECT_EQ(QxTest::ToBytes("new left"), QxTest::ReadFile(card + "/L"));
    EXPECT_TRUE(QxDomainTest::ListFolder(work).empty());
}

// Given the card's record, the replacer copies it before the first file goes
// aside, under a name that ends in the number the files' backups end in, and
// each backup's name holds the name of the file it was. Committed, the
// record's copy goes before the backups: backups left without it are known
// for those of a replacement that was made.
TEST(CardFileUtilityTest, TheRecordIsKeptBesideTheFilesSetAsideAndGoesFirst)
{
    CTempFolder volume;
    std::string const card = volume.File("card");
    std::string const record = card + "/PAD_INFO.BIN";
    ASSERT_TRUE(GT::MakeDirectory(card, false));
    auto prepare = [&]() {
        ASSERT_TRUE(QxTest::WriteFile(record, QxTest::ToBytes("old record")));
        ASSERT_TRUE(QxTest::WriteFile(card + "/L.WAV", QxTest::ToBytes("old left")));
        ASSERT_TRUE(QxTest::WriteFile(volume.File("newL"), QxTest::ToBytes("new left")));
    };
    prepare();
    QxDomainTest::CTree const before = QxDomainTest::SnapshotTree(card);
    // The hidden names in the card, by the name they hold, and the number
    // they end in.
    auto backups = [&](std::string& number) {
        std::map<std::string, std::string> held;
        for (std::string const& name : QxDomainTest::ListFolder(card)) {
            if (name.compare(0, 8, ".qx-old-") != 0) {
                continue;
            }
            // The number: the process, a count and a stamp ("4242-7-1a2b3c.tmp").
            std::size_t at = name.size();
            for (int dash = 0; dash < 3 && at != std::string::npos; ++dash) {
                at = name.rfind('-', at - 1);
            }
            if (at == std::string::npos) {
                ADD_FAILURE() << name;
                continue;
            }
            EXPECT_TRUE(number.empty() || number == name.substr(at + 1)) << name;
            number = name.substr(at + 1);
            CBytes const bytes = QxTest::ReadFile(card + "/" + name);
            held[name.substr(8, at - 8)] = std::string(bytes.begin(), bytes.end());
        }
        return held;
    };
    {
        QX::CCardFileReplacer replacer(record);
        ASSERT_TRUE(replacer.Install(volume.File("newL"), card + "/L.WAV"));
        std::string number;
        EXPECT_EQ((std::map<std::string, std::string>{{"L.WAV", "old left"}, {"PAD_INFO.BIN", "old record"}}),
                  backups(number));
    }
    // Undone, nothing of it is left.
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(card));

    // Committed, the record's copy is the first to go.
    std::vector<GT::FileFault::CRecord> records;
    {
        QX::CCardFileReplacer replacer(record);
        ASSERT_TRUE(replacer.Install(volume.File("newL"), card + "/L.WAV"));
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        replacer.Commit();
        records = GT::FileFault::Records();
    }
    EXPECT_EQ((std::vector<std::string>{"L.WAV", "PAD_INFO.BIN"}), QxDomainTest::ListFolder(card));
    EXPECT_EQ(QxTest::ToBytes("new left"), QxTest::ReadFile(card + "/L.WAV"));
    std::vector<std::string> renamed;
    for (GT::FileFault::CRecord const& step : records) {
        if (step.mOperation == GT::FileFault::eOperationRename) {
            renamed.push_back(step.mFrom);
        }
    }
    ASSERT_EQ(2u, renamed.size());
    EXPECT_EQ(0u, renamed[0].find(card + "/.qx-old-PAD_INFO.BIN-")) << renamed[0];
    EXPECT_EQ(0u, renamed[1].find(card + "/.qx-old-L.WAV-")) << renamed[1];
}

// A folder that cannot take its discarded name stays whole under its own;
// a file goes all the same.
TEST(CardFileUtilityTest, AFolderThatCannotBeMarkedDiscardedStaysWhole)
{
    CTempFolder volume;
    std::string const folder = volume.File("card/.qx-old-SMPL-1");
    ASSERT_TRUE(GT::MakeDirectory(folder, true));
    ASSERT_TRUE(QxTest::WriteFile(folder + "/A", QxTest::ToBytes("a")));
    ASSERT_TRUE(QxTest::WriteFile(folder + "/B", QxTest::ToBytes("b")));
    ASSERT_TRUE(QxTest::WriteFile(volume.File("card/F"), QxTest::ToBytes("f")));
    QxDomainTest::CTree const whole = QxDomainTest::SnapshotTree(folder);
    for (std::string const& item : {folder, volume.File("card/F")}) {
        // Each try asks for a free name (a status query), then renames.
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, 2);
        GT::FileFault::AlsoFail(4);
        EXPECT_EQ(item != folder, QX::Discard(item)) << item;
        EXPECT_TRUE(GT::FileFault::HasInjected());
    }
    EXPECT_EQ(whole, QxDomainTest::SnapshotTree(folder));
    EXPECT_FALSE(GT::IsFileValid(volume.File("card/F")));
}

// A folder tree is staged beside its old one and swapped in; swapping the
// old one in again undoes it. What is discarded or staged goes when the
// leftovers are cleared, and nothing else does.
TEST(CardFileUtilityTest, FoldersSwapInAndBackAndOnlyMarkedLeftoversAreCleared)
{
    CTempFolder volume;
    std::string const card = volume.File("card");
    ASSERT_TRUE(GT::MakeDirectory(card + "/SMPL", false));
    ASSERT_TRUE(GT::MakeDirectory(volume.File("new/sub"), false));
    ASSERT_TRUE(QxTest::WriteFile(card + "/SMPL/A", QxTest::ToBytes("old")));
    ASSERT_TRUE(QxTest::WriteFile(volume.File("new/sub/B"), QxTest::ToBytes("new")));
    QxDomainTest::CTree const before = QxDomainTest::SnapshotTree(card + "/SMPL");
    QxDomainTest::CTree const staging = QxDomainTest::SnapshotTree(volume.File("new"));

    std::string staged;
    ASSERT_TRUE(QX::StageFolderCopy(volume.File("new"), card + "/SMPL", staged));
    EXPECT_EQ(staging, QxDomainTest::SnapshotTree(staged));
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(card + "/SMPL"));
    std::string old;
    ASSERT_TRUE(QX::SwapInFolder(staged, card + "/SMPL", old, QX::eSwapInNew));
    EXPECT_EQ(staging, QxDomainTest::SnapshotTree(card + "/SMPL"));
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(old));
    std::string back;
    ASSERT_TRUE(QX::SwapInFolder(old, card + "/SMPL", back, QX::eSwapInOld));
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(card + "/SMPL"));

    // The new tree, now replaced, is left where a failed removal would
    // leave it: discarded under its marked name.
    ASSERT_EQ(0, rename(back.c_str(), (card + "/.qx-discarded-1").c_str()));
    ASSERT_TRUE(QxTest::WriteFile(card + "/.qx-staged-2", QxTest::ToBytes("pad information")));
    ASSERT_TRUE(QxTest::WriteFile(card + "/.qx-1-2-3.tmp", QxTest::ToBytes("a backup")));
    ASSERT_TRUE(QxTest::WriteFile(card + "/.qx-part-1-2-4.tmp", QxTest::ToBytes("a copy cut off")));
    ASSERT_TRUE(QX::RemoveStagedAndDiscarded(card));
    EXPECT_EQ((std::vector<std::string>{".qx-1-2-3.tmp", "SMPL"}), QxDomainTest::ListFolder(card));
    EXPECT_FALSE(QX::RemoveStagedAndDiscarded(card));

    // Discarding removes the item whole, file or folder.
    EXPECT_TRUE(QX::Discard(card + "/SMPL"));
    EXPECT_TRUE(QX::Discard(card + "/.qx-1-2-3.tmp"));
    EXPECT_TRUE(QxDomainTest::ListFolder(card).empty());
}

// Two folders trading places carry names that tell them apart and name the
// folder they stand for, the card's own ".qx-old-SMPL-..." and the new one
// ".qx-new-SMPL-...", ending in one number. They move one at a time even
// where the file system could exchange them in one step (which would hand
// the incoming folder's name to the outgoing one): the card's folder out to
// its backup name, then the other in from its own, so that a cut between
// the moves leaves no folder at the target and both beside it, each named
// for what it holds.
TEST(CardFileUtilityTest, FoldersTradingPlacesMoveOneAtATimeUnderNamesThatTellWhatTheyHold)
{
    CTempFolder volume;
    std::string const card = volume.File("card");
    std::string const target = card + "/SMPL";
    ASSERT_TRUE(GT::MakeDirectory(target, false));
    ASSERT_TRUE(GT::MakeDirectory(volume.File("new"), false));
    ASSERT_TRUE(QxTest::WriteFile(target + "/A", QxTest::ToBytes("old")));
    ASSERT_TRUE(QxTest::WriteFile(volume.File("new/B"), QxTest::ToBytes("new")));
    QxDomainTest::CTree const before = QxDomainTest::SnapshotTree(target);
    QxDomainTest::CTree const staging = QxDomainTest::SnapshotTree(volume.File("new"));
    auto leaf = [](std::string const& path) { return path.substr(path.rfind('/') + 1); };
    // The renames of one swap: the folder to swap in to its backup name,
    // the target out, the folder in; each named, and one number for both
    // backup names.
    auto swap = [&](std::string const& in, std::string& out, QX::ESwapIn what, char const* inPrefix,
                    char const* outPrefix) {
        std::vector<GT::FileFault::CRecord> records;
        {
            GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
            ASSERT_TRUE(QX::SwapInFolder(in, target, out, what));
            records = GT::FileFault::Records();
        }
        std::vector<GT::FileFault::CRecord> renames;
        for (GT::FileFault::CRecord const& record : records) {
            if (record.mOperation == GT::FileFault::eOperationRename) {
                renames.push_back(record);
            }
        }
        ASSERT_EQ(3u, renames.size());
        std::string const incoming = renames[0].mPath;
        EXPECT_EQ(in, renames[0].mFrom);
        EXPECT_EQ(std::string(inPrefix) + "SMPL-", leaf(incoming).substr(0, std::string(inPrefix).size() + 5));
        EXPECT_EQ(target, renames[1].mFrom);
        EXPECT_EQ(out, renames[1].mPath);
        EXPECT_EQ(std::string(outPrefix) + "SMPL-", leaf(out).substr(0, std::string(outPrefix).size() + 5));
        EXPECT_EQ(leaf(incoming).substr(std::string(inPrefix).size()), leaf(out).substr(std::string(outPrefix).size()));
        EXPECT_EQ(incoming, renames[2].mFrom);
        EXPECT_EQ(target, renames[2].mPath);
    };

    std::string staged;
    ASSERT_TRUE(QX::StageFolderCopy(volume.File("new"), target, staged));
    std::string old;
    swap(staged, old, QX::eSwapInNew, ".qx-new-", ".qx-old-");
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(old));
    EXPECT_EQ(staging, QxDomainTest::SnapshotTree(target));

    // Swapped back, the card's own folder comes in and the new one goes out.
    std::string back;
    swap(old, back, QX::eSwapInOld, ".qx-old-", ".qx-new-");
    EXPECT_EQ(staging, QxDomainTest::SnapshotTree(back));
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(target));
}

// The number (from 1) of the first operation of the kind that the action
// passes, counted through the fault seam; 0 when there is none.
std::int64_t FirstOperationOf(GT::FileFault::EOperation kind, std::function<void()> const& action)
{
    std::vector<GT::FileFault::CRecord> records;
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        action();
        records = GT::FileFault::Records();
    }
    for (std::size_t n = 0; n < records.size(); ++n) {
        if (records[n].mOperation == kind) {
            return static_cast<std::int64_t>(n + 1);
        }
    }
    return 0;
}

// A sync that makes a set-aside or a folder swap durable is part of it: when
// it fails, so does the step, and the card is as it was once the step is
// undone.
TEST(CardFileUtilityTest, ASyncThatFailsAfterASetAsideOrASwapFailsIt)
{
    CTempFolder volume;
    std::string const card = volume.File("card");
    ASSERT_TRUE(GT::MakeDirectory(card + "/SMPL", false));
    ASSERT_TRUE(QxTest::WriteFile(card + "/R", QxTest::ToBytes("old right")));
    ASSERT_TRUE(QxTest::WriteFile(card + "/L", QxTest::ToBytes("old left")));
    ASSERT_TRUE(QxTest::WriteFile(card + "/SMPL/A", QxTest::ToBytes("old")));
    ASSERT_TRUE(QxTest::WriteFile(volume.File("newL"), QxTest::ToBytes("new left")));
    ASSERT_TRUE(GT::MakeDirectory(volume.File("new"), false));
    ASSERT_TRUE(QxTest::WriteFile(volume.File("new/B"), QxTest::ToBytes("new")));
    QxDomainTest::CTree const before = QxDomainTest::SnapshotTree(card);

    std::int64_t const setAsideSync = FirstOperationOf(GT::FileFault::eOperationSync, [&]() {
        QX::CCardFileReplacer replacer;
        EXPECT_TRUE(replacer.SetAside(card + "/R"));
    });
    ASSERT_GT(setAsideSync, 0);
    {
        QX::CCardFileReplacer replacer;
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, setAsideSync);
        EXPECT_FALSE(replacer.SetAside(card + "/R"));
        EXPECT_TRUE(GT::FileFault::HasInjected());
    }
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(card));
    // Install sets aside the file at its destination first.
    std::int64_t const installSync = FirstOperationOf(GT::FileFault::eOperationSync, [&]() {
        QX::CCardFileReplacer replacer;
        EXPECT_TRUE(replacer.SetAside(card + "/L"));
    });
    {
        QX::CCardFileReplacer replacer;
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, installSync);
        EXPECT_FALSE(replacer.Install(volume.File("newL"), card + "/L"));
        EXPECT_TRUE(GT::FileFault::HasInjected());
        EXPECT_EQ(before, QxDomainTest::SnapshotTree(card));
    }
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(card));
    EXPECT_TRUE(GT::IsFileValid(volume.File("newL")));

    std::string staged;
    ASSERT_TRUE(QX::StageFolderCopy(volume.File("new"), card + "/SMPL", staged));
    std::string const stagedName = staged;
    std::string old;
    std::int64_t const swapSync =
        FirstOperationOf(GT::FileFault::eOperationSync, [&]() { ASSERT_TRUE(QX::SwapInFolder(staged, card + "/SMPL", old, QX::eSwapInNew)); });
    ASSERT_GT(swapSync, 0);
    std::string back;
    ASSERT_TRUE(QX::SwapInFolder(old, card + "/SMPL", back, QX::eSwapInOld));
    // Swapped back, the new copy stands under a backup's name: it takes its
    // staged name again for the failing swap.
    ASSERT_TRUE(GT::Rename(back, stagedName));
    {
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, swapSync);
        EXPECT_FALSE(QX::SwapInFolder(staged, card + "/SMPL", old, QX::eSwapInNew));
        EXPECT_TRUE(GT::FileFault::HasInjected());
    }
    // The old folder is in place, the staged copy still under its name.
    EXPECT_EQ(QxDomainTest::SnapshotTree(volume.File("new")), QxDomainTest::SnapshotTree(staged));
    ASSERT_TRUE(GT::RemoveDirectoryX(staged));
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(card));
}

TEST(CardFileUtilityTest, FreeSpaceOfTheNearestExistingFolder)
{
    CTempFolder folder;
    std::uint64_t free = 0;
    EXPECT_FALSE(QX::GetVolumeFreeSpace("", free));
    std::int64_t total = 0;
    std::int64_t expected = 0;
    ASSERT_TRUE(GT::GetDriveCapacity(folder.Path(), total, expected));
    ASSERT_TRUE(QX::GetVolumeFreeSpace(folder.Path() + "/not/yet/there", free));
    // Other programs write meanwhile: the same volume within a margin.
    EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(free), 64.0 * 1024 * 1024);

    QX::FVolumeFreeSpaceSource const previous = QX::SetVolumeFreeSpaceSource(
        [](std::string const&, std::uint64_t& bytes) {
            bytes = 1234;
            return true;
        });
    ASSERT_TRUE(QX::GetVolumeFreeSpace(folder.Path(), free));
    EXPECT_EQ(1234u, free);
    QX::SetVolumeFreeSpaceSource(previous);
}

TEST(CardFileUtilityTest, MoveReplacesAndSiblingNamesAreFree)
{
    CTempFolder folder;
    ASSERT_TRUE(QxTest::WriteFile(folder.File("from"), Pattern(3)));
    ASSERT_TRUE(QxTest::WriteFile(folder.File("to"), Pattern(9)));
    ASSERT_TRUE(QX::Move(folder.File("from"), folder.File("to")));
    EXPECT_EQ(Pattern(3), QxTest::ReadFile(folder.File("to")));
    EXPECT_FALSE(GT::IsFileValid(folder.File("from")));
    EXPECT_FALSE(QX::Move(folder.File("from"), folder.File("to")));

    std::string const sibling = QX::MakeStagedPathName(folder.File("to"));
    EXPECT_EQ(folder.Path() + "/", sibling.substr(0, folder.Path().size() + 1));
    EXPECT_FALSE(GT::IsFileValid(sibling));
    EXPECT_NE(sibling, QX::MakeStagedPathName(folder.File("to")));
    EXPECT_TRUE(QX::SyncDirectoryOf(folder.File("to")));
    EXPECT_TRUE(QX::IsWritable("/nowhere"));
}

} // namespace
