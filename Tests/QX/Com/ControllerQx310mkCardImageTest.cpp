#include "QX/Com/ControllerQx310mk.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "GT/Com/FileFault.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/CardTestSupport.h"
#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/Model.h"
#include "QX/Com/Qx310CardSupport.h"
#include "QX/Com/VorcConverter.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/AudioFixtureSupport.h"

using QxTest::CSamples;

namespace {

typedef std::map<std::string, std::string> CTree;

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// One 32-byte QX-310MK record, built from the card layout by hand.
struct CRecord {
    std::uint32_t mStart = 512, mEnd = 512, mLoopStart = 512, mLoopEnd = 512;
    int mLevel = 127, mLofi = 0, mFlag1 = 0, mSwitch = 0, mFlag2 = 0, mFormat = 0, mChannels = 1, mSelector = 0;
    std::uint32_t mTempo1 = 1020, mTempo2 = 1020;

    std::string Bytes() const
    {
        std::string out;
        PutU32(out, mStart);
        PutU32(out, mEnd);
        PutU32(out, mLoopStart);
        PutU32(out, mLoopEnd);
        for (int b : {mLevel, mLofi, mFlag1, mSwitch, mFlag2, mFormat, mChannels, mSelector})
            out += static_cast<char>(b);
        PutU32(out, mTempo1);
        PutU32(out, mTempo2);
        return out;
    }
};

// The byte offset of a frame in a card file: 512 + frames x channels x 2,
// rounded down to a multiple of 4.
std::uint32_t Offset(std::uint32_t frames, int channels)
{
    return 512 + ((frames * channels * 2) & ~3u);
}

// Restores the standard free-space source at the end of a test.
class CFreeSpace {
public:
    explicit CFreeSpace(QX::FVolumeFreeSpaceSource const& source) { QX::SetVolumeFreeSpaceSource(source); }
    ~CFreeSpace() { QX::SetVolumeFreeSpaceSource(QX::FVolumeFreeSpaceSource()); }
};

// The file's samples as sox decodes them.
CSamples SoxSamples(QxTest::CTempFolder const& work, std::string const& path)
{
    std::string const raw = work.File("out.raw");
    EXPECT_TRUE(QxTest::Sox({"-R", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw}));
    std::string const bytes = QxTest::ReadBytes(raw);
    CSamples samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<short>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return samples;
}

// The big-endian samples of a conformed AIFF card file, from byte 512.
CSamples CardFileSamples(std::string const& path)
{
    std::string const bytes = QxTest::ReadBytes(path);
    CSamples samples;
    for (std::size_t i = 512; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<short>((static_cast<unsigned char>(bytes[i]) << 8) |
                                             static_cast<unsigned char>(bytes[i + 1])));
    return samples;
}

std::string const kEvents =
    Bytes({47, 0x00, 1, 2, 3, 4, 5, 6}) + Bytes({107, 0x00, 1, 2, 3, 4, 5, 6}) + Bytes({71, 0xC1, 1, 2, 3, 4, 5, 6}) +
    Bytes({118, 0x01, 1, 2, 3, 4, 5, 6}) + Bytes({47, 0x01, 1, 2, 3, 4, 5, 6}) + Bytes({46, 0x40, 9, 9, 9, 9, 7, 8}) +
    Bytes({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
std::string const kEventsConverted =
    Bytes({47, 0x00, 1, 2, 3, 4, 6, 5}) + Bytes({47, 0x01, 1, 2, 3, 4, 6, 5}) + Bytes({59, 0x01, 1, 2, 3, 4, 6, 5}) +
    Bytes({106, 0x01, 1, 2, 3, 4, 6, 5}) + Bytes({95, 0x00, 1, 2, 3, 4, 6, 5}) + Bytes({46, 0x00, 9, 9, 9, 9, 8, 7}) +
    Bytes({0x20, 0x10, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});

class ControllerQx310mkCardImageTest : public testing::Test {
protected:
    ControllerQx310mkCardImageTest()
        : mDomain(QX::eTargetQx310mk), mModel(QX::eTargetQx310mk), mController(&mModel, nullptr, &mDomain)
    {
        QX::CDomain::InitializeTextCodeTable();
        mController.SetKludgeCopy(QX::AController::FCopyFile(&GT::CopyFileX), 2, 0);
        mSourceVolume = mSource.Path() + "/CARD";
        mTargetVolume = mTarget.Path() + "/CARD";
    }

    // Mono, stereo and lo-fi pads, a pad too short to import once exported,
    // two pattern files and a decoy with a lower-case name.
    void MakeSourceCard()
    {
        std::vector<QxTest::CQx310Pad> pads(4);
        pads.reserve(5);
        pads[0].mRecord.mEnd = 4410;   // C1
        pads[0].mRecord.mLoopStart = 100;
        pads[0].mRecord.mLoopEnd = 4000;
        pads[0].mRecord.mLevel = 100;
        pads[0].mRecord.mSwitch = 1;
        pads[0].mRecord.mFlag1 = 1;
        pads[0].mRecord.mTempo1 = 1200;
        pads[0].mRecord.mTempo2 = 1300;
        pads[0].mRecord.mSelector = 2;
        pads[0].mChannels = {QxTest::TestTone(4410, 0.01, 9000, 1)};
        pads[1].mPad = 5;   // C6
        pads[1].mRecord.mEnd = 4400;
        pads[1].mRecord.mLoopEnd = 4400;
        pads[1].mRecord.mStereo = 1;
        pads[1].mRecord.mFlag2 = 1;
        pads[1].mChannels = {QxTest::TestTone(4400, 0.02, 9000, 2), QxTest::TestTone(4400, 0.005, 7000, 3)};
        pads[2].mBank = 3;   // F12, lo-fi: stored at 4 bits, played twice as long
        pads[2].mPad = 11;
        pads[2].mRecord.mEnd = 2000;
        pads[2].mRecord.mLoopStart = 10;
        pads[2].mRecord.mLoopEnd = 1990;
        pads[2].mRecord.mLofi = 1;
        pads[2].mChannels = {QxTest::TestTone(4000, 0.01, 9000, 4)};
        pads[3].mBank = 7;   // J12: 1600 frames, below the QX-310MK's shortest sound
        pads[3].mPad = 11;
        pads[3].mRecord.mEnd = 1600;
        pads[3].mChannels = {QxTest::TestTone(1600, 0.01, 9000, 5)};
        // An empty lo-fi slot with loop positions whose doubling leaves 32 bits.
        pads.emplace_back();
        pads[4].mBank = 6;
        pads[4].mRecord.mLofi = 1;
        pads[4].mRecord.mLoopStart = 0x40000000;
        pads[4].mRecord.mLoopEnd = 0x7FFFFFFF;
        ASSERT_TRUE(QxTest::WriteQx310Card(mSourceVolume, pads));
        QxTest::WriteBytes(mSourceVolume + "/OSTREL/DCOPTN000.BIN", kEvents);
        QxTest::WriteBytes(mSourceVolume + "/OSTREL/DCOPTN015.BIN", Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
        QxTest::WriteBytes(mSourceVolume + "/OSTREL/dcoptn002.bin", Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    }

    // One mono pad and one pattern file: enough for the runs that repeat
    // the whole conversion many times.
    void MakeSmallSourceCard()
    {
        QxTest::CQx310Pad pad;
        pad.mRecord.mEnd = 3200;
        pad.mChannels = {QxTest::TestTone(3200, 0.01, 9000, 1)};
        ASSERT_TRUE(QxTest::WriteQx310Card(mSourceVolume, {pad}));
        QxTest::WriteBytes(mSourceVolume + "/OSTREL/DCOPTN000.BIN", kEvents);
    }

    // A QX-310MK card with a WAV on bank A pad 1 and an old pattern file.
    void MakeTargetCard(std::string const& volume)
    {
        std::string const samples = volume + "/OSTREL/QX-310MK/SMPL";
        std::filesystem::create_directories(samples);
        std::filesystem::create_directories(volume + "/OSTREL/QX-310MK/PTN");
        std::string info;
        CRecord a1;
        a1.mEnd = Offset(4000, 1);
        a1.mLoopEnd = a1.mEnd;
        a1.mFormat = 1;
        info += a1.Bytes();
        CRecord empty;
        empty.mFormat = 1;
        for (int i = 1; i < 120; ++i)
            info += empty.Bytes();
        QxTest::WriteBytes(samples + "/PAD_INFO.BIN", info);
        QxTest::WriteBytes(samples + "/A0000001.WAV", std::string(512 + 8000, 'w'));
        QxTest::WriteBytes(volume + "/OSTREL/QX-310MK/PTN/PTN00099.BIN", Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
        ASSERT_TRUE(mController.SelectCurrentVolume(volume, 0, true));
    }

    // Keeps the target card as it is now, for FreshTarget.
    void KeepTarget()
    {
        std::filesystem::copy(mTargetVolume, mWork.File("pristine"), std::filesystem::copy_options::recursive);
    }

    // The target card as kept, selected, and no working folder in the
    // temporary folder (a cut-off run leaves it, and its removal would add
    // operations to the next run).
    void FreshTarget()
    {
        std::filesystem::remove_all(TemporaryFolder());
        std::filesystem::remove_all(mTargetVolume);
        std::filesystem::copy(mWork.File("pristine"), mTargetVolume, std::filesystem::copy_options::recursive);
        ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true));
    }

    // The items of the folder whose names begin with one of the prefixes,
    // by prefix; a second item for one prefix fails the test.
    static std::map<std::string, std::string> KeptByPrefix(std::string const& folder,
                                                            std::vector<std::string> const& prefixes)
    {
        std::map<std::string, std::string> kept;
        for (std::string const& name : QxDomainTest::ListFolder(folder)) {
            for (std::string const& prefix : prefixes) {
                if (name.compare(0, prefix.size(), prefix) == 0) {
                    EXPECT_TRUE(kept.emplace(prefix, name).second) << name;
                }
            }
        }
        return kept;
    }

    // The number of the first rename onto the folder among the fault
    // seam's records from the operation after, 0 when there is none.
    static std::int64_t RenameOnto(std::string const& folder, std::int64_t after)
    {
        std::vector<GT::FileFault::CRecord> const records = GT::FileFault::Records();
        for (std::size_t i = static_cast<std::size_t>(after); i < records.size(); ++i) {
            if (records[i].mOperation == GT::FileFault::eOperationRename && records[i].mPath == folder)
                return static_cast<std::int64_t>(i + 1);
        }
        return std::int64_t(0);
    }

    std::string TemporaryFolder() const
    {
        return GT::GetTemporaryDirectoryName() + "/___OSTREL_QX_TEMPORARY_DIRECTORY___";
    }

    // Nothing of any conversion or import is left in the user's temporary folder.
    void ExpectNoTemporaryLeft()
    {
        for (auto const& entry : std::filesystem::directory_iterator(GT::GetTemporaryDirectoryName()))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find("___")) << entry.path();
    }

    // The converted card as the tests expect it, checked piece by piece.
    void ExpectConvertedCard(std::string const& volume)
    {
        std::string const samples = volume + "/OSTREL/QX-310MK/SMPL";
        CTree const tree = QxTest::SnapshotTree(samples);
        std::vector<std::string> names;
        for (auto const& item : tree)
            names.push_back(item.first);
        ASSERT_EQ((std::vector<std::string>{"C0000001.AIF", "C0000006.AIF", "F0000012.AIF", "PAD_INFO.BIN"}), names);

        // Samples: an independent export of the same pad, as sox reads it.
        struct {
            char const* name;
            std::vector<std::string> files;
            std::int32_t frames;
            bool lofi;
            int index;
        } const pads[] = {
            {"C0000001.AIF", {"SMP0000L.QXD"}, 4410, false, 24},
            {"C0000006.AIF", {"SMP0005L.QXD", "SMP0005R.QXD"}, 4400, false, 29},
            {"F0000012.AIF", {"SMP002FL.QXD"}, 4000, true, 71},
        };
        for (auto const& pad : pads) {
            SCOPED_TRACE(pad.name);
            std::vector<std::string> files;
            for (std::string const& file : pad.files)
                files.push_back(mSourceVolume + "/OSTREL/QX310/" + file);
            std::string const reference = mWork.File("reference.aif");
            ASSERT_TRUE(QX::CVorcConverter().Export(files, reference, SL::CWaveFileFormat::FormAiff, pad.frames,
                                                    pad.lofi));
            std::string const card = samples + "/" + pad.name;
            CSamples const expected = SoxSamples(mWork, reference);
            EXPECT_EQ(static_cast<std::size_t>(pad.frames * pad.files.size()), expected.size());
            EXPECT_EQ(expected, CardFileSamples(card));
            std::string const header = QxTest::ReadBytes(card).substr(0, 512);
            EXPECT_EQ("FORM", header.substr(0, 4));
            EXPECT_EQ("SSND", header.substr(496, 4));
            EXPECT_EQ("qxmk", header.substr(54, 4));
            EXPECT_EQ(Bytes({0, 0, 0, pad.index}), header.substr(62, 4));
        }

        // Pad information, slot by slot.
        std::vector<CRecord> records(120);
        for (CRecord& record : records)
            record.mFormat = 0;   // every slot names an AIFF file
        CRecord& c1 = records[24];
        c1.mEnd = Offset(4410, 1);
        c1.mLoopStart = Offset(100, 1);
        c1.mLoopEnd = Offset(4000, 1);
        c1.mLevel = 100;
        c1.mSwitch = 1;
        c1.mFlag1 = 1;
        c1.mTempo1 = 1200;
        c1.mTempo2 = 1300;
        c1.mSelector = 2;
        CRecord& c6 = records[29];
        c6.mEnd = Offset(4400, 2);
        c6.mLoopEnd = Offset(4400, 2);
        c6.mChannels = 2;
        c6.mFlag2 = 1;
        CRecord& f12 = records[71];   // lo-fi positions doubled, lo-fi cleared
        f12.mEnd = Offset(4000, 1);
        f12.mLoopStart = Offset(20, 1);
        f12.mLoopEnd = Offset(3980, 1);
        // The empty lo-fi slot: positions doubled with 32-bit wrapping.
        records[96].mLoopStart = 512;
        records[96].mLoopEnd = 508;
        // J12 (slot 119) failed to import: the default record.
        std::string const info = QxTest::ReadBytes(samples + "/PAD_INFO.BIN");
        ASSERT_EQ(3840u, info.size());
        for (std::size_t slot = 0; slot < 120; ++slot)
            EXPECT_EQ(records[slot].Bytes(), info.substr(slot * 32, 32)) << "slot " << slot;

        // Pattern files: renumbered, byte for byte.
        std::string const patterns = volume + "/OSTREL/QX-310MK/PTN";
        EXPECT_EQ(2u, QxTest::SnapshotTree(patterns).size());
        EXPECT_EQ(kEventsConverted, QxTest::ReadBytes(patterns + "/PTN00001.BIN"));
        EXPECT_EQ(Bytes({2, 1, 3, 4, 5, 6, 7, 8}), QxTest::ReadBytes(patterns + "/PTN00016.BIN"));
    }

    QxTest::CTempFolder mSource;
    QxTest::CTempFolder mTarget;
    QxTest::CTempFolder mWork;
    std::string mSourceVolume;
    std::string mTargetVolume;
    QX::CDomain mDomain;
    QX::CModel mModel;
    QX::CControllerQx310mk mController;
};

TEST_F(ControllerQx310mkCardImageTest, ConvertsTheCardOntoTheSelectedCard)
{
    MakeSourceCard();
    MakeTargetCard(mTargetVolume);
    // A link planted in the card's sample folder points outside the card.
    std::string const outside = mWork.File("outside");
    std::filesystem::create_directories(outside);
    QxTest::WriteBytes(outside + "/victim.WAV", "keep me");
    std::filesystem::create_symlink(outside + "/victim.WAV", mTargetVolume + "/OSTREL/QX-310MK/SMPL/B0000001.WAV");
    std::filesystem::create_directory_symlink(outside, mTargetVolume + "/OSTREL/QX-310MK/SMPL/LINKED");
    // A leftover of an interrupted run, with a link out of it.
    std::filesystem::create_directories(TemporaryFolder() + "/waves");
    QxTest::WriteBytes(TemporaryFolder() + "/waves/C0000001.AIF", "stale");
    std::filesystem::create_directory_symlink(outside, TemporaryFolder() + "/waves/LINKED");
    CTree const source = QxTest::SnapshotTree(mSource.Path());

    QxDomainTest::CCapturedErrors errors;
    EXPECT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
    // Only the pad too short to import was reported, by the import.
    EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeUnsupportedQx310mkWave)},
              errors.Texts());
    ExpectConvertedCard(mTargetVolume);
    EXPECT_EQ(source, QxTest::SnapshotTree(mSource.Path()));
    EXPECT_EQ("keep me", QxTest::ReadBytes(outside + "/victim.WAV"));
    EXPECT_EQ(1u, QxTest::SnapshotTree(outside).size());
    EXPECT_FALSE(std::filesystem::exists(TemporaryFolder()));
    ExpectNoTemporaryLeft();
    // The window shows bank C, pad 1 of the new card.
    EXPECT_EQ(2, mController.GetCurrentBankId());
    EXPECT_EQ(0, mController.GetCurrentPadId());
    EXPECT_TRUE(mController.IsPadValid(0));
    EXPECT_EQ(4410, mModel.SampleParameter(2, 0).mEnd);
}

