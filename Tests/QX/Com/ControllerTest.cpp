#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "GT/Com/FileFault.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/CardTestSupport.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Com/Qx310CardSupport.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/AudioFixtureSupport.h"

namespace {

using QX::AController;
using QX::CControllerQx310mk;
using QX::CModel;
using namespace QxDomainTest;

// Opens the copy with retries to the tests.
class CTestController : public CControllerQx310mk {
public:
    using CControllerQx310mk::CControllerQx310mk;
    using AController::KludgeCopyFile;
};

class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() : mModel(QX::eTargetQx310mk), mController(&mModel, nullptr, nullptr)
    {
        QX::CDomain::InitializeTextCodeTable();
        mController.Initialize(mView);
    }

    // A card with a WAV sample on bank B pad 3 (its file a few bytes).
    void MakeCardWithSample()
    {
        CModel card(QX::eTargetQx310mk);
        QX::CSampleParameter& p = card.SampleParameter(1, 2);
        p.mEnd = 5000;
        p.mFileType = 2;
        ASSERT_TRUE(WriteCard(mVolume.Path(), card));
        ASSERT_TRUE(QxTest::WriteFile(SampleFolder(mVolume.Path()) + "/B0000003.WAV", QxTest::CBytes(100, 7)));
    }

    QxTest::CTempFolder mVolume;
    CModel mModel;
    CTestController mController;
    CRecordingView mView;
    CCapturedErrors mErrors;
};

TEST_F(ControllerTest, SelectingAVolumeWithoutACardEmptiesTheModel)
{
    MakeCardWithSample();
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    EXPECT_TRUE(mController.IsPadValid(2));
    mView.Take();

    QxTest::CTempFolder other;
    EXPECT_FALSE(mController.SelectCurrentVolume(other.Path(), 0, true));
    EXPECT_FALSE(mController.IsCurrentVolumeValid());
    EXPECT_EQ(-1, mController.GetCurrentBankId());
    EXPECT_TRUE(mController.GetCurrentVolumeName().empty());
    EXPECT_EQ(BankNotification(), mView.Take());
    EXPECT_EQ(std::vector<std::string>{"The selected drive is not for the QX-310MK."}, mErrors.Texts());
    for (int pad = 0; pad < 12; ++pad) {
        EXPECT_FALSE(mController.IsPadValid(pad));
    }

    EXPECT_FALSE(mController.SelectCurrentVolume(other.Path(), 0, false));
    EXPECT_EQ(1u, mErrors.Texts().size());
}

TEST_F(ControllerTest, StoredBankOutsideTheCardSelectsBankZero)
{
    MakeCardWithSample();
    struct Row {
        std::int32_t stored, selected;
    } const rows[] = {{5, 5}, {9, 9}, {10, 0}, {12, 0}, {-1, 0}};
    for (Row const& row : rows) {
        mModel.mCurrentVolumeName = mVolume.Path();
        mModel.mCurrentBankId = row.stored;
        ASSERT_TRUE(mController.SelectCurrentVolume()) << row.stored;
        EXPECT_EQ(row.selected, mController.GetCurrentBankId()) << row.stored;
        EXPECT_EQ(-1, mController.GetCurrentPadId());
        EXPECT_EQ(mVolume.Path(), mController.GetCurrentVolumeName());
    }
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(ControllerTest, BankAndPadNeedAVolumeAndAlwaysNotify)
{
    EXPECT_FALSE(mController.SelectCurrentBank(3));
    EXPECT_EQ(BankNotification(), mView.Take());
    EXPECT_FALSE(mController.SelectCurrentPad(4));
    EXPECT_EQ(PadNotification(), mView.Take());
    EXPECT_EQ(-1, mController.GetCurrentBankId());
    EXPECT_EQ(-1, mController.GetCurrentPadId());

    MakeCardWithSample();
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 0, true));
    EXPECT_TRUE(mController.SelectCurrentPad(4));
    EXPECT_TRUE(mController.SelectCurrentBank(1));
    EXPECT_EQ(1, mController.GetCurrentBankId());
    EXPECT_EQ(4, mController.GetCurrentPadId());
    EXPECT_TRUE(mController.IsPadValid(2));
    EXPECT_FALSE(mController.IsPadValid(4));
}

