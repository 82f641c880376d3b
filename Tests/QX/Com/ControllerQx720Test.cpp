/*
 * Tests the QX720 controller against a scratch card folder laid out as a QX310 card, using sox to
 * make and read audio files. The fixture builds a domain, model and controller over temporary card
 * and work folders and installs the copy routine the controller uses. Its helpers write sample
 * files through sox, read files back as raw samples, and select a volume and pad. The tests cover
 * which files can be imported, the byte sizes the controller predicts, export decoding and
 * permissions, refusals on cancel or low space, and import coding with rollback. Free space comes
 * from a source set by a free function, which the guard below swaps and resets.
 */
#include "QX/Com/ControllerQx720.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/Model.h"
#include "QX/Com/Qx310CardSupport.h"
#include "QX/Com/SampleParameter.h"
#include "QX/Linux/CardFileUtility.h"
#include "SL/Com/File/AudioFixtureSupport.h"

using QX::CControllerQx720;
using QxTest::CSamples;

namespace {

using QxTest::FromRaw;
using QxTest::Interleave;
using QxTest::RawBytes;

// Restores the standard free-space source at the end of a test.
class CFreeSpace {
public:
    explicit CFreeSpace(QX::FVolumeFreeSpaceSource const& source) { QX::SetVolumeFreeSpaceSource(source); }
    // The reset goes to a default-constructed source, not the previous one, so when two guards
    // share a scope, the inner one's end already restores the standard source.
    ~CFreeSpace() { QX::SetVolumeFreeSpaceSource(QX::FVolumeFreeSpaceSource()); }
};

class ControllerQx720Test : public testing::Test {
protected:
    ControllerQx720Test()
        : mDomain(QX::eTargetQx310mk), mModel(QX::eTargetQx310), mController(&mModel, nullptr, &mDomain)
    {
        // Filled before any test compares error texts from sTextCodeTable.ToText.
        QX::CDomain::InitializeTextCodeTable();
        // The import-rollback test later replaces this copy with one that always fails, to make
        // the pad-information file impossible to replace.
        mController.SetKludgeCopy(QX::AController::FCopyFile(&GT::CopyFileX), 2, 0);
    }

    std::string Volume() const { return mCard.Path(); }
    // The card's root is the volume passed to SelectCurrentVolume; the pad files and TRLINFO0.QXD
    // sit in this subfolder.
    std::string Folder() const { return mCard.Path() + "/OSTREL/QX310"; }
    std::string File(std::string const& name) const { return Folder() + "/" + name; }

    // A 16-bit file of the samples at the rate, written by sox.
    std::string SoxFile(std::string const& name, CSamples const& interleaved, int channels,
                        std::vector<std::string> const& format = {"-t", "wavpcm"}, int rate = 44100)
    {
        // The raw input is overwritten on each call, so only the returned file survives.
        std::string const raw = mWork.File("in.raw");
        QxTest::WriteBytes(raw, RawBytes(interleaved));
        // The input is described as raw signed 16-bit little-endian samples at the given rate and
        // channel count; -R and -D keep sox repeatable and undithered so sample comparisons are
        // exact.
        std::vector<std::string> args = {"-R", "-D", "-t", "raw", "-r", std::to_string(rate), "-e", "signed-integer",
                                         "-b", "16", "-c", std::to_string(channels), "-L", raw};
        // These options apply to the output, so "-b 24" makes deep.wav a 24-bit file from 16-bit
        // input.
        args.insert(args.end(), format.begin(), format.end());
        args.push_back(mWork.File(name));
        // EXPECT rather than ASSERT, so the path is still returned and the caller's own check
        // reports the failure.
        EXPECT_TRUE(QxTest::Sox(args)) << name;
        return mWork.File(name);
    }