std::int64_t Blocks(std::int64_t bytes, std::int64_t block)
{
    return (bytes + block - 1) / block * block;
}

// What the conversion of the test card writes, counted by hand: every pad's
// exported AIFF size (54-byte header, lo-fi frames doubled) plus 458, the
// pad-information file and the pattern files, each in whole blocks.
std::int64_t Needed(std::int64_t block)
{
    return Blocks(4410 * 2 + 54 + 458, block) + Blocks(4400 * 4 + 54 + 458, block) +
           Blocks(4000 * 2 + 54 + 458, block) + Blocks(1600 * 2 + 54 + 458, block) + Blocks(3840, block) +
           Blocks(7 * 8, block) + Blocks(8, block);
}
// The old sample of the target card, which a card short of room loses before
// the new ones come (its pad-information file is replaced by a copy written
// beside it, its pattern folder by one built beside it).
std::int64_t GivenBack(std::int64_t block)
{
    return Blocks(512 + 8000, block);
}

std::int64_t BlockOf(std::string const& path)
{
    std::int64_t block = 0;
    EXPECT_TRUE(GT::GetDriveBlockSize(path, block));
    return block;
}

// An injected free space for the paths inside a folder (the card volume);
// other paths are measured.
QX::FVolumeFreeSpaceSource CardFreeSpace(std::string const& volume, std::uint64_t free)
{
    return [volume, free](std::string const& path, std::uint64_t& bytes) {
        if (path.compare(0, volume.size(), volume) == 0) {
            bytes = free;
            return true;
        }
        std::int64_t total = 0;
        std::int64_t available = 0;
        bool const measured = GT::GetDriveCapacity(path, total, available);
        bytes = static_cast<std::uint64_t>(available);
        return measured;
    };
}

