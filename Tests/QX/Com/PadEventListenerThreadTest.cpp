/*
 * Drives the pad listeners against a real CPlayer playing on virtual speakers and checks what the
 * audio device receives. The fixture initializes the text table, picks a virtual device, builds
 * the player with its buffer times and registers a counting observer on it. A captured-errors
 * fixture stays installed for each test, and the tests expect it to stay empty. Assign puts a
 * parameter on a pad and creates its file's folder so that test audio can be written there.
 * TearDown stops playback and drops the static pad bitmaps set up during a test.
 */
#include "QX/Com/PadEventListener.h"

#include <sys/stat.h>

#include <cerrno>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "GT/Com/Event.h"
#include "QX/Com/Controller.h"
#include "QX/Com/Domain.h"
#include "QX/Com/DomainTestSupport.h"
#include "QX/Com/Model.h"
#include "QX/Com/PadMatrix.h"
#include "QX/Com/PadSupport.h"
#include "QX/Com/Player.h"
#include "QX/Com/PlayerSupport.h"
#include "QX/Com/Qx310CardSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "SL/Linux/CaAudioDeviceFacade.h"

namespace {

using QX::CModel;
using QX::CPlayer;
using QxPlayerTest::CapturedFloats;
using QxPlayerTest::Hardware;
using QxPlayerTest::RunUntilEnded;

typedef GT::CPointT<std::int32_t> CPoint;

// A controller over a QX-310 model that does nothing of its own: the pad
// listeners only select and read.
class CReadingController : public QX::AController {
public:
    // The base is given the model and the player; every import and export hook answers zero or
    // false.
    CReadingController(CModel* model, CPlayer* player) : QX::AController(model, player, nullptr) {}
    bool CanImport(SL::IWave const&) const override { return false; }
    std::int64_t ComputeImportedWaveByteSize(SL::IWave const&, SL::CWaveFileFormat const&) const override
    {
        return 0;
    }
    std::int64_t ComputeExportedWaveByteSize(std::int32_t, std::int32_t, SL::CWaveFileFormat const&) const override
    {
        return 0;
    }
    std::int32_t Import(std::string const&) override { return 0; }
    std::int32_t Export(std::string const&, SL::CWaveFileFormat const&) override { return 0; }
};

class CCountingObserver : public GT::IMvcObserver {
public:
    // Counts every notification from the player; the tests compare it after each action to see
    // whether an audition started.
    void Update(boost::any const&, boost::any const&, boost::any const&) override { ++mCount; }
    int mCount = 0;
};

// Creates each ancestor of the file's folder, ignoring failures, then requires the folder itself
// to be made or to exist already. For "/t/a/b/F" the folder is "/t/a/b": the loop tries "/", "/t"
// and "/t/a", then "/t/a/b" is made last.
bool MakeFolderFor(std::string const& path)
{
    std::string::size_type const slash = path.rfind('/');
    std::string const folder = path.substr(0, slash);
    for (std::string::size_type at = 1; at != std::string::npos; at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0755);
    }
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

class PadEventListenerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX::CDomain::InitializeTextCodeTable();
        mDevice = QxPlayerTest::UseVirtualSpeakers();
        // A zero device id means no virtual speakers were found; the assertion ends SetUp there.
        ASSERT_NE(0u, mDevice);
        mPlayer.reset(new CPlayer(boost::make_shared<SL::CCaAudioDeviceFacade>()));
        mPlayer->SetRingBufferTime(0.6);
        mPlayer->SetDeviceBufferTime(0.06);
        mPlayer->AddView(mObserver);
    }
    void TearDown() override
    {
        mPlayer->Stop();
        // The pad bitmaps are static, so a picture set up by one test would otherwise remain for
        // the next.
        QX::APad::sPadBitmap.reset();
        QX::CPadMatrix::sBitmap.reset();
    }

    // A sample on a pad of the model: its parameter, and its file's folder.
    void Assign(CModel& model, std::int32_t bank, std::int32_t pad, QX::CSampleParameter const& parameter)
    {
        model.SampleParameter(bank, pad) = parameter;
        ASSERT_TRUE(MakeFolderFor(model.GetSampleFilePathNameL(bank, pad)));
    }

    QxTest::CTempFolder mFolder;
    // Installed for the whole test, so any text the player or the listeners log is captured.
    QxDomainTest::CCapturedErrors mErrors;
    AudioHardware::AudioDeviceID mDevice = 0;
    std::unique_ptr<CPlayer> mPlayer;
    boost::shared_ptr<CCountingObserver> mObserver = boost::make_shared<CCountingObserver>();
};

