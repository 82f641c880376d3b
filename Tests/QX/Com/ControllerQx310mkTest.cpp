// The QX-310MK import end to end on a card that is a plain folder: files made
// by sox, checked byte for byte against headers built from the layout tables
// and against sox's own decoding or resampling; cancels, refusals and
// failures leave the card tree exactly as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>
#include <regex>

#include <filesystem>
#include <functional>

#include <boost/make_shared.hpp>

#include "GT/Com/FileFault.h"
#include "GT/Linux/FileSystem.h"
#include "QX/Com/CardTestSupport.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/ModelPersister.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "UL/Com/ProgressBar.h"

namespace {

using QX::CControllerQx310mk;
using QX::CModel;
using QxTest::CBytes;
using namespace QxDomainTest;

// The import's progress window is the user-interface library's, driven by
// the scripted windows of the test.
class CImportController : public CControllerQx310mk {
public:
    using CControllerQx310mk::CControllerQx310mk;

protected:
    boost::shared_ptr<GT::IProgress> CreateProgressUi() override
    {
        return boost::shared_ptr<GT::IProgress>(new UL::CProgressBar());
    }
};

// Interleaved 16-bit samples of raw bytes in the given order.
std::vector<std::int16_t> ToSamples(CBytes const& bytes, std::size_t offset, bool bigEndian)
{
    std::vector<std::int16_t> samples;
    for (std::size_t i = offset; i + 1 < bytes.size(); i += 2) {
        unsigned const a = bytes[i];
        unsigned const b = bytes[i + 1];
        samples.push_back(static_cast<std::int16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return samples;
}

// The worst difference, away from the ends, in dB below the signal's peak.
double WorstDifferenceBelowPeak(std::vector<std::int16_t> const& actual, std::vector<std::int16_t> const& expected,
                                std::size_t trim)
{
    std::size_t const count = std::min(actual.size(), expected.size());
    double worst = 0.0;
    double peak = 0.0;
    for (std::size_t i = trim; i + trim < count; ++i) {
        worst = std::max(worst, std::fabs(double(actual[i]) - double(expected[i])));
        peak = std::max(peak, std::fabs(double(expected[i])));
    }
    return 20.0 * std::log10((worst + 1e-9) / peak);
}

class ImportTest : public ::testing::Test {
protected:
    ImportTest() : mModel(QX::eTargetQx310mk), mController(&mModel, nullptr, nullptr) {}

    void SetUp() override
    {
        QX::CDomain::InitializeTextCodeTable();
        ASSERT_TRUE(WriteCard(mVolume.Path(), CModel(QX::eTargetQx310mk)));
        mController.Initialize(mView);
        ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 0, true));
        ASSERT_TRUE(mController.SelectCurrentPad(0));
        mView.Take();
    }

    void TearDown() override
    {
        // Every import leaves the temporary folder as it found it.
        EXPECT_EQ(std::vector<std::string>(), ListFolder(QX::GetTemporaryDirectoryName()));
    }

    // A tone file made by sox: output options, then its rate, length and
    // channel count (one tone per channel).
    std::string Tone(std::string const& name, std::vector<std::string> const& output, std::string const& rate,
                     std::string const& length, int channels)
    {
        std::string const path = mFiles.File(name);
        std::vector<std::string> args = {"-R", "-D", "-r", rate, "-n"};
        args.insert(args.end(), output.begin(), output.end());
        args.insert(args.end(), {"-c", std::to_string(channels), path, "synth", length});
        for (int c = 0; c < channels; ++c) {
            args.insert(args.end(), {"sine", std::to_string(440 + 330 * c)});
        }
        args.insert(args.end(), {"vol", "0.5"});
        EXPECT_TRUE(QxTest::Sox(args)) << name;
        return path;
    }

    std::int32_t ImportOnto(std::int32_t bank, std::int32_t pad, std::string const& path)
    {
        EXPECT_TRUE(mController.SelectCurrentBank(bank));
        EXPECT_TRUE(mController.SelectCurrentPad(pad));
        mView.Take();
        return mController.Import(path);
    }

    std::string Smpl(std::string const& name) const { return SampleFolder(mVolume.Path()) + "/" + name; }

    std::vector<std::string> SmplNames() const { return ListFolder(SampleFolder(mVolume.Path())); }

    // sox's 16-bit decoding of a file, optionally resampled to 44.1 kHz.
    std::vector<std::int16_t> SoxDecode(std::string const& path, bool resample)
    {
        std::string const raw = mFiles.File("decoded.raw");
        std::vector<std::string> args = {"-D", path, "-t", "raw", "-e", "signed", "-b", "16", "-L", raw};
        if (resample) {
            args.insert(args.end(), {"rate", "-v", "44100"});
        }
        EXPECT_TRUE(QxTest::Sox(args));
        return ToSamples(QxTest::ReadFile(raw), 0, false);
    }

    QxTest::CTempFolder mVolume;
    QxTest::CTempFolder mFiles;
    CModel mModel;
    CImportController mController;
    CRecordingView mView;
    CCapturedErrors mErrors;
};

TEST_F(ImportTest, MonoAiffAtTheTargetFormIsConformedSampleForSample)
{
    CScriptedProgress progress;
    std::string const source = Tone("mono.aif", {"-b", "16"}, "44100", "22050s", 1);
    ASSERT_EQ(1, ImportOnto(0, 0, source));
    EXPECT_TRUE(mErrors.Texts().empty());
    EXPECT_EQ(BankNotification(), mView.Take());
    EXPECT_EQ(std::vector<std::string>({"A0000001.AIF", "PAD_INFO.BIN"}), SmplNames());

    CBytes const card = QxTest::ReadFile(Smpl("A0000001.AIF"));
    ASSERT_EQ(512u + 44100u, card.size());
    EXPECT_EQ(ConformedAiffHeader(1, 22050, 0), CBytes(card.begin(), card.begin() + 512));
    EXPECT_EQ(SoxDecode(source, false), ToSamples(card, 512, true));

    // The pad-information record, byte for byte.
    QxTest::CByteBuilder record;
    record.U32BE(512).U32BE(512 + 44100).U32BE(512).U32BE(512 + 44100).U8(0x7F).U8(0).U8(0).U8(1).U8(0).U8(0).U8(1)
        .U8(0).U32BE(1200).U32BE(1200);
    CBytes const info = QxTest::ReadFile(PadInfoFile(mVolume.Path()));
    ASSERT_EQ(3840u, info.size());
    EXPECT_EQ(record.Get(), CBytes(info.begin(), info.begin() + 32));

    QX::CSampleParameter const& p = mModel.SampleParameter(0, 0);
    EXPECT_EQ(0, p.mStart);
    EXPECT_EQ(22050, p.mEnd);
    EXPECT_EQ(0, p.mLoopStart);
    EXPECT_EQ(22050, p.mLoopEnd);
    EXPECT_EQ(1u, p.mFileType);
    EXPECT_FALSE(p.mStereo);
    EXPECT_EQ(1u, p.mSwitch);
    EXPECT_EQ(127, p.mLevel);
    EXPECT_EQ(1200, p.mTempo1);
    EXPECT_EQ(1200, p.mTempo2);
    EXPECT_TRUE(mController.IsPadValid(0));

    // The window opens with its title and no text; the conversion closes it
    // at its end and the copy shows it again.
    EXPECT_EQ(std::vector<std::string>({"Importing...", "", "Bank A / Pad 1", "Importing...", "Bank A / Pad 1",
                                        "Copying... 1/1", "Finalizing..."}),
              progress.Shown());

    // Reload round trip: what the import wrote loads and saves byte for byte.
    boost::shared_ptr<CModel> const loaded = QX::CModelPersister(QX::eTargetQx310mk).Load(mVolume.Path());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(p, loaded->SampleParameter(0, 0));
    ASSERT_TRUE(QX::CModelPersister().Save(*loaded, mFiles.File("saved.bin")));
    EXPECT_EQ(info, QxTest::ReadFile(mFiles.File("saved.bin")));
}

TEST_F(ImportTest, StereoTwentyFourBitWavIsResampledAsSoxWould)
{
    CScriptedProgress progress;
    std::string const source = Tone("stereo.wav", {"-t", "wavpcm", "-b", "24"}, "48000", "1", 2);
    ASSERT_EQ(1, ImportOnto(9, 11, source));
    EXPECT_TRUE(mErrors.Texts().empty());
    EXPECT_NE(progress.Shown().end(), std::find(progress.Shown().begin(), progress.Shown().end(), "Bank J / Pad 12"));

    // The pad spans the frames the converter wrote: one second, give or take
    // the resampler's last frame.
    QX::CSampleParameter const& p = mModel.SampleParameter(9, 11);
    EXPECT_NEAR(44100, p.mEnd, 1);
    EXPECT_EQ(p.mEnd, p.mLoopEnd);
    EXPECT_TRUE(p.mStereo);
    EXPECT_EQ(2u, p.mFileType);
    std::uint32_t const bytes = static_cast<std::uint32_t>(p.mEnd) * 4;
    CBytes const card = QxTest::ReadFile(Smpl("J0000012.WAV"));
    ASSERT_EQ(512u + bytes, card.size());
    EXPECT_EQ(ConformedWavHeader(2, bytes, 119), CBytes(card.begin(), card.begin() + 512));
    EXPECT_LT(WorstDifferenceBelowPeak(ToSamples(card, 512, false), SoxDecode(source, true), 4096), -60.0);

    CBytes const info = QxTest::ReadFile(PadInfoFile(mVolume.Path()));
    std::size_t const at = 119 * 32;
    std::uint32_t const end = 512 + bytes;
    EXPECT_EQ(CBytes({0, static_cast<unsigned char>(end >> 16), static_cast<unsigned char>(end >> 8),
                      static_cast<unsigned char>(end)}),
              CBytes(info.begin() + at + 4, info.begin() + at + 8));
    EXPECT_EQ(1, info[at + 21]);  // WAV
    EXPECT_EQ(2, info[at + 22]);  // two channels
}

TEST_F(ImportTest, FloatAndEightBitFilesAreConverted)
{
    CScriptedProgress progress;
    std::string const floating = Tone("float.wav", {"-e", "floating-point", "-b", "32"}, "44100", "0.3", 1);
    ASSERT_EQ(1, ImportOnto(0, 1, floating));
    CBytes const card = QxTest::ReadFile(Smpl("A0000002.WAV"));
    EXPECT_LT(WorstDifferenceBelowPeak(ToSamples(card, 512, false), SoxDecode(floating, false), 0), -60.0);

    // 8 bits at 22.05 kHz on both sides of the 0.069 s threshold.
    std::string const shorter = Tone("short.wav", {"-t", "wavpcm", "-b", "8"}, "22050", "1521s", 1);
    std::string const longer = Tone("long.wav", {"-t", "wavpcm", "-b", "8"}, "22050", "1522s", 1);
    CTree const before = SnapshotTree(mVolume.Path());
    EXPECT_EQ(0, ImportOnto(0, 2, shorter));
    EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(12)}, mErrors.Texts());
    EXPECT_TRUE(mView.Take().empty());
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
    ASSERT_EQ(1, ImportOnto(0, 2, longer));
    std::int32_t const frames = mModel.SampleParameter(0, 2).mEnd;
    EXPECT_NEAR(3044, frames, 1);
    std::int64_t size = 0;
    ASSERT_TRUE(GT::GetFileSize(Smpl("A0000003.WAV"), size));
    EXPECT_EQ(512 + frames * 2, size);
    EXPECT_EQ(1u, mErrors.Texts().size());
}