    CSamples SoxRead(std::string const& path)
    {
        std::string const raw = mWork.File("out.raw");
        // Rate and channel count are kept from the file, so a stereo file comes back interleaved.
        EXPECT_TRUE(QxTest::Sox({"-R", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", raw}));
        return FromRaw(QxTest::ReadBytes(raw));
    }

    void Select(std::int32_t bank, std::int32_t pad)
    {
        // ASSERT in a helper only returns from the helper; the calling test carries on after a
        // failed selection.
        ASSERT_TRUE(mController.SelectCurrentVolume(Volume(), bank, false));
        ASSERT_TRUE(mController.SelectCurrentPad(pad));
    }

    QxTest::CTempFolder mCard;
    QxTest::CTempFolder mWork;
    // Declared before mController, which keeps their addresses, so they are built before it and
    // destroyed after it.
    QX::CDomain mDomain;
    QX::CModel mModel;
    CControllerQx720 mController;
};

TEST_F(ControllerQx720Test, ChecksAndSizes)
{
    struct {
        char const* name;
        int channels;
        int rate;
        std::vector<std::string> format;
        bool importable;
    } const files[] = {
        {"mono.wav", 1, 44100, {"-t", "wavpcm"}, true},
        {"stereo.aif", 2, 44100, {"-t", "aiff"}, true},
        {"rate.wav", 1, 48000, {"-t", "wavpcm"}, false},
        {"deep.wav", 1, 44100, {"-t", "wavpcm", "-b", "24"}, false},
        {"three.wav", 3, 44100, {"-t", "wavpcm"}, false},
    };
    // Only 16-bit files at 44100 Hz with one or two channels are expected to be importable.
    for (auto const& f : files) {
        // 160 frames of value 100 per channel, interleaved.
        std::string const path = SoxFile(f.name, CSamples(static_cast<std::size_t>(160 * f.channels), 100), f.channels,
                                         f.format, f.rate);
        QX::AController::CPeekResult const peeked = QX::AController::PeekWave(path);
        ASSERT_TRUE(peeked.first) << f.name;
        EXPECT_EQ(f.importable, mController.CanImport(*peeked.first)) << f.name;
    }
    // 16 bytes per block of 16 frames and channel.
    for (auto const& c : {std::make_pair(17, 64), std::make_pair(16, 32), std::make_pair(1, 32)}) {
        // 2 × frames samples make a stereo file: 17 frames need 2 blocks, so 2 × 2 × 16 = 64
        // bytes; 16 frames and 1 frame both need one block, 2 × 16 = 32.
        std::string const path = SoxFile("size.wav", CSamples(static_cast<std::size_t>(2 * c.first), 7), 2);
        EXPECT_EQ(c.second, mController.ComputeImportedWaveByteSize(*QX::AController::PeekWave(path).first,
                                                                    SL::CWaveFileFormat::RiffWave))
            << c.first;
    }

    // A stereo lo-fi pad whose end is 1000; the expected sizes below count 2000 frames for it.
    QxTest::CQx310Pad lofi;
    lofi.mBank = 1;
    lofi.mPad = 3;
    lofi.mRecord.mEnd = 1000;
    lofi.mRecord.mLofi = 1;
    lofi.mRecord.mStereo = 1;
    ASSERT_TRUE(QxTest::WriteQx310Card(Volume(), {lofi}));
    // Before any volume is selected the size is 0.
    EXPECT_EQ(0, mController.ComputeExportedWaveByteSize(1, 3, SL::CWaveFileFormat::FormAiff));   // no volume
    Select(1, 3);
    // 2000 frames × 2 channels × 2 bytes, plus 54 header bytes for AIFF, 46 for WAV, and none for
    // an invalid format.
    EXPECT_EQ(2000 * 2 * 2 + 54, mController.ComputeExportedWaveByteSize(1, 3, SL::CWaveFileFormat::FormAiff));
    EXPECT_EQ(2000 * 2 * 2 + 46, mController.ComputeExportedWaveByteSize(1, 3, SL::CWaveFileFormat::RiffWave));
    EXPECT_EQ(2000 * 2 * 2, mController.ComputeExportedWaveByteSize(1, 3, SL::CWaveFileFormat::Invalid));
    // Pad 4 of bank 1 holds no sample, so its size is 0.
    EXPECT_EQ(0, mController.ComputeExportedWaveByteSize(1, 4, SL::CWaveFileFormat::FormAiff));
}

// Mono, stereo and lo-fi pads come out as the sound library's decoder reads
// their files (held every four frames for lo-fi), as sox reads the file.
TEST_F(ControllerQx720Test, ExportDecodesThePadsFiles)
{
    QxTest::CQx310Pad mono;
    mono.mRecord.mEnd = 500;
    mono.mChannels = {QxTest::TestTone(500, 0.01, 9000, 1)};
    QxTest::CQx310Pad stereo;
    stereo.mPad = 1;
    stereo.mRecord.mEnd = 480;
    stereo.mRecord.mStereo = 1;
    stereo.mChannels = {QxTest::TestTone(480, 0.01, 9000, 2), QxTest::TestTone(480, 0.02, 9000, 3)};
    QxTest::CQx310Pad lofi;
    lofi.mBank = 7;
    lofi.mPad = 11;
    lofi.mRecord.mEnd = 300;
    lofi.mRecord.mLofi = 1;
    // 600 samples for an end of 300, as lo-fi pads hold twice their end.
    lofi.mChannels = {QxTest::TestTone(600, 0.01, 9000, 4)};
    ASSERT_TRUE(QxTest::WriteQx310Card(Volume(), {mono, stereo, lofi}));

    // File names carry the slot bank × 12 + pad in hex: bank 7, pad 11 is 95, so SMP005FL.QXD; a
    // stereo pad adds an R file for its right channel.
    CSamples const monoDecoded = QxTest::DecodeVorcFile(File("SMP0000L.QXD"), 8, 500);
    CSamples const stereoDecoded = Interleave(QxTest::DecodeVorcFile(File("SMP0001L.QXD"), 8, 480),
                                              QxTest::DecodeVorcFile(File("SMP0001R.QXD"), 8, 480));
    CSamples const lofiRaw = QxTest::DecodeVorcFile(File("SMP005FL.QXD"), 4, 600);
    CSamples lofiDecoded;
    for (std::size_t i = 0; i < lofiRaw.size(); ++i)
        lofiDecoded.push_back(lofiRaw[i - i % 4]);

    QxDomainTest::CScriptedProgress progress;
    QxDomainTest::CCapturedErrors errors;
    struct {
        std::int32_t bank, pad;
        CSamples const* expected;
        int channels;
    } const pads[] = {{0, 0, &monoDecoded, 1}, {0, 1, &stereoDecoded, 2}, {7, 11, &lofiDecoded, 1}};
    for (auto const& p : pads) {
        for (auto const& format : {std::make_pair(SL::CWaveFileFormat::RiffWave, "out.wav"),
                                   std::make_pair(SL::CWaveFileFormat::FormAiff, "out.aif")}) {
            SCOPED_TRACE(testing::Message() << p.bank << "/" << p.pad << " " << format.second);
            Select(p.bank, p.pad);
            std::string const destination = mWork.File(format.second);
            ASSERT_EQ(1, mController.Export(destination, format.first));
            EXPECT_EQ(std::to_string(p.channels), QxTest::Soxi({"-c", destination}));
            EXPECT_EQ("44100", QxTest::Soxi({"-r", destination}));
            EXPECT_EQ(*p.expected, SoxRead(destination));
            // A new file of the user's, not a private temporary one.
            mode_t const mask = umask(0);
            umask(mask);
            // With a mask of 022 the file must be 0644.
            EXPECT_EQ(0666u & ~static_cast<unsigned>(mask),
                      static_cast<unsigned>(std::filesystem::status(destination).permissions() &
                                            std::filesystem::perms::all))
                << format.second;
        }
    }
    EXPECT_TRUE(errors.Texts().empty());
    std::vector<std::string> const& shown = progress.Shown();
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "Bank J / Pad 12"));
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "Exporting..."));
    // No temporary wave file may be left beside the destinations.
    for (auto const& entry : std::filesystem::directory_iterator(mWork.Path()))
        EXPECT_EQ(std::string::npos, entry.path().string().find("___QX_TEMPORARY_WAVE_FILE___"));
}