// Choosing the card's "OSTREL" folder converts the same. With exactly the
// room the new contents need once the old samples are gone (not beside
// them), the old samples go first; the same card results.
TEST_F(ControllerQx310mkCardImageTest, TheOstrelFolderAndACardShortOfRoomGiveTheSameCard)
{
    MakeSourceCard();
    MakeTargetCard(mTargetVolume);
    // A link to a file outside the card counts nothing and loses nothing.
    QxTest::WriteBytes(mWork.File("victim.WAV"), "keep me");
    std::filesystem::create_symlink(mWork.File("victim.WAV"), mTargetVolume + "/OSTREL/QX-310MK/SMPL/B0000001.WAV");
    std::int64_t const block = BlockOf(mTargetVolume);
    CFreeSpace const exact(CardFreeSpace(mTargetVolume, Needed(block) - GivenBack(block)));
    QxDomainTest::CCapturedErrors errors;
    EXPECT_EQ(1, mController.ImportQx310CardImage(mSourceVolume + "/OSTREL"));
    EXPECT_EQ(1u, errors.Texts().size());
    ExpectConvertedCard(mTargetVolume);
    EXPECT_EQ("keep me", QxTest::ReadBytes(mWork.File("victim.WAV")));
    EXPECT_FALSE(std::filesystem::exists(TemporaryFolder()));
}