TEST_F(ImportTest, RefusedFilesChangeNothing)
{
    CScriptedProgress progress;
    std::string const three = Tone("three.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.5", 3);
    ASSERT_TRUE(QxTest::WriteFile(mFiles.File("text.wav"), QxTest::ToBytes("RIFF? no, just a text file\n")));
    CTree const before = SnapshotTree(mVolume.Path());
    // One hertz: 50000 frames would become more than 2^31 bytes at 44.1 kHz.
    QxTest::CByteBuilder slow;
    slow.Tag("RIFF").U32LE(36 + 100000).Tag("WAVE").Tag("fmt ").U32LE(16).U16LE(1).U16LE(1).U32LE(1).U32LE(2)
        .U16LE(2).U16LE(16).Tag("data").U32LE(100000).Fill(100000, 0);
    ASSERT_TRUE(QxTest::WriteFile(mFiles.File("slow.wav"), slow.Get()));
    for (std::string const& path :
         {three, mFiles.File("text.wav"), mFiles.File("missing.wav"), mFiles.File("slow.wav")}) {
        EXPECT_EQ(0, ImportOnto(0, 0, path)) << path;
        EXPECT_TRUE(mView.Take().empty()) << path;
    }
    EXPECT_EQ(4u, mErrors.Texts().size());
    for (std::string const& text : mErrors.Texts()) {
        EXPECT_EQ(QX::CDomain::sTextCodeTable.ToText(12), text);
    }
    EXPECT_TRUE(progress.Shown().empty());
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));

    // No pad selected: nothing to import onto.
    mModel.mCurrentPadId = -1;
    EXPECT_EQ(0, mController.Import(three));
    EXPECT_EQ(QX::CDomain::sTextCodeTable.ToText(14), mErrors.Texts().back());

    // An extensible WAV, which no reader reads, is refused by the header
    // check before any work: the unsupported-file text, no view changed.
    std::string const extensible = Tone("extensible.wav", {"-b", "24"}, "44100", "0.2", 2);
    CBytes const header = QxTest::ReadFile(extensible);
    ASSERT_GT(header.size(), 22u);
    ASSERT_EQ(0xFE, header[20]);
    ASSERT_EQ(0xFF, header[21]);
    EXPECT_EQ(0, ImportOnto(0, 0, extensible));
    EXPECT_EQ(QX::CDomain::sTextCodeTable.ToText(12), mErrors.Texts().back());
    EXPECT_TRUE(mView.Take().empty());
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
}