TEST_F(ControllerQx720Test, ExportCancelAndSpaceLeaveTheDestinationAlone)
{
    QxTest::CQx310Pad mono;
    mono.mRecord.mEnd = 500;
    mono.mChannels = {QxTest::TestTone(500, 0.01, 9000, 1)};
    ASSERT_TRUE(QxTest::WriteQx310Card(Volume(), {mono}));
    Select(0, 0);
    std::string const destination = mWork.File("keep.aif");
    // The destination already exists, so any failed or cancelled export must leave these bytes and
    // the folder unchanged.
    QxTest::WriteBytes(destination, "old contents");
    auto const before = QxTest::SnapshotTree(mWork.Path());

    {
        // The scripted progress cancels when it shows this text; Export then returns 2 and reports
        // no error.
        QxDomainTest::CScriptedProgress cancel("Bank C / Pad 1");
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(2, mController.Export(destination, SL::CWaveFileFormat::FormAiff));
        EXPECT_TRUE(errors.Texts().empty());
    }
    EXPECT_EQ(before, QxTest::SnapshotTree(mWork.Path()));
    {
        // 500 mono frames as AIFF need 500 × 2 + 54 = 1054 bytes, one more than reported here, so
        // the export fails as disk full.
        CFreeSpace const small([](std::string const&, std::uint64_t& bytes) { bytes = 1053; return true; });
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.Export(destination, SL::CWaveFileFormat::FormAiff));
        EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeDiskFull)}, errors.Texts());
    }
    EXPECT_EQ(before, QxTest::SnapshotTree(mWork.Path()));
    {
        // Exactly enough passes; a space that cannot be measured is no reason to stop.
        CFreeSpace const exact([](std::string const&, std::uint64_t& bytes) { bytes = 1054; return true; });
        // 1054 bytes equal the need exactly and the export succeeds, replacing the old contents.
        EXPECT_EQ(1, mController.Export(destination, SL::CWaveFileFormat::FormAiff));
        // A source that returns false means the space is unknown; the export still proceeds.
        CFreeSpace const unknown([](std::string const&, std::uint64_t&) { return false; });
        EXPECT_EQ(1, mController.Export(destination, SL::CWaveFileFormat::FormAiff));
    }
    // A pad whose file is missing fails with the export text.
    QxDomainTest::CCapturedErrors errors;
    // Removing the pad's file after selection makes the export fail while reading the pad.
    ASSERT_TRUE(std::filesystem::remove(File("SMP0000L.QXD")));
    EXPECT_EQ(0, mController.Export(mWork.File("other.aif"), SL::CWaveFileFormat::FormAiff));
    EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeExportFailed)}, errors.Texts());
    // The failed export creates no destination file.
    EXPECT_FALSE(std::filesystem::exists(mWork.File("other.aif")));
}