// The main window's wiring: a double click auditions the pad's file and
// makes the pad current; a click elsewhere selects that pad and stops.
TEST_F(PadEventListenerThreadTest, DoubleClickAuditionsAndClickSelectsAndStops)
{
    CModel model(QX::eTargetQx310mk);
    model.mCurrentVolumeName = mFolder.Path();
    model.mCurrentBankId = 1;
    QX::CSampleParameter parameter;
    parameter.mEnd = 20000;
    parameter.mFileType = 2;
    Assign(model, 1, 5, parameter);
    std::string const path = model.GetSampleFilePathNameL(1, 5);
    // 20000 frames of a constant 1234, written as 16-bit signed mono.
    ASSERT_TRUE(QxPlayerTest::WriteAudio(path, std::vector<double>(20000, 1234.0), "signed-integer", 16, 1));
    boost::shared_ptr<QX::AController> const controller = QX::AController::Create(&model, mPlayer.get(), nullptr);
    ASSERT_TRUE(controller);

    QX::PadFakes::CRecordingBitmapFactory bitmaps;
    bitmaps.SetPictureSize("Pads64", GT::CSizeT<std::int32_t>(40, 64 * 30));
    QX::APad::SetupBitmap(bitmaps);
    QX::PadFakes::CRecordingContainerView view;
    QX::CPadMatrix matrix(QX::CPadMatrix::PadAxisOriginTop, 3, 4, CPoint(5, 5), GT::CSizeT<std::int32_t>(10, 10));
    boost::shared_ptr<QX::CPadExecuteEventListener> const execute =
        boost::make_shared<QX::CPadExecuteEventListener>(*controller, *mPlayer);
    matrix.Initialize(view, CPoint(0, 0), boost::make_shared<QX::CPadFactory>(),
                      boost::make_shared<QX::CPadSelectionEventListener>(*controller, *mPlayer), nullptr, nullptr,
                      execute);
    matrix.SetEnabled(true);

    // Pad 5 is row 1, column 1: x 55..95, y 45..75.
    matrix.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDoubleClick, CPoint(60, 50), 0)));
    EXPECT_EQ(5, controller->GetCurrentPadId());
    EXPECT_TRUE(mPlayer->IsPlaying());
    EXPECT_EQ(1, mObserver->mCount);
    EXPECT_EQ(1, execute->GetLastBankId());
    EXPECT_EQ(5, execute->GetLastPadId());
    // Two device cycles are run so the player's output reaches the captured buffer; the first
    // value must be the 16-bit sample divided by 32767.
    Hardware().RunCycles(mDevice, 2);
    EXPECT_EQ(static_cast<float>(1234 / 32767.0), CapturedFloats(mDevice).at(0));

    // Pad 6 holds no sample: the click selects it and stops the audition.
    matrix.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDown, CPoint(110, 50), 0)));
    EXPECT_EQ(6, controller->GetCurrentPadId());
    EXPECT_FALSE(mPlayer->IsPlaying());
    // Stopping also closes the pad's file.
    EXPECT_FALSE(QxPlayerTest::IsFileOpen(path));

    // A double click on it selects it and auditions nothing.
    matrix.Handle(UL::CMouseEvent(boost::any(), UL::CMouseInfo(UL::CMouseInfo::KindDoubleClick, CPoint(110, 50), 0)));
    EXPECT_EQ(6, controller->GetCurrentPadId());
    EXPECT_FALSE(mPlayer->IsPlaying());
    // No new audition took place: the observer count and the last pad stay as the first double
    // click left them.
    EXPECT_EQ(1, mObserver->mCount);
    EXPECT_EQ(5, execute->GetLastPadId());
    EXPECT_TRUE(mErrors.Texts().empty());
}