TEST_F(ImportTest, AWavOntoAnAiffPadLeavesOnlyTheWav)
{
    CScriptedProgress progress;
    ASSERT_EQ(1, ImportOnto(0, 0, Tone("a.aif", {}, "44100", "0.2", 2)));
    ASSERT_EQ(1, ImportOnto(0, 0, Tone("b.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.3", 1)));
    EXPECT_EQ(std::vector<std::string>({"A0000001.WAV", "PAD_INFO.BIN"}), SmplNames());
    EXPECT_EQ(2u, mModel.SampleParameter(0, 0).mFileType);
    EXPECT_FALSE(mModel.SampleParameter(0, 0).mStereo);
    EXPECT_EQ(13230, mModel.SampleParameter(0, 0).mEnd);
    EXPECT_TRUE(mErrors.Texts().empty());

    // Delete empties the pad again: only the pad-information file is left.
    ASSERT_TRUE(mController.Delete(0));
    EXPECT_EQ(std::vector<std::string>({"PAD_INFO.BIN"}), SmplNames());
    EXPECT_FALSE(mController.IsPadValid(0));
}

TEST_F(ImportTest, CancelDuringConversionOrCopyLeavesTheCardAlone)
{
    std::string const source = Tone("long.wav", {"-t", "wavpcm", "-b", "16"}, "48000", "4", 2);
    CTree const before = SnapshotTree(mVolume.Path());
    {
        CScriptedProgress progress;
        // Opening shows one value, the converter's start another, its first
        // block the next: the cancel comes while blocks remain.
        progress.CancelAfterValues(4);
        EXPECT_EQ(2, ImportOnto(0, 0, source));
        EXPECT_EQ(progress.Shown().end(),
                  std::find(progress.Shown().begin(), progress.Shown().end(), "Copying... 1/1"));
    }
    EXPECT_EQ(BankNotification(), mView.Take());
    {
        CScriptedProgress progress("Copying...");
        EXPECT_EQ(2, ImportOnto(0, 0, source));
    }
    EXPECT_EQ(BankNotification(), mView.Take());
    EXPECT_TRUE(mErrors.Texts().empty());
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
    EXPECT_FALSE(mController.IsPadValid(0));
}