// Without a pad (-1) the export fails with its own text before anything
// measures the space a pad would need: -1 would read another slot (the
// previous bank's last pad) or none at all.
TEST_F(ControllerQx720Test, ExportWithoutAPadFailsBeforeItsSpaceCheck)
{
    QxTest::CQx310Pad last;
    last.mPad = 11;
    last.mRecord.mEnd = 500;
    last.mChannels = {QxTest::TestTone(500, 0.01, 9000, 1)};
    ASSERT_TRUE(QxTest::WriteQx310Card(Volume(), {last}));
    // Ten bytes is too little for any export, so a disk-full text here would show the space was
    // checked before the missing pad.
    CFreeSpace const small([](std::string const&, std::uint64_t& bytes) { bytes = 10; return true; });
    for (std::int32_t const bank : {1, 0}) {
        // For bank 1, pad -1 would land on slot 11, bank 0's last pad, which holds a sample; for
        // bank 0 it lands before the first slot.
        Select(bank, -1);
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.Export(mWork.File("out.aif"), SL::CWaveFileFormat::FormAiff)) << bank;
        EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeExportFailed)}, errors.Texts())
            << bank;
        // Nothing is written for either bank.
        EXPECT_FALSE(std::filesystem::exists(mWork.File("out.aif")));
    }
}