// Values outside the card are refused and the old selection kept, so no
// later query reads outside the model; pad -1 (none) stays allowed.
TEST_F(ControllerTest, BankAndPadOutsideTheCardAreRefused)
{
    MakeCardWithSample();
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    ASSERT_TRUE(mController.SelectCurrentPad(4));
    for (std::int32_t const bank : {-1, 10, 1000, INT32_MIN, INT32_MAX}) {
        mView.Take();
        EXPECT_FALSE(mController.SelectCurrentBank(bank)) << bank;
        EXPECT_EQ(BankNotification(), mView.Take()) << bank;
        EXPECT_EQ(1, mController.GetCurrentBankId()) << bank;
        EXPECT_TRUE(mController.IsPadValid(2)) << bank;
    }
    for (std::int32_t const pad : {12, -2, 1000, INT32_MIN, INT32_MAX}) {
        mView.Take();
        EXPECT_FALSE(mController.SelectCurrentPad(pad)) << pad;
        EXPECT_EQ(PadNotification(), mView.Take()) << pad;
        EXPECT_EQ(4, mController.GetCurrentPadId()) << pad;
    }
    EXPECT_TRUE(mController.SelectCurrentPad(-1));
    EXPECT_EQ(-1, mController.GetCurrentPadId());
    EXPECT_TRUE(mController.SelectCurrentBank(9));
    EXPECT_EQ(9, mController.GetCurrentBankId());
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(ControllerTest, CreateCurrentVolumeLaysOutAnEmptyCard)
{
    ASSERT_TRUE(mController.CreateCurrentVolume(mVolume.Path()));
    EXPECT_EQ(BankNotification(), mView.Take());
    EXPECT_EQ(0, mController.GetCurrentBankId());
    EXPECT_TRUE(GT::IsDirectoryValid(mVolume.Path() + "/OSTREL/QX-310MK/PTN"));
    QxTest::CBytes const written = QxTest::ReadFile(PadInfoFile(mVolume.Path()));
    ASSERT_TRUE(QX::CModelPersister().Save(CModel(QX::eTargetQx310mk), mVolume.File("expected")));
    EXPECT_EQ(QxTest::ReadFile(mVolume.File("expected")), written);

    // A file where the card folder must go: nothing changes, nothing notified.
    QxTest::CTempFolder blocked;
    ASSERT_TRUE(QxTest::WriteFile(blocked.File("OSTREL"), QxTest::CBytes(1, 0)));
    EXPECT_FALSE(mController.CreateCurrentVolume(blocked.Path()));
    EXPECT_EQ(mVolume.Path(), mController.GetCurrentVolumeName());
    EXPECT_TRUE(mView.Take().empty());
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(ControllerTest, DeleteRemovesTheSampleAndRewritesThePadInformation)
{
    MakeCardWithSample();
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    mView.Take();
    ASSERT_TRUE(mController.Delete(2));
    EXPECT_EQ(PadNotification(), mView.Take());
    EXPECT_FALSE(GT::IsFileValid(SampleFolder(mVolume.Path()) + "/B0000003.WAV"));
    EXPECT_FALSE(mController.IsPadValid(2));
    boost::shared_ptr<CModel> const onCard = QX::CModelPersister(QX::eTargetQx310mk).Load(mVolume.Path());
    ASSERT_TRUE(onCard);
    QX::CSampleParameter empty;
    empty.mFileType = 2;  // an empty pad's record names WAV
    EXPECT_EQ(empty, onCard->SampleParameter(1, 2));

    // An empty pad: the default record again, nothing removed.
    ASSERT_TRUE(QxTest::WriteFile(SampleFolder(mVolume.Path()) + "/B0000005", QxTest::CBytes(3, 1)));
    ASSERT_TRUE(mController.Delete(4));
    EXPECT_TRUE(GT::IsFileValid(SampleFolder(mVolume.Path()) + "/B0000005"));
    EXPECT_TRUE(mErrors.Texts().empty());
    EXPECT_TRUE(ListFolder(QX::GetTemporaryDirectoryName()).empty());
}

TEST_F(ControllerTest, DeleteThatCannotWriteThePadInformationChangesNothing)
{
    MakeCardWithSample();
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    CTree const before = SnapshotTree(mVolume.Path());
    int attempts = 0;
    mController.SetKludgeCopy(
        [&attempts](std::string const&, std::string const&, bool) {
            ++attempts;
            errno = EBUSY;
            return false;
        },
        3, 1);
    mView.Take();
    EXPECT_FALSE(mController.Delete(2));
    EXPECT_EQ(3, attempts);
    EXPECT_EQ(std::vector<std::string>{"The deletion failed."}, mErrors.Texts());
    EXPECT_EQ(PadNotification(), mView.Take());
    EXPECT_TRUE(mController.IsPadValid(2));
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
}

// Whichever file operation of a deletion fails, the answer, the model and
// the card agree: failed ("The deletion failed.") with the card and the
// pad as they were, or done with the pad empty on the card and in the model
// and its sample gone. Once the card holds the new pad-information file
// the deletion is done, whatever a later folder sync answers.
TEST_F(ControllerTest, AFailingFileOperationLeavesTheDeletionDoneOrUndone)
{
    MakeCardWithSample();
    QxTest::CTempFolder saved;
    std::string const pristine = saved.File("card");
    std::filesystem::copy(mVolume.Path(), pristine, std::filesystem::copy_options::recursive);
    auto restore = [&]() {
        RestoreFolder(mVolume.Path(), pristine);
        ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    };
    CTree const before = SnapshotTree(mVolume.Path());
    std::vector<GT::FileFault::CRecord> records;
    restore();
    // Every run starts with the private temporary folder made, as the
    // counting run would otherwise make it and the failing runs not.
    ASSERT_FALSE(QX::GetTemporaryDirectoryName().empty());
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        ASSERT_TRUE(mController.Delete(2));
        records = GT::FileFault::Records();
    }
    CTree const after = SnapshotTree(mVolume.Path());
    ASSERT_NE(before, after);
    for (std::size_t n = 0; n < records.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "operation " << n + 1 << " "
                                        << GT::FileFault::ToName(records[n].mOperation) << " " << records[n].mPath);
        restore();
        mController.SetKludgeCopy(AController::FCopyFile(), 1, 0);
        CCapturedErrors const errors;
        bool deleted = false;
        {
            GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(n + 1));
            deleted = mController.Delete(2);
            EXPECT_TRUE(GT::FileFault::HasInjected());
        }
        if (deleted) {
            EXPECT_TRUE(errors.Texts().empty());
            EXPECT_FALSE(mController.IsPadValid(2));
        } else {
            EXPECT_EQ(std::vector<std::string>{"The deletion failed."}, errors.Texts());
            EXPECT_TRUE(mController.IsPadValid(2));
            EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
        }
        // Selecting the card again shows what the answer said, and leaves
        // nothing of the deletion behind.
        ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
        EXPECT_EQ(deleted ? after : before, SnapshotTree(mVolume.Path()));
        EXPECT_EQ(!deleted, mController.IsPadValid(2));
    }
}