TEST_F(ImportTest, FailuresOnTheCardLeaveItAsItWas)
{
    CScriptedProgress progress;
    std::string const first = Tone("first.aif", {}, "44100", "0.3", 1);
    std::string const second = Tone("second.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.4", 2);
    ASSERT_EQ(1, ImportOnto(0, 0, first));
    QX::CSampleParameter const held = mModel.SampleParameter(0, 0);

    // A folder in the way of the card's temporary sample name.
    std::string const blocker = Smpl(QX::AController::sTemporarySampleFileName);
    ASSERT_TRUE(GT::MakeDirectory(blocker, false));
    CTree const blocked = SnapshotTree(mVolume.Path());
    EXPECT_EQ(0, ImportOnto(0, 0, second));
    EXPECT_EQ(std::vector<std::string>{"The import failed."}, mErrors.Texts());
    EXPECT_EQ(blocked, SnapshotTree(mVolume.Path()));
    ASSERT_TRUE(GT::RemoveDirectoryX(blocker));

    // The pad-information file cannot be replaced on any attempt: the new
    // sample goes again and the old one is back under its name.
    CTree const before = SnapshotTree(mVolume.Path());
    int attempts = 0;
    mController.SetKludgeCopy(
        [&attempts](std::string const&, std::string const&, bool) {
            ++attempts;
            return false;
        },
        1, 0);
    EXPECT_EQ(0, ImportOnto(0, 0, second));
    EXPECT_EQ(1, attempts);
    EXPECT_EQ(2u, mErrors.Texts().size());
    EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
    EXPECT_EQ(held, mModel.SampleParameter(0, 0));

    // The same copy through a file system that works: the import goes through.
    mController.SetKludgeCopy(QX::AController::FCopyFile(), 1, 0);
    EXPECT_EQ(1, ImportOnto(0, 0, second));
    EXPECT_EQ(std::vector<std::string>({"A0000001.WAV", "PAD_INFO.BIN"}), SmplNames());
}