TEST_F(ControllerQx310mkCardImageTest, CancelAtTheThirdWindowLeavesTheCardUnchanged)
{
    MakeSourceCard();
    MakeTargetCard(mTargetVolume);
    CTree const before = QxTest::SnapshotTree(mTarget.Path());
    // Windows: export of C1, import of C1, export of C6.
    QxDomainTest::CScriptedProgress cancel("Bank C / Pad 6");
    QxDomainTest::CCapturedErrors errors;
    EXPECT_EQ(2, mController.ImportQx310CardImage(mSourceVolume));
    EXPECT_TRUE(errors.Texts().empty());
    EXPECT_EQ(before, QxTest::SnapshotTree(mTarget.Path()));
    EXPECT_FALSE(std::filesystem::exists(TemporaryFolder()));
    ExpectNoTemporaryLeft();
}

TEST_F(ControllerQx310mkCardImageTest, RefusalsWriteNothing)
{
    MakeSourceCard();
    MakeTargetCard(mTargetVolume);
    CTree const target = QxTest::SnapshotTree(mTarget.Path());
    CTree const source = QxTest::SnapshotTree(mSource.Path());
    std::string const notCard = QX::CDomain::sTextCodeTable.ToText(QX::eCodeNotQx310Card);
    {
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume + "/OSTREL/QX310"));
        EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume + "/OSTREL/"));
        EXPECT_EQ(0, mController.ImportQx310CardImage(mWork.Path()));
        EXPECT_EQ((std::vector<std::string>{notCard, notCard, notCard}), errors.Texts());
    }
    {
        // One block short of what the conversion needs, even counting the
        // old samples it would remove first.
        std::int64_t const block = BlockOf(mTargetVolume);
        CFreeSpace const small(CardFreeSpace(mTargetVolume, Needed(block) - GivenBack(block) - block));
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume));
        EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardFull)}, errors.Texts());
    }
    {
        // Two source files that would both become PTN00001.BIN.
        QxTest::WriteBytes(mSourceVolume + "/OSTREL/DCOPTNABC.BIN", Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume));
        EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardConversionFailed)},
                  errors.Texts());
        std::filesystem::remove(mSourceVolume + "/OSTREL/DCOPTNABC.BIN");
    }
    EXPECT_EQ(target, QxTest::SnapshotTree(mTarget.Path()));
    EXPECT_EQ(source, QxTest::SnapshotTree(mSource.Path()));
    EXPECT_FALSE(std::filesystem::exists(TemporaryFolder()));
}

// A real small volume where this machine lets the test mount one.
TEST_F(ControllerQx310mkCardImageTest, ASmallVolumeReportsTooLittleSpace)
{
    MakeSourceCard();
    std::string const mountPoint = mTarget.File("small");
    std::filesystem::create_directories(mountPoint);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct CUnmount {
        std::string mPath;
        ~CUnmount() { umount(mPath.c_str()); }
    } const unmount{mountPoint};
    MakeTargetCard(mountPoint);
    CTree const before = QxTest::SnapshotTree(mountPoint);
    QxDomainTest::CCapturedErrors errors;
    EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume));
    EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardFull)}, errors.Texts());
    EXPECT_EQ(before, QxTest::SnapshotTree(mountPoint));
    EXPECT_FALSE(std::filesystem::exists(TemporaryFolder()));
}

// On a real size-limited card: exactly the room the conversion writes
// (beside the old contents, or once the old samples are gone) converts;
// one block less reports the space message and leaves the card as it was.
TEST_F(ControllerQx310mkCardImageTest, ACardWithExactlyTheRoomIsConverted)
{
    MakeSmallSourceCard();
    QxDomainTest::CSmallVolume small(mTarget.Path(), 1024 * 1024);
    if (!small.IsMounted())
        GTEST_SKIP() << "no memory file system can be mounted here (needs root)";
    std::string const card = small.Path() + "/card";
    std::int64_t const block = small.BlockSize();
    ASSERT_GT(block, 0);
    // One mono pad of 3200 frames, the pad-information file, one pattern.
    std::int64_t const needed = Blocks(3200 * 2 + 512, block) + Blocks(3840, block) + Blocks(7 * 8 + 8, block);
    // Short of room: the pad-information file is first written beside the
    // old one, then the old sample goes.
    std::int64_t const inPlace = std::max(Blocks(3840, block), needed - GivenBack(block));
    struct Row {
        std::int64_t mFree;
        std::int32_t mStatus;
    } const rows[] = {{needed, 1}, {inPlace, 1}, {inPlace - block, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << row.mFree << " bytes free");
        std::filesystem::remove_all(card);
        MakeTargetCard(card);
        ASSERT_TRUE(small.LeaveFree(row.mFree));
        CTree const before = QxTest::SnapshotTree(card);
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(row.mStatus, mController.ImportQx310CardImage(mSourceVolume));
        if (row.mStatus == 1) {
            EXPECT_TRUE(errors.Texts().empty());
            EXPECT_EQ((std::vector<std::string>{"C0000001.AIF", "PAD_INFO.BIN"}),
                      QxDomainTest::ListFolder(card + "/OSTREL/QX-310MK/SMPL"));
            EXPECT_EQ(kEventsConverted, QxTest::ReadBytes(card + "/OSTREL/QX-310MK/PTN/PTN00001.BIN"));
        } else {
            EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardFull)},
                      errors.Texts());
            EXPECT_EQ(before, QxTest::SnapshotTree(card));
        }
        EXPECT_FALSE(std::filesystem::exists(TemporaryFolder()));
    }
}