// Without the private temporary folder (its place taken by a file), an
// operation that needs it fails with its own text, and nothing is written in
// the program's folder or anywhere else in its place.
TEST_F(ControllerTest, WithoutAPrivateTemporaryFolderOperationsFailWithTheirOwnText)
{
    MakeCardWithSample();
    QxTest::CTempFolder elsewhere;
    std::string const tone = elsewhere.File("tone.wav");
    ASSERT_TRUE(QxTest::Sox({"-n", "-r", "44100", "-c", "1", "-t", "wavpcm", "-b", "16", tone, "synth", "0.2", "sine",
                             "440"}));
    ASSERT_TRUE(QxTest::WriteFile(elsewhere.File("file"), QxTest::CBytes(1, 0)));
    QxTest::CQx310Pad pad;
    pad.mRecord.mEnd = 500;
    pad.mChannels = {QxTest::TestTone(500, 0.01, 9000, 1)};
    ASSERT_TRUE(QxTest::WriteQx310Card(elsewhere.File("qx310"), {pad}));
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    CTree const card = SnapshotTree(mVolume.Path());
    CTree const around = SnapshotTree(elsewhere.Path());
    std::vector<std::string> const program = ListFolder(GT::GetModuleDirectoryNameX());
    GTTest::CScopedEnvironment const cache("XDG_CACHE_HOME", elsewhere.File("file").c_str());
    ASSERT_EQ("", QX::GetTemporaryDirectoryName());

    EXPECT_FALSE(mController.Delete(2));
    EXPECT_TRUE(mController.IsPadValid(2));
    ASSERT_TRUE(mController.SelectCurrentPad(0));
    EXPECT_EQ(0, mController.Import(tone));
    EXPECT_EQ(0, mController.ImportQx310CardImage(elsewhere.File("qx310")));
    EXPECT_EQ((std::vector<std::string>{"The deletion failed.", "The import failed.",
                                        QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardConversionFailed)}),
              mErrors.Texts());
    EXPECT_FALSE(mController.IsPadValid(0));
    EXPECT_EQ(card, SnapshotTree(mVolume.Path()));
    EXPECT_EQ(around, SnapshotTree(elsewhere.Path()));
    EXPECT_EQ(program, ListFolder(GT::GetModuleDirectoryNameX()));
}