// Without the private temporary folder the import fails with its own text
// before the coder writes anything (the coder's names would otherwise be
// built on an empty folder name, in the working folder).
TEST_F(ControllerQx720Test, ImportWithoutAPrivateTemporaryFolderFails)
{
    ASSERT_TRUE(QxTest::WriteQx310Card(Volume(), {}));
    std::string const source = SoxFile("in.wav", CSamples(8820, 100), 1);
    // A one-byte regular file, used as the cache folder so no folder can be created beneath it.
    ASSERT_TRUE(QxTest::WriteFile(mWork.File("file"), QxTest::CBytes(1, 0)));
    Select(0, 0);
    // The card, the work folder and the current folder are recorded so the test can show the
    // import wrote to none of them.
    auto const card = QxTest::SnapshotTree(Volume());
    auto const work = QxTest::SnapshotTree(mWork.Path());
    std::vector<std::string> here;
    for (auto const& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        here.push_back(entry.path().string());
    // Scoped for the rest of the test; with the cache set to a file, no private temporary folder
    // can be made.
    GTTest::CScopedEnvironment const cache("XDG_CACHE_HOME", mWork.File("file").c_str());
    QxDomainTest::CCapturedErrors errors;
    EXPECT_EQ(0, mController.Import(source));
    EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeImportFailed)}, errors.Texts());
    EXPECT_EQ(card, QxTest::SnapshotTree(Volume()));
    EXPECT_EQ(work, QxTest::SnapshotTree(mWork.Path()));
    std::vector<std::string> after;
    for (auto const& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        after.push_back(entry.path().string());
    // Directory order is unspecified, so both listings are sorted before comparing.
    std::sort(here.begin(), here.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(here, after);
}

// The pad's files are what the sound library's encoder makes of the samples;
// the record is built by hand.
TEST_F(ControllerQx720Test, ImportCodesTheFileOntoThePad)
{
    QxTest::CQx310Pad stereo;
    stereo.mBank = 2;
    stereo.mPad = 4;
    stereo.mRecord.mEnd = 160;
    stereo.mRecord.mStereo = 1;
    // The pad starts stereo so the test can check that its right file is removed.
    stereo.mChannels = {CSamples(160, 5), CSamples(160, 6)};
    ASSERT_TRUE(QxTest::WriteQx310Card(Volume(), {stereo}));
    Select(2, 4);

    // 44101 frames is one more than a second, so the end is not a multiple of 16.
    CSamples const tone = QxTest::TestTone(44101, 0.01, 9000, 9);
    QxDomainTest::CCapturedErrors errors;
    ASSERT_EQ(1, mController.Import(SoxFile("mono.aif", tone, 1, {"-t", "aiff"})));
    EXPECT_TRUE(errors.Texts().empty());
    // 2 × 12 + 4 = 28, which is 1C in hex.
    std::string const index = "001C";   // bank 2, pad 4
    // The reference file is what the encoder makes of the same tone; the pad's file must match it
    // byte for byte.
    ASSERT_TRUE(QxTest::WriteVorcFile(mWork.File("reference"), tone, 8));
    EXPECT_EQ(QxTest::ReadBytes(mWork.File("reference")), QxTest::ReadBytes(File("SMP" + index + "L.QXD")));
    // A mono sample onto a stereo pad: the old right file is gone.
    EXPECT_FALSE(std::filesystem::exists(File("SMP" + index + "R.QXD")));

    QxTest::CQx310Record expected;
    // 44101 frames rounded up to a multiple of 16: 2757 × 16 = 44112.
    expected.mEnd = 44112;
    expected.mLoopEnd = 44112;
    expected.mSwitch = 1;
    // Both tempos are derived from the sample's frame count.
    expected.mTempo1 = static_cast<std::uint16_t>(QX::CSampleParameter::ComputeBpm(44101));
    expected.mTempo2 = expected.mTempo1;
    std::string const info = QxTest::ReadBytes(File("TRLINFO0.QXD"));
    // 96 records of 23 bytes each; pad 28's record starts at 28 × 23.
    ASSERT_EQ(96u * 23u, info.size());
    EXPECT_EQ(QxTest::Qx310RecordBytes(expected), info.substr(28 * 23, 23));
    // The model is updated along with the card.
    EXPECT_EQ(44112, mModel.SampleParameter(2, 4).mEnd);
    // Nothing is left in the card's folder but the pad-information file and
    // the pad's file.
    auto const tree = QxTest::SnapshotTree(Folder());
    // Only TRLINFO0.QXD and SMP001CL.QXD remain.
    EXPECT_EQ(2u, tree.size());
}

TEST_F(ControllerQx720Test, ImportRefusalsAndFailuresLeaveTheCardAsItWas)
{
    QxTest::CQx310Pad stereo;
    stereo.mRecord.mEnd = 160;
    stereo.mRecord.mStereo = 1;
    stereo.mChannels = {CSamples(160, 5), CSamples(160, 6)};
    ASSERT_TRUE(QxTest::WriteQx310Card(Volume(), {stereo}));
    Select(0, 0);
    // Every refusal or failure below is compared against this snapshot of the whole card.
    auto const before = QxTest::SnapshotTree(Volume());
    std::string const refused = QX::CDomain::sTextCodeTable.ToText(QX::eCodeUnsupportedQx720Wave);
    std::string const failed = QX::CDomain::sTextCodeTable.ToText(QX::eCodeImportFailed);

    {
        // 3086 frames are 0.06998 s.
        QxDomainTest::CCapturedErrors errors;
        // Too short and refused; 3087 frames pass the length check later in this test.
        EXPECT_EQ(0, mController.Import(SoxFile("short.wav", CSamples(3086, 1), 1)));
        // The wrong rate and a missing file get the same unsupported-wave text as the short file.
        EXPECT_EQ(0, mController.Import(SoxFile("rate.wav", CSamples(4000, 1), 1, {"-t", "wavpcm"}, 48000)));
        EXPECT_EQ(0, mController.Import(mWork.File("missing.wav")));
        EXPECT_EQ((std::vector<std::string>{refused, refused, refused}), errors.Texts());
    }
    EXPECT_EQ(before, QxTest::SnapshotTree(Volume()));
    {
        // Cut short of the frames its header declares: never imported
        // shortened.
        std::string bytes = QxTest::ReadBytes(SoxFile("whole.wav", CSamples(6000, 1), 1, {"-t", "wavpcm"}));
        // 4000 bytes are 2000 mono 16-bit frames removed from the end, so the data falls short of
        // the header's 6000 frames.
        bytes.resize(bytes.size() - 4000);
        QxTest::WriteBytes(mWork.File("cut.wav"), bytes);
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.Import(mWork.File("cut.wav")));
        // A file that is cut short fails with the import-failed text rather than the
        // unsupported-wave text.
        EXPECT_EQ(std::vector<std::string>{failed}, errors.Texts());
    }
    EXPECT_EQ(before, QxTest::SnapshotTree(Volume()));
    {
        // 100 bytes cannot hold the coded sample, so the import stops with the card-full text.
        CFreeSpace const small([](std::string const&, std::uint64_t& bytes) { bytes = 100; return true; });
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.Import(SoxFile("ok.wav", CSamples(3087, 1), 1)));
        EXPECT_EQ(std::vector<std::string>{QX::CDomain::sTextCodeTable.ToText(QX::eCodeCardFull)}, errors.Texts());
    }
    EXPECT_EQ(before, QxTest::SnapshotTree(Volume()));
    {
        // The pad-information file cannot be replaced: the old files return.
        mController.SetKludgeCopy([](std::string const&, std::string const&, bool) { return false; }, 1, 0);
        QxDomainTest::CCapturedErrors errors;
        EXPECT_EQ(0, mController.Import(SoxFile("ok.wav", CSamples(3087, 1), 1)));
        EXPECT_EQ(std::vector<std::string>{failed}, errors.Texts());
        // The model still shows the pad as stereo, so the failed import changed neither the card
        // nor the model.
        EXPECT_TRUE(mModel.SampleParameter(0, 0).mStereo);
    }
    EXPECT_EQ(before, QxTest::SnapshotTree(Volume()));
    {
        QxDomainTest::CScriptedProgress cancel("Bank C / Pad 1");
        QxDomainTest::CCapturedErrors errors;
        // Cancelling while the pad's progress text is shown returns 2 with no error, and the card
        // stays unchanged.
        EXPECT_EQ(2, mController.Import(SoxFile("ok.wav", CSamples(3087, 1), 1)));
        EXPECT_TRUE(errors.Texts().empty());
    }
    EXPECT_EQ(before, QxTest::SnapshotTree(Volume()));
    // The user's temporary folder holds nothing of the import.
    for (auto const& entry : std::filesystem::directory_iterator(QX::GetTemporaryDirectoryName()))
        EXPECT_EQ(std::string::npos, entry.path().string().find("___QX_TEMPORARY")) << entry.path();
}

} // namespace