// The temporary folder's volume is measured before anything is written; an
// inner import that fails for any reason but a refused file ends the
// conversion. Both leave the card as it was.
TEST_F(ControllerQx310mkCardImageTest, AFullComputerDiskNeverGivesAnEmptyCard)
{
    MakeSourceCard();
    MakeTargetCard(mTargetVolume);
    CTree const before = QxTest::SnapshotTree(mTarget.Path());
    std::string const temporary = GT::GetTemporaryDirectoryName();
    std::string const temporaryCard = TemporaryFolder() + "/qx310mk";
    std::int64_t const block = BlockOf(temporary);
    // Room for every exported file, not for their copies on the temporary card.
    std::int64_t const exported = Blocks(4410 * 2 + 54, block) + Blocks(4400 * 4 + 54, block) +
                                  Blocks(4000 * 2 + 54, block) + Blocks(1600 * 2 + 54, block);
    std::string const diskFull = QX::CDomain::sTextCodeTable.ToText(QX::eCodeDiskFull);
    std::string const cardFull = QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardFull);
    std::string const failed = QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardConversionFailed);
    struct Row {
        char const* mName;
        std::string mPath;   // the folder whose volume has that free space
        std::int64_t mFree;
        std::vector<std::string> mErrors;
    } const rows[] = {
        {"nothing free", temporary, 0, {diskFull}},
        {"room for the exports only", temporary, exported, {diskFull}},
        {"an inner import without room", temporaryCard, 0, {cardFull, failed}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.mName);
        CFreeSpace const space(CardFreeSpace(row.mPath, static_cast<std::uint64_t>(row.mFree)));
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume));
        EXPECT_EQ(row.mErrors, errors.Texts());
        EXPECT_EQ(before, QxTest::SnapshotTree(mTarget.Path()));
        EXPECT_FALSE(std::filesystem::exists(TemporaryFolder()));
    }
}

// Whatever stands at the working folder's name (a file, a link) is removed
// by the step that clears it, never followed.
TEST_F(ControllerQx310mkCardImageTest, WhateverStandsAtTheWorkingFolderNameIsCleared)
{
    MakeSmallSourceCard();
    MakeTargetCard(mTargetVolume);
    std::string const outside = mWork.File("outside");
    std::filesystem::create_directories(outside);
    QxTest::WriteBytes(outside + "/kept", "keep me");
    CTree const kept = QxTest::SnapshotTree(mWork.Path());
    struct Row {
        char const* mName;
        std::function<void(std::string const&)> mPlant;
    } const rows[] = {
        {"a file", [](std::string const& at) { QxTest::WriteBytes(at, "stale"); }},
        {"a link to a folder", [&outside](std::string const& at) { std::filesystem::create_directory_symlink(outside, at); }},
        {"a link to a file",
         [&outside](std::string const& at) { std::filesystem::create_symlink(outside + "/kept", at); }},
        {"a dangling link", [&outside](std::string const& at) { std::filesystem::create_symlink(outside + "/gone", at); }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.mName);
        row.mPlant(TemporaryFolder());
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
        EXPECT_TRUE(errors.Texts().empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(TemporaryFolder())));
        EXPECT_EQ(kept, QxTest::SnapshotTree(mWork.Path()));
    }
}

// Clearing a working folder left by an earlier run ends at its first
// failure: a folder of it that cannot be listed is not deleted all the same,
// and the conversion fails with the card as it was.
TEST_F(ControllerQx310mkCardImageTest, AFailedListingEndsTheClearingOfTheWorkingFolder)
{
    MakeSmallSourceCard();
    MakeTargetCard(mTargetVolume);
    auto const plant = [this]() {
        std::filesystem::create_directories(TemporaryFolder() + "/waves");
        QxTest::WriteBytes(TemporaryFolder() + "/waves/C0000001.AIF", "stale");
        QxTest::WriteBytes(TemporaryFolder() + "/stale", "stale");
    };
    std::string const pristine = mWork.File("pristine");
    std::filesystem::copy(mTargetVolume, pristine, std::filesystem::copy_options::recursive);
    plant();
    std::vector<GT::FileFault::CRecord> records;
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        ASSERT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
        records = GT::FileFault::Records();
    }
    for (std::string const& folder : {TemporaryFolder(), TemporaryFolder() + "/waves"}) {
        SCOPED_TRACE(folder);
        std::size_t n = 0;
        while (n < records.size() &&
               !(records[n].mOperation == GT::FileFault::eOperationList && records[n].mPath == folder))
            ++n;
        ASSERT_LT(n, records.size());
        std::filesystem::remove_all(mTargetVolume);
        std::filesystem::copy(pristine, mTargetVolume, std::filesystem::copy_options::recursive);
        ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true));
        plant();
        CTree const card = QxTest::SnapshotTree(mTargetVolume);
        QxDomainTest::CCapturedErrors errors;
        {
            GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(n + 1));
            EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume));
            EXPECT_TRUE(GT::FileFault::HasInjected());
        }
        EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardConversionFailed)},
                  errors.Texts());
        EXPECT_EQ(card, QxTest::SnapshotTree(mTargetVolume));
    }
}

// Runs the conversion once counting the file operations, then once more for
// every operation on the card from the first one that changes it (reads and
// queries before it pass), or with reads set for every read, listing and
// status query wherever it happens, with that operation failing, each time
// on a fresh copy of the card. The outcomes are checked by the caller.
class CFaultSweep {
public:
    struct COutcome {
        std::int32_t mResult;
        GT::FileFault::CRecord mFailed;
        CTree mSamples;
        CTree mPatterns;
        std::vector<std::string> mBeside;   // the items beside SMPL and PTN
        std::vector<std::string> mBesideSelected;   // the same once the card is selected again
        std::vector<std::string> mErrors;
    };