TEST_F(ControllerTest, KludgeCopyTriesUntilTheAttemptsAreSpent)
{
    ASSERT_TRUE(QxTest::WriteFile(mVolume.File("source"), QxTest::CBytes(10, 3)));
    int calls = 0;
    mController.SetKludgeCopy(
        [&calls](std::string const& from, std::string const& to, bool open) {
            errno = EAGAIN;
            return ++calls == 4 && GT::CopyFileX(from, to, open);
        },
        102, 1);
    EXPECT_TRUE(mController.KludgeCopyFile(mVolume.File("source"), mVolume.File("copy")));
    EXPECT_EQ(4, calls);
    EXPECT_EQ(QxTest::CBytes(10, 3), QxTest::ReadFile(mVolume.File("copy")));
    mController.SetKludgeCopy(AController::FCopyFile(), 2, 1);
    EXPECT_FALSE(mController.KludgeCopyFile(mVolume.File("missing"), mVolume.File("copy")));
}

// Only a failure that may pass when tried again is tried again: a card
// that is busy or an interrupted call. A read-only card (its lock switch
// on), a refused permission or an I/O error fails at the first attempt.
TEST_F(ControllerTest, KludgeCopyRetriesOnlyWhatMayPassOnARetry)
{
    struct Row {
        int mError;
        int mCalls;
    } const rows[] = {{EBUSY, 5}, {EINTR, 5}, {EAGAIN, 5}, {EROFS, 1}, {EACCES, 1}, {EPERM, 1}, {EIO, 1}, {ENOSPC, 1}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.mError);
        int calls = 0;
        mController.SetKludgeCopy(
            [&calls, &row](std::string const&, std::string const&, bool) {
                ++calls;
                errno = row.mError;
                return false;
            },
            5, 1);
        EXPECT_FALSE(mController.KludgeCopyFile(mVolume.File("a"), mVolume.File("b")));
        EXPECT_EQ(row.mCalls, calls);
    }

    // Through the real copy: the deletion on a read-only card fails at once
    // with the card as it was, where one retry would have gone through.
    MakeCardWithSample();
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    CTree const before = SnapshotTree(mVolume.Path());
    mController.SetKludgeCopy(AController::FCopyFile(), 102, 0);
    std::vector<GT::FileFault::CRecord> records;
    {
        QxTest::CTempFolder trial;
        CModel model(QX::eTargetQx310mk);
        CTestController controller(&model, nullptr, nullptr);
        ASSERT_TRUE(std::filesystem::remove(trial.Path()));
        std::filesystem::copy(mVolume.Path(), trial.Path(), std::filesystem::copy_options::recursive);
        ASSERT_TRUE(controller.SelectCurrentVolume(trial.Path(), 1, true));
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        ASSERT_TRUE(controller.Delete(2));
        records = GT::FileFault::Records();
    }
    std::size_t n = 0;
    while (n < records.size() && !(records[n].mOperation == GT::FileFault::eOperationCreate &&
                                   records[n].mPath.find("/SMPL/") != std::string::npos)) {
        ++n;
    }
    ASSERT_LT(n, records.size());
    {
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(n + 1), EROFS);
        EXPECT_FALSE(mController.Delete(2));
    }
    EXPECT_EQ(std::vector<std::string>{"The deletion failed."}, mErrors.Texts());
    EXPECT_TRUE(mController.IsPadValid(2));
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
}