// The chooser's figure stays the file's computed size; the check counts what
// the import really writes beside the card's old files (the new sample and
// the new pad-information file, each in whole blocks of the card's volume).
TEST_F(ImportTest, FreeSpaceDecidesAtWhatTheImportWritesInWholeBlocks)
{
    CScriptedProgress progress;
    std::string const source = Tone("space.aif", {}, "44100", "0.2", 2);
    QX::AController::CPeekResult const peek = QX::AController::PeekWave(source);
    ASSERT_TRUE(peek.first);
    std::int64_t const needed = mController.ComputeImportedWaveByteSize(*peek.first, peek.second);
    EXPECT_EQ(512 + 8820 * 4, needed);
    EXPECT_EQ(8820 * 4, mController.ComputeImportedWaveByteSize(*peek.first, SL::CWaveFileFormat()));

    std::int64_t block = 0;
    ASSERT_TRUE(GT::GetDriveBlockSize(mVolume.Path(), block));
    auto const blocks = [block](std::int64_t bytes) { return (bytes + block - 1) / block * block; };
    std::int64_t const staged = blocks(needed) + blocks(3840);
    struct Row {
        bool known;
        std::int64_t free;
        std::int32_t status;
    } const rows[] = {{true, needed, 0}, {true, staged - 1, 0}, {true, staged, 1}, {false, 0, 1}};
    for (Row const& row : rows) {
        QX::FVolumeFreeSpaceSource const previous =
            QX::SetVolumeFreeSpaceSource([row](std::string const&, std::uint64_t& bytes) {
                bytes = static_cast<std::uint64_t>(row.free);
                return row.known;
            });
        EXPECT_EQ(row.status, ImportOnto(0, 0, source)) << row.free;
        QX::SetVolumeFreeSpaceSource(previous);
    }
    std::string const full = "Insufficient space on the save-destination memory card.";
    EXPECT_EQ(std::vector<std::string>({full, full}), mErrors.Texts());
}