    template <class FConvert, class FReselect>
    static std::vector<COutcome> Run(std::string const& volume, std::string const& pristine, FConvert convert,
                                     FReselect reselect, CTree& converted, bool reads = false)
    {
        std::vector<COutcome> outcomes;
        std::vector<GT::FileFault::CRecord> records;
        // Every run starts from the same card and the same temporary
        // folder (a failed run may leave the conversion's working folder,
        // whose removal would add operations to the next run).
        auto const fresh = [&]() {
            std::filesystem::remove_all(GT::GetTemporaryDirectoryName() + "/___OSTREL_QX_TEMPORARY_DIRECTORY___");
            std::filesystem::remove_all(volume);
            std::filesystem::copy(pristine, volume, std::filesystem::copy_options::recursive);
            reselect();
        };
        fresh();
        {
            GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
            EXPECT_EQ(1, convert());
            records = GT::FileFault::Records();
        }
        converted = QxTest::SnapshotTree(volume);
        std::size_t first = records.size();
        for (std::size_t i = 0; i < records.size() && first == records.size(); ++i) {
            if (IsOnCard(records[i], volume) && records[i].mOperation != GT::FileFault::eOperationOpen &&
                records[i].mOperation != GT::FileFault::eOperationQuery)
                first = i;
        }
        if (reads)
            first = 0;
        for (std::size_t i = first; i < records.size(); ++i) {
            GT::FileFault::EOperation const kind = records[i].mOperation;
            bool const read = kind == GT::FileFault::eOperationRead || kind == GT::FileFault::eOperationList
                || kind == GT::FileFault::eOperationStatus || kind == GT::FileFault::eOperationStatusOpen;
            if (reads ? !read : !IsOnCard(records[i], volume))
                continue;
            fresh();
            QxDomainTest::CCapturedErrors errors;
            COutcome outcome;
            {
                GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(i + 1));
                outcome.mResult = convert();
            }
            outcome.mFailed = records[i];
            outcome.mErrors = errors.Texts();
            outcome.mSamples = QxTest::SnapshotTree(volume + "/OSTREL/QX-310MK/SMPL");
            outcome.mPatterns = QxTest::SnapshotTree(volume + "/OSTREL/QX-310MK/PTN");
            for (auto const& entry : std::filesystem::directory_iterator(volume + "/OSTREL/QX-310MK"))
                outcome.mBeside.push_back(entry.path().filename().string());
            std::sort(outcome.mBeside.begin(), outcome.mBeside.end());
            reselect();
            outcome.mBesideSelected = QxDomainTest::ListFolder(volume + "/OSTREL/QX-310MK");
            outcomes.push_back(outcome);
        }
        return outcomes;
    }

private:
    static bool IsOnCard(GT::FileFault::CRecord const& record, std::string const& volume)
    {
        return record.mPath.compare(0, volume.size(), volume) == 0;
    }
};

// Only the part of a snapshot below one folder, with paths relative to it.
CTree Below(CTree const& tree, std::string const& folder)
{
    CTree part;
    for (auto const& item : tree) {
        if (item.first.compare(0, folder.size() + 1, folder + "/") == 0)
            part[item.first.substr(folder.size() + 1)] = item.second;
    }
    return part;
}

// Runs the conversion of a small card with each chosen file operation
// failing in turn (see CFaultSweep): the answer says which card it is, done
// with the sample folder and the pattern folder both new, failed with both
// old, and the card selected again holds nothing beside them.
void ExpectEachFailureLeavesTheCardOldOrNew(std::string const& volume, std::string const& pristine,
                                           std::function<std::int32_t()> convert,
                                           std::function<void()> reselect, bool reads)
{
    CTree const oldSamples = QxTest::SnapshotTree(pristine + "/OSTREL/QX-310MK/SMPL");
    CTree const oldPatterns = QxTest::SnapshotTree(pristine + "/OSTREL/QX-310MK/PTN");
    CTree converted;
    std::vector<CFaultSweep::COutcome> const outcomes =
        CFaultSweep::Run(volume, pristine, convert, reselect, converted, reads);
    CTree const newSamples = Below(converted, "OSTREL/QX-310MK/SMPL");
    CTree const newPatterns = Below(converted, "OSTREL/QX-310MK/PTN");
    ASSERT_NE(oldSamples, newSamples);
    EXPECT_GT(outcomes.size(), 10u);
    std::string const refused = QX::CDomain::sTextCodeTable.ToText(QX::eCodeUnsupportedQx310mkWave);
    for (CFaultSweep::COutcome const& outcome : outcomes) {
        SCOPED_TRACE(testing::Message() << GT::FileFault::ToName(outcome.mFailed.mOperation) << " "
                                        << outcome.mFailed.mPath);
        if (outcome.mResult == 1) {
            EXPECT_EQ(newSamples, outcome.mSamples);
            EXPECT_EQ(newPatterns, outcome.mPatterns);
            EXPECT_TRUE(outcome.mErrors.empty());
        } else {
            EXPECT_EQ(0, outcome.mResult);
            EXPECT_EQ(oldSamples, outcome.mSamples);
            EXPECT_EQ(oldPatterns, outcome.mPatterns);
            // A failure is reported; a read error is never a refused file.
            EXPECT_FALSE(outcome.mErrors.empty());
            EXPECT_EQ(outcome.mErrors.end(), std::find(outcome.mErrors.begin(), outcome.mErrors.end(), refused));
        }
        // Nothing half-made is left beside the folders, unless what failed
        // was the removal of a replaced folder (a removal, a listing or a
        // status query inside it: the folder then stays, hidden); that goes
        // when the card is next selected.
        GT::FileFault::EOperation const kind = outcome.mFailed.mOperation;
        if (kind != GT::FileFault::eOperationRemove && kind != GT::FileFault::eOperationList
            && kind != GT::FileFault::eOperationStatus) {
            EXPECT_EQ((std::vector<std::string>{"PTN", "SMPL"}), outcome.mBeside);
        }
        EXPECT_EQ((std::vector<std::string>{"PTN", "SMPL"}), outcome.mBesideSelected);
    }
}