// The retry is decided on the copy's own error, not on what its clean-up
// met: a source that fails to read (I/O error) is not tried again even when
// the removal of the partial copy then fails with a busy error.
TEST_F(ControllerTest, KludgeCopyDecidesOnTheCopysErrorNotOnItsCleanUp)
{
    // Reading the process's memory at offset 0 fails with an I/O error.
    std::string const unreadable = "/proc/self/mem";
    int calls = 0;
    auto const counted = [&calls](std::string const& from, std::string const& to, bool open) {
        ++calls;
        return GT::CopyFileX(from, to, open);
    };
    std::vector<GT::FileFault::CRecord> records;
    mController.SetKludgeCopy(counted, 1, 0);
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        EXPECT_FALSE(mController.KludgeCopyFile(unreadable, mVolume.File("copy")));
        records = GT::FileFault::Records();
    }
    std::size_t n = 0;
    while (n < records.size() && records[n].mOperation != GT::FileFault::eOperationRemove) {
        ++n;
    }
    ASSERT_LT(n, records.size());
    calls = 0;
    mController.SetKludgeCopy(counted, 5, 0);
    {
        GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(n + 1), EBUSY);
        EXPECT_FALSE(mController.KludgeCopyFile(unreadable, mVolume.File("copy")));
        EXPECT_TRUE(GT::FileFault::HasInjected());
    }
    EXPECT_EQ(1, calls);
}