// On a real size-limited volume: with exactly the room the import writes it
// goes through; one block less is refused with the space message and the
// card is left as it was.
TEST_F(ImportTest, AVolumeWithExactlyTheRoomTakesTheImport)
{
    CSmallVolume small(mFiles.Path(), 1024 * 1024);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "no memory file system can be mounted here (needs root)";
    }
    std::string const card = small.Path() + "/card";
    ASSERT_TRUE(WriteCard(card, CModel(QX::eTargetQx310mk)));
    CModel model(QX::eTargetQx310mk);
    CImportController controller(&model, nullptr, nullptr);
    controller.SetKludgeCopy(QX::AController::FCopyFile(), 1, 0);
    ASSERT_TRUE(controller.SelectCurrentVolume(card, 0, true));
    CScriptedProgress progress;
    // 8820 stereo frames: 35792 bytes on the card, and the pad-information
    // file beside the old one.
    std::string const source = Tone("room.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "8820s", 2);
    std::int64_t const block = small.BlockSize();
    ASSERT_GT(block, 0);
    std::int64_t const room = (35792 + block - 1) / block * block + (3840 + block - 1) / block * block;
    struct Row {
        std::int32_t pad;
        std::int64_t free;
        std::int32_t status;
    } const rows[] = {{0, room - block, 0}, {0, room, 1}, {1, room - block, 0}, {1, room, 1}};
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << "pad " << row.pad << ", " << row.free << " bytes free");
        ASSERT_TRUE(controller.SelectCurrentPad(row.pad));
        ASSERT_TRUE(small.LeaveFree(row.free));
        CTree const before = SnapshotTree(card);
        CCapturedErrors const errors;
        EXPECT_EQ(row.status, controller.Import(source));
        if (row.status == 0) {
            EXPECT_EQ(std::vector<std::string>{"Insufficient space on the save-destination memory card."},
                      errors.Texts());
            EXPECT_EQ(before, SnapshotTree(card));
        } else {
            EXPECT_TRUE(errors.Texts().empty());
            EXPECT_TRUE(controller.IsPadValid(row.pad));
            EXPECT_EQ(8820, model.SampleParameter(0, row.pad).mEnd);
        }
    }
}