// Whichever single file operation on the card fails in the last steps, and
// whichever read or listing fails anywhere (the old card, its pattern
// folder, the exported files, the temporary card, the card itself), the card
// is old or new as a whole: never a pad or a pattern file quietly dropped.
TEST_F(ControllerQx310mkCardImageTest, AFailingFileOperationLeavesTheCardOldOrNew)
{
    MakeSmallSourceCard();
    MakeTargetCard(mTargetVolume);
    std::string const pristine = mWork.File("pristine");
    std::filesystem::copy(mTargetVolume, pristine, std::filesystem::copy_options::recursive);
    for (bool const reads : {false, true}) {
        SCOPED_TRACE(reads ? "reads" : "card");
        ExpectEachFailureLeavesTheCardOldOrNew(
            mTargetVolume, pristine, [this] { return mController.ImportQx310CardImage(mSourceVolume); },
            [this] { ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true)); }, reads);
    }
}

// When the new pattern folder cannot be swapped in and the old sample
// folder cannot be swapped back either, the card keeps the new samples, and
// nothing removes the old ones: they stay on the card under a hidden name
// that selecting the card leaves alone.
TEST_F(ControllerQx310mkCardImageTest, AFailedSwapBackKeepsTheOldSamplesOnTheCard)
{
    MakeSmallSourceCard();
    MakeTargetCard(mTargetVolume);
    std::string const card = mTargetVolume + "/OSTREL/QX-310MK";
    CTree const oldSamples = QxTest::SnapshotTree(card + "/SMPL");
    KeepTarget();
    std::int64_t patternSwap = 0;
    // Every run starts alike: the card fresh, the private temporary folder
    // made (the first run to ask for it would make it).
    ASSERT_FALSE(GT::GetTemporaryDirectoryName().empty());
    FreshTarget();
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        ASSERT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
        patternSwap = RenameOnto(card + "/PTN", 0);
    }
    ASSERT_GT(patternSwap, 0);
    // That swap failing, the sample folder is swapped back.
    FreshTarget();
    std::int64_t swapBack = 0;
    {
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, patternSwap);
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume));
        swapBack = RenameOnto(card + "/SMPL", patternSwap);
    }
    ASSERT_GT(swapBack, 0);
    EXPECT_EQ(oldSamples, QxTest::SnapshotTree(card + "/SMPL"));

    // Both failing.
    FreshTarget();
    {
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, patternSwap);
        GT::FileFault::AlsoFail(swapBack);
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.ImportQx310CardImage(mSourceVolume));
        EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardConversionFailed)},
                  errors.Texts());
    }
    EXPECT_NE(oldSamples, QxTest::SnapshotTree(card + "/SMPL"));
    ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true));
    std::vector<std::string> kept;
    for (std::string const& name : QxDomainTest::ListFolder(card)) {
        if (name[0] == '.' && QxTest::SnapshotTree(card + "/" + name) == oldSamples)
            kept.push_back(name);
    }
    EXPECT_EQ(1u, kept.size()) << "the old samples are not on the card";
}

// The sample folders trade places in two moves, the card's own out first:
// a conversion cut off between them leaves a card that is refused, with
// both folders beside it under names that tell them apart. As the README
// says, the card's own renamed back gives the card as it was, which
// converts again.
TEST_F(ControllerQx310mkCardImageTest, ACutBetweenTheMovesOfASwapLeavesTheCardsOwnSamplesToRenameBack)
{
    MakeSmallSourceCard();
    MakeTargetCard(mTargetVolume);
    std::string const card = mTargetVolume + "/OSTREL/QX-310MK";
    std::string const samples = card + "/SMPL";
    CTree const oldSamples = QxTest::SnapshotTree(samples);
    KeepTarget();
    // Every run starts alike: the private temporary folder made.
    ASSERT_FALSE(GT::GetTemporaryDirectoryName().empty());

    FreshTarget();
    std::int64_t moveIn = 0;
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        ASSERT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
        moveIn = RenameOnto(samples, 0);
        ASSERT_GT(moveIn, 1);
        GT::FileFault::CRecord const out = GT::FileFault::Records()[static_cast<std::size_t>(moveIn - 2)];
        EXPECT_EQ(samples, out.mFrom);
        EXPECT_EQ(0u, out.mPath.find(card + "/.qx-old-SMPL-")) << out.mPath;
    }
    CTree const newSamples = QxTest::SnapshotTree(samples);
    ASSERT_NE(oldSamples, newSamples);

    // Cut off just before the converted folder moves in.
    FreshTarget();
    pid_t const child = fork();
    if (child == 0) {
        GT::FileFault::Arm(GT::FileFault::eModeExit, moveIn);
        mController.ImportQx310CardImage(mSourceVolume);
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(GT::FileFault::kExitStatus, WEXITSTATUS(status));
    std::filesystem::remove_all(TemporaryFolder());
    EXPECT_FALSE(std::filesystem::exists(samples));
    {
        QxDomainTest::CCapturedErrors errors;
        EXPECT_FALSE(mController.SelectCurrentVolume(mTargetVolume, 0, true));
        EXPECT_EQ(std::vector<std::string>{"The selected drive is not for the QX-310MK."}, errors.Texts());
    }
    std::map<std::string, std::string> kept = KeptByPrefix(card, {".qx-old-SMPL-", ".qx-new-SMPL-"});
    ASSERT_EQ(2u, kept.size());
    EXPECT_EQ(oldSamples, QxTest::SnapshotTree(card + "/" + kept[".qx-old-SMPL-"]));
    EXPECT_EQ(newSamples, QxTest::SnapshotTree(card + "/" + kept[".qx-new-SMPL-"]));

    // The new one renamed in loads the converted pads.
    ASSERT_EQ(0, rename((card + "/" + kept[".qx-new-SMPL-"]).c_str(), samples.c_str()));
    ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true));
    EXPECT_FALSE(mController.IsPadValid(0));
    ASSERT_TRUE(mController.SelectCurrentBank(2));
    EXPECT_TRUE(mController.IsPadValid(0));
    ASSERT_EQ(0, rename(samples.c_str(), (card + "/" + kept[".qx-new-SMPL-"]).c_str()));

    // The card's own renamed back: the card as it was, which converts again.
    ASSERT_EQ(0, rename((card + "/" + kept[".qx-old-SMPL-"]).c_str(), samples.c_str()));
    ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true));
    EXPECT_EQ(oldSamples, QxTest::SnapshotTree(samples));
    EXPECT_TRUE(mController.IsPadValid(0));
    ASSERT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
    EXPECT_EQ(newSamples, QxTest::SnapshotTree(samples));
}