TEST_F(PadEventListenerThreadTest, NothingIsAuditionedWithoutAVolume)
{
    CModel model(QX::eTargetQx310mk);  // bank -1: no volume selected
    QX::CSampleParameter parameter;
    parameter.mEnd = 100;
    model.SampleParameter(0, 0) = parameter;
    boost::shared_ptr<QX::AController> const controller = QX::AController::Create(&model, mPlayer.get(), nullptr);
    QX::CPadExecuteEventListener execute(*controller, *mPlayer);
    QX::CPad pad(0);
    // The model has a parameter on bank 0, pad 0, but no selected bank, so Handle must leave the
    // player, the observer and the last bank untouched without logging anything.
    execute.Handle(pad);
    EXPECT_FALSE(mPlayer->IsPlaying());
    EXPECT_EQ(0, mObserver->mCount);
    EXPECT_EQ(-1, execute.GetLastBankId());
    EXPECT_TRUE(mErrors.Texts().empty());
}

// A QX-310 pad plays its Vorc files: both channels of a stereo pad, for the
// stored length, doubled and held for a lo-fi pad.
TEST_F(PadEventListenerThreadTest, VorcPadsPlayTheirLengthAndLofi)
{
    CModel model(QX::eTargetQx310);
    model.mCurrentVolumeName = mFolder.Path();
    model.mCurrentBankId = 2;
    CReadingController controller(&model, mPlayer.get());
    QX::CPadExecuteEventListener execute(controller, *mPlayer);

    struct {
        std::int32_t pad;
        bool stereo, lofi;
        std::int32_t end;
    } const cases[] = {{3, true, false, 800}, {4, false, true, 600}};
    for (auto const& c : cases) {
        QX::CSampleParameter parameter;
        parameter.mEnd = c.end;
        parameter.mStereo = c.stereo;
        parameter.mLofi = c.lofi ? 1 : 0;
        Assign(model, 2, c.pad, parameter);
        int const bits = c.lofi ? 4 : 8;
        std::int32_t const frames = c.lofi ? 2 * c.end : c.end;
        std::string const left = model.GetSampleFilePathNameL(2, c.pad);
        std::string const right = model.GetSampleFilePathNameR(2, c.pad);
        // Files longer than the stored length: only that length plays.
        ASSERT_TRUE(QxTest::WriteVorcFile(left, QxTest::TestTone(frames + 320, 0.02, 8000.0, 5), bits));
        QxTest::CSamples const l = QxTest::DecodeVorcFile(left, bits, frames);
        // A mono pad plays its left file on both output channels.
        QxTest::CSamples r = l;
        if (c.stereo) {
            ASSERT_TRUE(QxTest::WriteVorcFile(right, QxTest::TestTone(frames + 320, 0.07, 5000.0, 6), bits));
            r = QxTest::DecodeVorcFile(right, bits, frames);
        }

        // Drops what the previous case left on the device.
        Hardware().ClearCaptured(mDevice);
        execute.Handle(*QX::CPadFactory().Create(c.pad));
        ASSERT_TRUE(mPlayer->IsPlaying()) << "pad " << c.pad;
        int cycles = 0;
        // Runs the device until the player stops or the device has no further cycle.
        while (mPlayer->IsPlaying() && Hardware().RunCycle(mDevice)) {
            ++cycles;
        }
        std::vector<float> const captured = CapturedFloats(mDevice);
        // Output is interleaved stereo: frame k is at 2k (left) and 2k + 1 (right).
        ASSERT_GE(captured.size(), 2u * frames) << "pad " << c.pad;
        for (std::int32_t k = 0; k < frames; ++k) {
            // Each source sample is held for 4 output frames: frames 4 to 7 all repeat sample 4.
            std::int32_t const source = c.lofi ? k - k % 4 : k;
            ASSERT_EQ(static_cast<float>(l[source] / 32767.0), captured[2 * k]) << "pad " << c.pad << " frame " << k;
            ASSERT_EQ(static_cast<float>(r[source] / 32767.0), captured[2 * k + 1])
                << "pad " << c.pad << " frame " << k;
        }
        // Silence after the stored length.
        for (std::size_t i = 2u * frames; i < captured.size(); ++i) {
            ASSERT_EQ(0.0f, captured[i]) << "pad " << c.pad << " sample " << i;
        }
        EXPECT_EQ(c.pad, execute.GetLastPadId());
        // Stopped before the next case so that each audition starts cleanly and is counted once.
        mPlayer->Stop();
    }
    // One notification per audition, and there are two cases.
    EXPECT_EQ(2, mObserver->mCount);
    EXPECT_TRUE(mErrors.Texts().empty());
}

} // namespace