// A source whose header declares more sample data than the file holds is
// refused before any work ("The import failed."), never imported shortened;
// a partial last frame inside the declared size is no shortfall.
TEST_F(ImportTest, SourcesShorterThanTheirHeaderAreRefused)
{
    CScriptedProgress progress;
    std::string const wav = Tone("whole.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.5", 2);
    std::string const aif = Tone("whole.aif", {"-b", "16"}, "44100", "0.5", 2);
    CBytes const wavBytes = QxTest::ReadFile(wav);
    CBytes const aifBytes = QxTest::ReadFile(aif);
    ASSERT_EQ(44u + 88200u, wavBytes.size());
    ASSERT_GT(aifBytes.size(), 88200u);
    auto const putLE = [](CBytes& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    // A header claiming twice the data it holds.
    CBytes doubled = wavBytes;
    putLE(doubled, 4, 36 + 2 * 88200);
    putLE(doubled, 40, 2 * 88200);
    // Mono, declaring one byte more than it holds: that byte would only
    // begin another frame.
    std::string const mono = Tone("mono.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.5", 1);
    CBytes odd = QxTest::ReadFile(mono);
    ASSERT_EQ(44u + 44100u, odd.size());
    putLE(odd, 4, 36 + 44101);
    putLE(odd, 40, 44101);
    struct Row {
        char const* name;
        CBytes bytes;
        std::int32_t status;
    } const rows[] = {
        {"cut.wav", CBytes(wavBytes.begin(), wavBytes.end() - 30000), 0},
        {"cut.aif", CBytes(aifBytes.begin(), aifBytes.end() - 30001), 0},
        {"doubled.wav", doubled, 0},
        {"odd.wav", odd, 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QxTest::WriteFile(mFiles.File(row.name), row.bytes));
        CTree const before = SnapshotTree(mVolume.Path());
        CCapturedErrors const errors;
        std::size_t const shown = progress.Shown().size();
        EXPECT_EQ(row.status, ImportOnto(0, 0, mFiles.File(row.name)));
        if (row.status == 0) {
            EXPECT_EQ(std::vector<std::string>{"The import failed."}, errors.Texts());
            EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
            EXPECT_TRUE(mView.Take().empty());
            EXPECT_EQ(shown, progress.Shown().size());
        } else {
            EXPECT_TRUE(errors.Texts().empty());
            EXPECT_EQ(22050, mModel.SampleParameter(0, 0).mEnd);
        }
    }
}

// A read, a listing or a status query that fails anywhere (the source, the
// converted file in the temporary folder, the card) is no end of file, no
// refused file and no missing file: the import either answers done with
// exactly the card of an undisturbed run, or fails with "The import failed."
// and the card, the model and the temporary folder as they were. The card's
// pad holds an AIFF and a WAV comes, so the AIFF must go.
TEST_F(ImportTest, AReadOrStatusErrorAnywhereFailsTheImportWithTheCardAsItWas)
{
    CScriptedProgress progress;
    std::string const first = Tone("first.aif", {}, "44100", "0.3", 1);
    std::string const second = Tone("second.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.4", 2);
    ASSERT_EQ(1, ImportOnto(0, 0, first));
    QX::CSampleParameter const held = mModel.SampleParameter(0, 0);
    QxTest::CTempFolder saved;
    std::string const pristine = saved.File("card");
    std::filesystem::copy(mVolume.Path(), pristine, std::filesystem::copy_options::recursive);
    auto restore = [&]() {
        RestoreFolder(mVolume.Path(), pristine);
        ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 0, true));
        ASSERT_TRUE(mController.SelectCurrentPad(0));
    };
    CTree const before = SnapshotTree(mVolume.Path());
    std::vector<GT::FileFault::CRecord> records;
    {
        GT::FileFault::CArmed const counting(GT::FileFault::eModeCount, 0);
        ASSERT_EQ(1, mController.Import(second));
        records = GT::FileFault::Records();
    }
    CTree const after = SnapshotTree(mVolume.Path());
    QX::CSampleParameter const imported = mModel.SampleParameter(0, 0);
    ASSERT_NE(before, after);
    std::size_t tried = 0;
    for (std::size_t n = 0; n < records.size(); ++n) {
        GT::FileFault::EOperation const kind = records[n].mOperation;
        if (kind != GT::FileFault::eOperationRead && kind != GT::FileFault::eOperationList
            && kind != GT::FileFault::eOperationStatus && kind != GT::FileFault::eOperationStatusOpen) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "operation " << n + 1 << " " << GT::FileFault::ToName(kind) << " "
                                        << records[n].mPath);
        ++tried;
        restore();
        CCapturedErrors const errors;
        std::int32_t status = 0;
        {
            GT::FileFault::CArmed const failing(GT::FileFault::eModeFail, static_cast<std::int64_t>(n + 1));
            status = mController.Import(second);
            EXPECT_TRUE(GT::FileFault::HasInjected());
        }
        if (status == 1) {
            EXPECT_EQ(imported, mModel.SampleParameter(0, 0));
            EXPECT_TRUE(errors.Texts().empty());
            // The old sample's backup, when its removal failed, stays under
            // its discarded name until the card is selected again.
            ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 0, true));
            EXPECT_EQ(after, SnapshotTree(mVolume.Path()));
        } else {
            EXPECT_EQ(0, status);
            EXPECT_EQ(std::vector<std::string>{"The import failed."}, errors.Texts());
            EXPECT_EQ(before, SnapshotTree(mVolume.Path()));
            EXPECT_EQ(held, mModel.SampleParameter(0, 0));
        }
        EXPECT_EQ(std::vector<std::string>(), ListFolder(QX::GetTemporaryDirectoryName()));
    }
    // The source, the converted file and the card's folders are all read.
    EXPECT_GT(tried, 5u);
}