// Once the card is converted, the old sample folder goes before the old
// pattern folder. A sample folder that cannot take its discarded name stays
// whole under its backup name, and the pattern folder stays with it: the
// two, renamed back as the README says, give the card as it was.
TEST_F(ControllerQx310mkCardImageTest, OldSamplesThatCannotBeDiscardedKeepTheirPatternsBeside)
{
    MakeSmallSourceCard();
    MakeTargetCard(mTargetVolume);
    std::string const card = mTargetVolume + "/OSTREL/QX-310MK";
    CTree const oldSamples = QxTest::SnapshotTree(card + "/SMPL");
    CTree const oldPatterns = QxTest::SnapshotTree(card + "/PTN");
    KeepTarget();
    ASSERT_FALSE(GT::GetTemporaryDirectoryName().empty());
    FreshTarget();
    std::int64_t discard = 0;
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        ASSERT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
        std::vector<GT::FileFault::CRecord> const records = GT::FileFault::Records();
        for (std::size_t n = 0; n < records.size() && discard == 0; ++n) {
            if (records[n].mOperation == GT::FileFault::eOperationRename &&
                records[n].mFrom.compare(0, card.size() + 14, card + "/.qx-old-SMPL-") == 0)
                discard = static_cast<std::int64_t>(n + 1);
        }
    }
    ASSERT_GT(discard, 0);
    CTree const newSamples = QxTest::SnapshotTree(card + "/SMPL");

    // Both tries at the discarded name fail (each asks for a free name
    // first).
    FreshTarget();
    {
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, discard);
        GT::FileFault::AlsoFail(discard + 2);
        EXPECT_EQ(1, mController.ImportQx310CardImage(mSourceVolume));
    }
    EXPECT_EQ(newSamples, QxTest::SnapshotTree(card + "/SMPL"));
    std::map<std::string, std::string> kept = KeptByPrefix(card, {".qx-old-SMPL-", ".qx-old-PTN-"});
    ASSERT_EQ(2u, kept.size());
    EXPECT_EQ(oldSamples, QxTest::SnapshotTree(card + "/" + kept[".qx-old-SMPL-"]));
    EXPECT_EQ(oldPatterns, QxTest::SnapshotTree(card + "/" + kept[".qx-old-PTN-"]));

    for (std::string const folder : {"SMPL", "PTN"}) {
        std::string const prefix = ".qx-old-" + folder + "-";
        ASSERT_EQ(0, rename((card + "/" + folder).c_str(), (card + "/.qx-new-" + folder).c_str()));
        ASSERT_EQ(0, rename((card + "/" + kept[prefix]).c_str(), (card + "/" + folder).c_str()));
    }
    ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true));
    EXPECT_TRUE(mController.IsPadValid(0));
    EXPECT_EQ(oldSamples, QxTest::SnapshotTree(card + "/SMPL"));
    EXPECT_EQ(oldPatterns, QxTest::SnapshotTree(card + "/PTN"));
}

// Where the card only has room once its old contents are gone, a failure
// leaves the sample folder old, new, or an empty layout whose
// pad-information file names no sample; never records naming missing files.
TEST_F(ControllerQx310mkCardImageTest, AFailingFileOperationOnAFullCardNeverLeavesRecordsWithoutFiles)
{
    MakeSmallSourceCard();
    MakeTargetCard(mTargetVolume);
    QxTest::WriteBytes(mTargetVolume + "/OSTREL/QX-310MK/SMPL/B0000002.WAV", std::string(200000, 'x'));
    // Room for nothing but the pad-information file written beside the old.
    CFreeSpace const full(CardFreeSpace(mTargetVolume, BlockOf(mTargetVolume)));
    std::string const pristine = mWork.File("pristine");
    std::filesystem::copy(mTargetVolume, pristine, std::filesystem::copy_options::recursive);
    CTree const oldSamples = QxTest::SnapshotTree(mTargetVolume + "/OSTREL/QX-310MK/SMPL");
    CTree const oldPatterns = QxTest::SnapshotTree(mTargetVolume + "/OSTREL/QX-310MK/PTN");
    CRecord empty;
    empty.mFormat = 1;
    std::string emptyInformation;
    for (int i = 0; i < 120; ++i)
        emptyInformation += empty.Bytes();
    QxTest::WriteBytes(mWork.File("empty.bin"), emptyInformation);
    CTree const emptySamples = {{"PAD_INFO.BIN", QxTest::SnapshotTree(mWork.Path())["empty.bin"]}};

    // Each operation on the card, then each read and listing anywhere.
    for (bool const reads : {false, true}) {
        SCOPED_TRACE(reads ? "reads" : "card");
        CTree converted;
        std::vector<CFaultSweep::COutcome> const outcomes = CFaultSweep::Run(
            mTargetVolume, pristine, [this] { return mController.ImportQx310CardImage(mSourceVolume); },
            [this] { ASSERT_TRUE(mController.SelectCurrentVolume(mTargetVolume, 0, true)); }, converted, reads);
        CTree const newSamples = Below(converted, "OSTREL/QX-310MK/SMPL");
        CTree const newPatterns = Below(converted, "OSTREL/QX-310MK/PTN");
        EXPECT_GT(outcomes.size(), 10u);
        int emptied = 0;
        for (CFaultSweep::COutcome const& outcome : outcomes) {
            SCOPED_TRACE(testing::Message() << GT::FileFault::ToName(outcome.mFailed.mOperation) << " "
                                            << outcome.mFailed.mPath);
            emptied += outcome.mSamples == emptySamples;
            // Done with the new card; failed with the old one or the empty
            // layout, and the old patterns.
            if (outcome.mResult == 1) {
                EXPECT_EQ(newSamples, outcome.mSamples);
                EXPECT_EQ(newPatterns, outcome.mPatterns);
            } else {
                EXPECT_EQ(0, outcome.mResult);
                EXPECT_TRUE(outcome.mSamples == oldSamples || outcome.mSamples == emptySamples);
                EXPECT_EQ(oldPatterns, outcome.mPatterns);
            }
        }
        // Failures while the new files were copied in took the empty layout.
        EXPECT_TRUE(reads || emptied > 0);
    }
}

} // namespace