TEST_F(ControllerTest, PeekWaveReadsHeadersOnly)
{
    std::string const wav = mVolume.File("a.wav");
    std::string const aiff = mVolume.File("a.aif");
    ASSERT_TRUE(QxTest::Sox({"-n", "-r", "48000", "-c", "2", "-t", "wavpcm", "-b", "24", wav, "synth", "0.25", "sine",
                             "440"}));
    ASSERT_TRUE(QxTest::Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", aiff, "synth", "0.5", "sine", "440"}));
    AController::CPeekResult const w = AController::PeekWave(wav);
    ASSERT_TRUE(w.first);
    EXPECT_EQ(SL::CWaveFileFormat::RiffWave, w.second);
    EXPECT_EQ(2u, w.first->Channels().size());
    EXPECT_EQ(48000.0, w.first->GetSampleRate());
    EXPECT_EQ(12000, w.first->GetLocation().GetLength());
    EXPECT_EQ(SL::CBitDepth::eInteger24, w.first->GetRecordBitDepth().GetValue());
    AController::CPeekResult const a = AController::PeekWave(aiff);
    ASSERT_TRUE(a.first);
    EXPECT_EQ(SL::CWaveFileFormat::FormAiff, a.second);
    EXPECT_EQ(11025, a.first->GetLocation().GetLength());

    QxTest::CBytes cut = QxTest::ReadFile(wav);
    cut.resize(30);
    ASSERT_TRUE(QxTest::WriteFile(mVolume.File("cut.wav"), cut));
    ASSERT_TRUE(QxTest::WriteFile(mVolume.File("text.wav"), QxTest::ToBytes("not a wave file at all")));
    ASSERT_EQ(0, mkfifo(mVolume.File("pipe.wav").c_str(), 0600));
    for (std::string const& path : {mVolume.File("cut.wav"), mVolume.File("text.wav"), mVolume.File("missing"),
                                    mVolume.File("pipe.wav"), mVolume.Path()}) {
        AController::CPeekResult const none = AController::PeekWave(path);
        EXPECT_FALSE(none.first) << path;
        EXPECT_EQ(0, none.second.GetValue()) << path;
    }
}

// A mono WAV of 4410 frames with the format tag and sample width given.
QxTest::CBytes HandMadeWav(unsigned tag, unsigned bits)
{
    std::uint32_t const data = 4410u * (bits / 8u);
    QxTest::CByteBuilder wav;
    wav.Tag("RIFF").U32LE(4 + 24 + 8 + data).Tag("WAVE");
    wav.Tag("fmt ").U32LE(16).U16LE(tag).U16LE(1).U32LE(44100).U32LE(44100u * (bits / 8u)).U16LE(bits / 8u).U16LE(bits);
    wav.Tag("data").U32LE(data).Fill(data, 0);
    return wav.Get();
}

// The peek refuses what the readers refuse (a WAV format tag other than 1 or
// 3, a sample width that names no sample format, AIFF-C), so the import
// chooser shows such a file as it shows a text file and the import refuses it
// with its own text before any work.
TEST_F(ControllerTest, PeekWaveRefusesWhatTheReadersRefuse)
{
    struct Row {
        char const* name;
        std::vector<std::string> sox;  // empty: the hand-made WAV below
        unsigned tag, bits;
        bool peeks;
    } const rows[] = {
        {"pcm8.wav", {}, 1, 8, true},
        {"pcm16.wav", {}, 1, 16, true},
        {"pcm24.wav", {}, 1, 24, true},
        {"pcm32.wav", {}, 1, 32, true},
        {"float32.wav", {}, 3, 32, true},
        {"float64.wav", {}, 3, 64, true},
        {"pcm12.wav", {}, 1, 12, false},
        {"float16.wav", {}, 3, 16, false},
        {"adpcm.wav", {}, 2, 16, false},
        {"extensible24.wav", {"-b", "24"}, 0, 0, false},
        {"extensible16x3.wav", {"-b", "16", "-c", "3"}, 0, 0, false},
        {"float32pcm.wav", {"-t", "wavpcm", "-e", "floating-point", "-b", "32"}, 0, 0, true},
        {"aiff24.aif", {"-b", "24"}, 0, 0, true},
        {"aifc16.aifc", {"-t", "aifc", "-b", "16"}, 0, 0, false},
    };
    for (Row const& row : rows) {
        std::string const path = mVolume.File(row.name);
        if (row.sox.empty()) {
            ASSERT_TRUE(QxTest::WriteFile(path, HandMadeWav(row.tag, row.bits))) << row.name;
        } else {
            std::vector<std::string> args = {"-n", "-r", "44100"};
            args.insert(args.end(), row.sox.begin(), row.sox.end());
            args.insert(args.end(), {path, "synth", "0.1", "sine", "440"});
            ASSERT_TRUE(QxTest::Sox(args)) << row.name;
        }
        AController::CPeekResult const peeked = AController::PeekWave(path);
        EXPECT_EQ(row.peeks, static_cast<bool>(peeked.first)) << row.name;
        if (!row.peeks) {
            EXPECT_EQ(0, peeked.second.GetValue()) << row.name;
        }
    }

    MakeCardWithSample();
    ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 1, true));
    ASSERT_TRUE(mController.SelectCurrentPad(0));
    CTree const before = SnapshotTree(mVolume.Path());
    mView.Take();
    EXPECT_EQ(0, mController.Import(mVolume.File("extensible24.wav")));
    EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeUnsupportedQx310mkWave)},
              mErrors.Texts());
    EXPECT_TRUE(mView.Take().empty());
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
}

TEST_F(ControllerTest, CreateBuildsTheControllerOfTheTarget)
{
    CModel mk(QX::eTargetQx310mk);
    EXPECT_TRUE(boost::dynamic_pointer_cast<CControllerQx310mk>(AController::Create(&mk, nullptr, nullptr)));
    CModel unknown(static_cast<QX::ETarget>(7));
    EXPECT_FALSE(AController::Create(&unknown, nullptr, nullptr));
}

} // namespace