// The progress window runs the event loop, so the window may select the card
// again (a volume event) while an import copies onto it: the selection must
// leave the running import's files alone, and the import still ends done
// with its sample in place.
TEST_F(ImportTest, SelectingTheCardWhileTheImportCopiesOntoItLeavesTheImportAlone)
{
    class CSelectingProgress : public GT::IProgress {
    public:
        explicit CSelectingProgress(std::function<void()> const& select) : mSelect(select) {}
        void SetText(std::string const& text) override { mCopying = text.compare(0, 7, "Copying") == 0; }
        void SetPosition(std::int32_t) override
        {
            if (mCopying && mSelections == 0) {
                ++mSelections;
                mSelect();
            }
        }
        int mSelections = 0;

    private:
        std::function<void()> mSelect;
        bool mCopying = false;
    };
    class CSelectingController : public CControllerQx310mk {
    public:
        using CControllerQx310mk::CControllerQx310mk;
        boost::shared_ptr<GT::IProgress> mProgress;

    protected:
        boost::shared_ptr<GT::IProgress> CreateProgressUi() override { return mProgress; }
    };
    std::string const source = Tone("copied.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.5", 1);
    CModel model(QX::eTargetQx310mk);
    CSelectingController controller(&model, nullptr, nullptr);
    auto const progress = boost::make_shared<CSelectingProgress>(
        [&]() { EXPECT_TRUE(controller.SelectCurrentVolume(mVolume.Path(), 0, false)); });
    controller.mProgress = progress;
    ASSERT_TRUE(controller.SelectCurrentVolume(mVolume.Path(), 0, true));
    ASSERT_TRUE(controller.SelectCurrentPad(0));
    EXPECT_EQ(1, controller.Import(source));
    EXPECT_EQ(1, progress->mSelections);
    EXPECT_TRUE(mErrors.Texts().empty());
    EXPECT_EQ(std::vector<std::string>({"A0000001.WAV", "PAD_INFO.BIN"}), SmplNames());
    EXPECT_TRUE(controller.IsPadValid(0));
    EXPECT_EQ(22050, model.SampleParameter(0, 0).mEnd);
}

// Selecting a card removes what an import cut off while copying left under
// the card's temporary sample name (a file or a link, never followed), and
// nothing else: hidden backups and staged copies stay.
TEST_F(ImportTest, SelectingTheCardRemovesALeftoverTemporarySample)
{
    std::string const leftover = Smpl(QX::AController::sTemporarySampleFileName);
    std::string const hidden = Smpl(".QX-backup");
    ASSERT_TRUE(QxTest::WriteFile(mFiles.File("target"), QxTest::ToBytes("keep me")));
    ASSERT_TRUE(QxTest::WriteFile(hidden, QxTest::ToBytes("backup")));
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "file");
        if (link) {
            ASSERT_EQ(0, symlink(mFiles.File("target").c_str(), leftover.c_str()));
        } else {
            ASSERT_TRUE(QxTest::WriteFile(leftover, CBytes(35000, 1)));
        }
        ASSERT_TRUE(mController.SelectCurrentVolume(mVolume.Path(), 0, true));
        EXPECT_EQ(std::vector<std::string>({".QX-backup", "PAD_INFO.BIN"}), SmplNames());
    }
    EXPECT_EQ(QxTest::ToBytes("keep me"), QxTest::ReadFile(mFiles.File("target")));
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(ImportTest, CardNamesArePlainShortNamesOnFat)
{
    CScriptedProgress progress;
    ASSERT_EQ(1, ImportOnto(0, 0, Tone("a.aif", {}, "44100", "0.2", 1)));
    ASSERT_EQ(1, ImportOnto(9, 11, Tone("b.wav", {"-t", "wavpcm", "-b", "16"}, "44100", "0.2", 2)));
    std::regex const shortName("[A-Z0-9_-]{1,8}(\\.[A-Z0-9]{1,3})?");
    for (auto const& item : SnapshotTree(mVolume.Path())) {
        std::string name = item.first;
        if (!name.empty() && name.back() == '/') {
            name.pop_back();
        }
        name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        EXPECT_TRUE(std::regex_match(name, shortName)) << item.first;
    }
    if (!QxTest::HasProgram("mkfs.fat") || !QxTest::HasProgram("mcopy") || !QxTest::HasProgram("fsck.fat")) {
        GTEST_SKIP() << "dosfstools or mtools missing";
    }
    std::string const image = mFiles.File("card.img");
    ASSERT_EQ(0, QxTest::RunProgram({"mkfs.fat", "-C", image, "4096"}));
    ASSERT_EQ(0, QxTest::RunProgram({"mcopy", "-i", image, "-s", mVolume.Path() + "/OSTREL", "::/"}));
    std::string listing;
    ASSERT_EQ(0, QxTest::RunProgram({"mdir", "-i", image, "-/", "-b", "::/"}, &listing));
    EXPECT_NE(std::string::npos, listing.find("A0000001.AIF")) << listing;
    EXPECT_EQ(0, QxTest::RunProgram({"fsck.fat", "-n", image}));
}

} // namespace
