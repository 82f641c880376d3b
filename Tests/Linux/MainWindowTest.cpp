// The application's main window as a user meets it: on Qt's offscreen
// platform, with card folders as mounted volumes, the virtual audio backend,
// message boxes answered by script and the import dialog driven by keys.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <chrono>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/IniProfile.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "Linux/AppTestSupport.h"
#include "Linux/FakeVolumeSourceSupport.h"
#include "Linux/Source/FileChooser.h"
#include "Linux/Source/MainWindow.h"
#include "Linux/Source/TrellinApp.h"
#include "Linux/Source/VolumePopup.h"
#include "QX/Com/Controller.h"
#include "QX/Com/Domain.h"
#include "QX/Com/Model.h"
#include "QX/Com/PadMatrix.h"
#include "QX/Com/Player.h"
#include "QX/Com/CardTestSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"
#include "UL/Com/StringList.h"
#include "UL/Linux/Controls.h"
#include "UL/Linux/Periodical.h"
#include "UL/Linux/BundleIconView.h"

namespace {

using AppTest::ProcessEvents;

// The fake source's default free space, 123456789 bytes, as the chooser shows it with thousands
// separators; every volume here keeps that default free space.
std::string const kFreeSpace = "123,456,789";

// Each test makes a scratch folder with a QX-310MK card in CARD and an empty DISK folder. It
// mounts them, with a zero-sized ZERO, on a fresh fake source handed to the one application object
// that all tests share. It starts with no stored preferences, and TearDown shuts the shared
// application down after each test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mApplication = &AppTest::TestApplication();
        // Installed once more after the application object has been fetched, so this test's boxes
        // reach the scripted presenter even if something had replaced it.
        mAlerts.Install();
        // mDevice is the default output that RunCycle drives when a test plays sound to its end.
        mDevice = AppTest::ResetTestAudio();
        // Without the profile file nothing stored is read: no last volume and no window position.
        GT::RemoveFile(GT::CIniProfile::GetFileName());
        mCard = mScratch / "CARD";
        mDisk = mScratch / "DISK";
        // CARD holds the files of a fresh QX-310MK model, so choosing it is accepted; DISK stays
        // empty and is refused.
        ASSERT_TRUE(QxDomainTest::WriteCard(mCard, QX::CModel(QX::eTargetQx310mk)));
        ASSERT_TRUE(GT::MakeDirectory(mDisk, false));
        // Mounting comes after the hand-over, because each Mount announces only to the callback
        // registered through Watch at that moment.
        mApplication->UseVolumeSource(mSource);
        // ZERO has a total size of 0 and is left out of the volume pop-up; its folder is never
        // made.
        mSource->Mount("ZERO", mScratch / "ZERO", 0);
        // Mounted second, CARD gets reference number 101 (ZERO has 100); tests compare it with the
        // pop-up's selection and unmount it.
        mCardRef = mSource->Mount("CARD", mCard);
        mSource->Mount("DISK", mDisk);
    }

    void TearDown() override { mApplication->Shutdown(); }

    // Starts the application as its event loop would.
    void Start()
    {
        // Initialize runs here rather than in SetUp, so that preferences a test writes first, such
        // as the window position, are read by it.
        mApplication->Initialize();
        mWindow = mApplication->FindMainWindow();
        ASSERT_NE(nullptr, mWindow);
        // Lets the work that Initialize queued run before the test looks at the window.
        ProcessEvents();
    }

    // Panes are looked up on each call because every Start takes the window afresh.
    CVolumePopup* Volumes() const { return mWindow->FindPaneByID<CVolumePopup>(CMainWindow::kPaneVolume); }
    UL::CPopupButton* Banks() const { return mWindow->FindPaneByID<UL::CPopupButton>(CMainWindow::kPaneBank); }
    UL::CControl* Button(UL::PaneIDT id) const { return mWindow->FindPaneByID<UL::CControl>(id); }
    QX::AController& Controller() const { return *mApplication->GetDomain()->mController; }
    QX::CPlayer& Player() const { return *mApplication->GetDomain()->mPlayer; }

    // Chooses the item in the pop-up's menu, as a user would.
    void Choose(UL::CPopupButton* popup, std::string const& item)
    {
        AppTest::ChooseInMenu(popup, item);
        // Fails at once when the item is not in the menu, rather than letting the test go on with
        // the old choice.
        ASSERT_EQ(item, popup->currentText().toStdString());
    }

    QPoint PadCenter(std::int32_t id) const
    {
        std::int32_t row = 0;
        std::int32_t column = 0;
        mWindow->GetPadMatrix().ToRowColumn(id, row, column);
        GT::CRectT<std::int32_t> const rect = mWindow->GetPadMatrix().GetPad(row, column).GetRectangle();
        // The integer midpoint of the pad's rectangle, in the content widget's coordinates; a pad
        // spanning 10 to 74 across is hit at x 42.
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    QX::APad& Pad(std::int32_t id) const
    {
        std::int32_t row = 0;
        std::int32_t column = 0;
        mWindow->GetPadMatrix().ToRowColumn(id, row, column);
        return mWindow->GetPadMatrix().GetPad(row, column);
    }

    void SendMouse(QEvent::Type type, QPoint const& point)
    {
        // The position is local to the content widget and the global one is mapped from it. The
        // held buttons are Left for a press or double-click and none on release, as Qt reports
        // them after the event.
        QMouseEvent event(type, QPointF(point), QPointF(mWindow->GetContent()->mapToGlobal(point)), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // Delivered at once, not queued, to the content widget.
        QApplication::sendEvent(mWindow->GetContent(), &event);
    }

    void ClickPad(std::int32_t id, bool twice = false)
    {
        QPoint const center = PadCenter(id);
        SendMouse(QEvent::MouseButtonPress, center);
        SendMouse(QEvent::MouseButtonRelease, center);
        // Qt delivers a double click as press, release, double-click, release; the second press is
        // replaced by the double-click event.
        if (twice) {
            SendMouse(QEvent::MouseButtonDblClick, center);
            SendMouse(QEvent::MouseButtonRelease, center);
        }
        // Lets the updates the click queued run before the caller checks pads and buttons.
        ProcessEvents();
    }

    void SelectCard()
    {
        Choose(Volumes(), "CARD");
        // Asserts that the controller took the card, so later steps never run without a current
        // volume.
        ASSERT_TRUE(Controller().IsCurrentVolumeValid());
    }

    // A sound file made by sox: 0.5 s of a sine.
    std::string MakeSound(std::string const& name, int bits, int rate, int channels)
    {
        std::string const path = mSounds.File(name);
        // EXPECT, not ASSERT: gtest's ASSERT macros return from the function, which a function
        // returning a value cannot do.
        EXPECT_TRUE(QxTest::Sox({"-n", "-b", std::to_string(bits), "-r", std::to_string(rate), "-c",
            std::to_string(channels), path, "synth", "0.5", "sine", "440"}));
        return path;
    }

    // Puts a sample on the pad the way the window's Import ends.
    void ImportDirectly(std::int32_t pad)
    {
        // Selects the pad and imports straight through the controller, skipping the chooser; the
        // call is expected to return 1.
        ASSERT_TRUE(Controller().SelectCurrentPad(pad));
        ASSERT_EQ(1, Controller().Import(MakeSound("direct.wav", 16, 44100, 1)));
    }

    // The pixel of the pad's centre on screen and the one its bitmap cell
    // holds there.
    void ProbePad(std::int32_t id, QRgb& shown, QRgb& expected)
    {
        QImage const screen = mWindow->GetContent()->grab().toImage();
        // The strip of pad pictures beside the program holds square cells, one per bitmap state,
        // stacked downward, each as wide as the strip.
        QImage const cells(QString::fromStdString(GT::GetModuleDirectoryNameX() + "/Bitmap/Pads64.bmp"));
        ASSERT_FALSE(cells.isNull());
        std::int32_t const cell = cells.width();
        QPoint const center = PadCenter(id);
        QX::APad const& pad = Pad(id);
        shown = screen.pixel(center);
        // The middle of the cell for the pad's state: with a strip 64 wide, state 2 is read at
        // (32, 160).
        expected = cells.pixel(cell / 2, pad.GetBitmapStateId() * cell + cell / 2);
    }

    GTTest::CScratchFolder mScratch;
    QxTest::CTempFolder mSounds;
    // The application's volumes: folders mounted by hand.
    boost::shared_ptr<AppTest::CFakeVolumeSource> mSource{new AppTest::CFakeVolumeSource()};
    // It installs its presenter when constructed and answers item 1 to every box unless a test
    // scripts otherwise through Answer.
    AppTest::CScriptedAlerts mAlerts;
    CTrellinApp* mApplication = nullptr;
    CMainWindow* mWindow = nullptr;
    AudioHardware::AudioDeviceID mDevice = 0;
    std::string mCard;
    std::string mDisk;
    VolumeRefNum mCardRef = 0;
};

TEST_F(MainWindowTest, VolumeAndBankAreChosenInThePopupsAndThePadsFollow)
{
    Start();
    // Nothing stored: the volumes of non-zero size are offered, nothing is
    // selected, and every command waits for a card.
    EXPECT_EQ((std::vector<std::string>{"CARD", "DISK"}), Volumes()->GetMenuItems());
    // Without a card, the bank pop-up, the buttons, the conversion command and all 12 pads are
    // disabled.
    EXPECT_FALSE(Banks()->IsEnabled());
    EXPECT_EQ(0, Banks()->GetItemCount());
    EXPECT_FALSE(Button(CMainWindow::kPaneImport)->IsEnabled());
    EXPECT_FALSE(Button(CMainWindow::kPaneDelete)->IsEnabled());
    EXPECT_FALSE(mWindow->IsCommandEnabled(CMainWindow::kCommandImportQx310CardImage));
    for (std::int32_t id = 0; id < 12; ++id) {
        EXPECT_FALSE(Pad(id).IsEnabled()) << id;
    }

    SelectCard();
    EXPECT_EQ(mCard, Volumes()->GetSelectedPath());
    EXPECT_EQ(mCardRef, Volumes()->GetSelectedRefNum());
    EXPECT_TRUE(Banks()->IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}), Banks()->GetMenuItems());
    // The bank pop-up counts items from 1 and starts on A.
    EXPECT_EQ(1, Banks()->GetValue());
    EXPECT_TRUE(mWindow->IsCommandEnabled(CMainWindow::kCommandImportQx310CardImage));

    Choose(Banks(), "C");
    // C is item 3 in the pop-up but bank 2 in the controller, which counts from 0.
    EXPECT_EQ(2, Controller().GetCurrentBankId());
    EXPECT_FALSE(Button(CMainWindow::kPaneImport)->IsEnabled());

    ClickPad(5);
    EXPECT_EQ(5, Controller().GetCurrentPadId());
    EXPECT_TRUE(Pad(5).IsFocused());
    EXPECT_TRUE(Button(CMainWindow::kPaneImport)->IsEnabled());
    // Delete stays off because pad 5 holds no sample yet.
    EXPECT_FALSE(Button(CMainWindow::kPaneDelete)->IsEnabled());

    // What is drawn is the cell of each pad's state: focused and empty for
    // pad 5, plain for pad 0.
    for (std::int32_t id : {0, 5}) {
        QRgb shown = 0;
        QRgb expected = 0;
        ProbePad(id, shown, expected);
        // The pixel on screen must be the one the pad's state cell holds, so a wrong state or a
        // stale paint shows here.
        EXPECT_EQ(expected, shown) << "pad " << id;
    }
    EXPECT_TRUE(mAlerts.Take().empty());

    // A volume without a card is refused with the domain's message and
    // nothing is selected.
    Choose(Volumes(), "DISK");
    // Choosing DISK puts up exactly one caution box and leaves no volume current.
    std::vector<AppTest::CScriptedAlerts::CAlert> const alerts = mAlerts.Take();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(UL::ITextDialog::IconCaution, alerts[0].mIcon);
    EXPECT_NE(std::string::npos, alerts[0].mText.find("The selected drive is not for the QX-310MK."));
    EXPECT_FALSE(Controller().IsCurrentVolumeValid());
    EXPECT_FALSE(Banks()->IsEnabled());
    EXPECT_FALSE(Pad(5).IsEnabled());
    EXPECT_FALSE(mWindow->IsCommandEnabled(CMainWindow::kCommandImportQx310CardImage));
}

// What the chooser's info fields show for one file, in the order of the items kItemFormat through
// kItemFreeSpace.
struct CImportCase {
    char const* mName;
    int mBits;
    int mRate;
    int mChannels;
    char const* mFormat;
    char const* mConvertSize;  // 0.5 s at 44.1 kHz, 16-bit, plus the 512-byte header
};

TEST_F(MainWindowTest, ImportThroughTheChooserShowsTheFileAndPutsItOnThePad)
{
    Start();
    SelectCard();
    // The size is that of the converted sound, not of the file. 0.5 s at 44100 Hz is 22050 frames:
    // stereo 16-bit gives 22050 × 4 = 88200 bytes, plus 512 = 88712. Any mono source gives 44100 +
    // 512 = 44612, whatever its bits or rate.
    CImportCase const cases[] = {
        {"stereo16.wav", 16, 44100, 2, "Windows RIFF Wave", "88,712"},
        {"mono24.aif", 24, 48000, 1, "Apple AIFF Wave", "44,612"},
        {"mono8.wav", 8, 22050, 1, "Windows RIFF Wave", "44,612"},
    };
    // Each case goes on the next pad, 0 to 2.
    std::int32_t pad = 0;
    for (CImportCase const& c : cases) {
        SCOPED_TRACE(c.mName);
        MakeSound(c.mName, c.mBits, c.mRate, c.mChannels);
        ClickPad(pad);
        std::vector<std::string> shown;
        bool playEnabled = false;
        // Armed before Import is clicked: the click opens the chooser's modal loop and returns
        // only after it closes, so the test acts from the poll inside that loop.
        AppTest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            UL::CFilePanelDialog* const panel = UL::CFilePanelDialog::Current();
            dialog->setDirectory(QString::fromStdString(mSounds.Path()));
            QLineEdit* const name = dialog->findChild<QLineEdit*>("fileNameEdit");
            AppTest::TypeText(name, c.mName);
            auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The fields fill only once the typed name is taken up by events processed here; the
            // format field is waited on, for up to 10 s, as the sign that the rest are in.
            while (panel->GetItemText(CFileChooser::kItemFormat).empty() && std::chrono::steady_clock::now() < deadline) {
                ProcessEvents();
            }
            // Reads the six items in number order, which the expected vector below relies on.
            for (std::int16_t item = CFileChooser::kItemFormat; item <= CFileChooser::kItemFreeSpace; ++item) {
                shown.push_back(panel->GetItemText(item));
            }
            playEnabled = panel->IsItemEnabled(CFileChooser::kItemPlayButton);
            // Return accepts the typed file and ends the modal loop, so the click at the outer
            // level returns.
            AppTest::PressKey(name, Qt::Key_Return);
        });
        Button(CMainWindow::kPaneImport)->SimulateHotSpotClick(10);
        EXPECT_EQ((std::vector<std::string>{c.mFormat, std::to_string(c.mBits), std::to_string(c.mRate),
                      std::to_string(c.mChannels), c.mConvertSize, kFreeSpace}),
            shown);
        EXPECT_TRUE(playEnabled);
        EXPECT_TRUE(Controller().IsPadValid(pad));
        EXPECT_TRUE(Pad(pad).IsAssigned());
        // Bank 0 is the bank the card opens on (pop-up item 1, A).
        EXPECT_TRUE(GT::IsFileValid(mApplication->GetDomain()->mModel->GetSampleFilePathNameL(0, pad)));
        EXPECT_TRUE(Button(CMainWindow::kPaneDelete)->IsEnabled());
        ++pad;
    }
    // Pads 0 to 2 were empty, so no overwrite question was asked.
    EXPECT_TRUE(mAlerts.Take().empty());

    // A file that is no sound shows nothing but the free space, and Play
    // waits for a sound.
    std::string const notes = mSounds.File("notes.txt");
    // 100 bytes of x, which the chooser is to show as no sound.
    QxTest::WriteFile(notes, QxTest::CBytes(100, 'x'));
    std::vector<std::string> shown;
    bool playEnabled = true;
    mAlerts.Answer({1});  // overwrite pad 2: yes
    // Pad 2 already holds mono8.wav from the loop, so Import asks before the chooser opens.
    ClickPad(2);
    AppTest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        UL::CFilePanelDialog* const panel = UL::CFilePanelDialog::Current();
        dialog->setDirectory(QString::fromStdString(mSounds.Path()));
        QLineEdit* const name = dialog->findChild<QLineEdit*>("fileNameEdit");
        AppTest::TypeText(name, "notes.txt");
        // The sound fields are to stay empty, so there is nothing to wait for; 20 rounds of events
        // give them the chance to fill wrongly.
        for (int i = 0; i < 20; ++i) {
            ProcessEvents();
        }
        for (std::int16_t item = CFileChooser::kItemFormat; item <= CFileChooser::kItemFreeSpace; ++item) {
            shown.push_back(panel->GetItemText(item));
        }
        playEnabled = panel->IsItemEnabled(CFileChooser::kItemPlayButton);
        // Escape cancels, so pad 2 keeps its earlier sample, as checked below.
        AppTest::PressKey(name, Qt::Key_Escape);
    });
    Button(CMainWindow::kPaneImport)->SimulateHotSpotClick(10);
    EXPECT_EQ((std::vector<std::string>{"", "", "", "", "", kFreeSpace}), shown);
    EXPECT_FALSE(playEnabled);
    std::vector<AppTest::CScriptedAlerts::CAlert> const alerts = mAlerts.Take();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("A sample already exists at the specified pad. OK to overwrite it?", alerts[0].mText);
    EXPECT_TRUE(Controller().IsPadValid(2));
}

TEST_F(MainWindowTest, OverwriteRefusedOpensNoDialog)
{
    Start();
    SelectCard();
    ImportDirectly(0);
    QxDomainTest::CTree const before = QxDomainTest::SnapshotTree(mCard);
    // Item 2 refuses the overwrite question.
    mAlerts.Answer({2});
    bool opened = false;
    // Kept in a QPointer: the poll deletes itself later once it fires, and the pointer then reads
    // null.
    QPointer<QTimer> const poll = AppTest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        opened = true;
        dialog->reject();
    });
    Button(CMainWindow::kPaneImport)->SimulateHotSpotClick(10);
    // Ten rounds give a chooser that did open the time to be seen by the poll.
    for (int i = 0; i < 10; ++i) {
        ProcessEvents();
    }
    EXPECT_FALSE(opened);
    // Without this the poll would go on for up to 20 s and could act on a dialog of a later test;
    // deleting null does nothing.
    delete poll.data();
    EXPECT_EQ(1u, mAlerts.Take().size());
    // The card's folder tree compares equal to the snapshot taken before.
    EXPECT_EQ(before, QxDomainTest::SnapshotTree(mCard));
}

TEST_F(MainWindowTest, DeleteAsksAndActsOnlyWhenConfirmed)
{
    Start();
    SelectCard();
    ImportDirectly(3);
    ProcessEvents();
    ASSERT_TRUE(Button(CMainWindow::kPaneDelete)->IsEnabled());
    std::string const sample = mApplication->GetDomain()->mModel->GetSampleFilePathNameL(0, 3);

    // Refused first: the sample and its file stay.
    mAlerts.Answer({2});
    Button(CMainWindow::kPaneDelete)->SimulateHotSpotClick(10);
    EXPECT_TRUE(Controller().IsPadValid(3));
    EXPECT_TRUE(GT::IsFileValid(sample));

    // Confirmed: the pad's sample, its file and the Delete button's enabling all go.
    mAlerts.Answer({1});
    Button(CMainWindow::kPaneDelete)->SimulateHotSpotClick(10);
    EXPECT_FALSE(Controller().IsPadValid(3));
    EXPECT_FALSE(GT::IsFileValid(sample));
    EXPECT_FALSE(Pad(3).IsAssigned());
    EXPECT_FALSE(Button(CMainWindow::kPaneDelete)->IsEnabled());

    std::vector<AppTest::CScriptedAlerts::CAlert> const alerts = mAlerts.Take();
    // One question per click, both with the same text; only the first is checked.
    ASSERT_EQ(2u, alerts.size());
    EXPECT_EQ("OK to delete?", alerts[0].mText);
    EXPECT_EQ(UL::ITextDialog::IconNote, alerts[0].mIcon);
}

TEST_F(MainWindowTest, ConversionIsOfferedWithACardAndEndsAtARefusedQuestion)
{
    Start();
    QAction* const action = mWindow->FindCommandAction(CMainWindow::kCommandImportQx310CardImage);
    ASSERT_NE(nullptr, action);
    action->trigger();
    EXPECT_TRUE(mAlerts.Take().empty());  // disabled: nothing asked

    SelectCard();
    // Refusing the overwrite question ends the conversion before any folder is chosen, so no
    // folder path is stored.
    mAlerts.Answer({2});
    action->trigger();
    std::vector<AppTest::CScriptedAlerts::CAlert> const alerts = mAlerts.Take();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("OK to overwrite the QX-310MK memory card?", alerts[0].mText);
    EXPECT_EQ("", mApplication->GetDomain()->CreateProfile()->Read(
                      "Preference/Qx310DirectoryPathName", std::string()));
}

TEST_F(MainWindowTest, TheSelectedCardGoingAwayAndComingBackIsFollowed)
{
    Start();
    SelectCard();
    mAlerts.Take();
    // The card leaves: its folder goes with it, as a mount point does.
    std::string const away = mScratch / "away";
    // The folder goes before the unmount so the path no longer exists when the application hears
    // of the change, as with a real mount point.
    ASSERT_TRUE(GT::Rename(mCard, away));
    mSource->Unmount(mCardRef);
    ProcessEvents();
    std::vector<AppTest::CScriptedAlerts::CAlert> alerts = mAlerts.Take();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_NE(std::string::npos, alerts[0].mText.find("QX-310MK"));
    EXPECT_FALSE(Controller().IsCurrentVolumeValid());
    EXPECT_FALSE(Banks()->IsEnabled());
    // The pop-up keeps the lost card's path selected.
    EXPECT_EQ(mCard, Volumes()->GetSelectedPath());

    // Another volume coming is no news; the card coming back at its place is
    // taken up again under its new reference number.
    mSource->Mount("STICK", mScratch / "STICK");
    // STICK is at a different path, so the card stays lost.
    EXPECT_FALSE(Controller().IsCurrentVolumeValid());
    ASSERT_TRUE(GT::Rename(away, mCard));
    // The counter has gone on meanwhile (ZERO 100, CARD 101, DISK 102, STICK 103), so the card
    // comes back as 104.
    VolumeRefNum const again = mSource->Mount("CARD", mCard);
    ProcessEvents();
    EXPECT_TRUE(Controller().IsCurrentVolumeValid());
    EXPECT_EQ(again, Volumes()->GetSelectedRefNum());
    EXPECT_TRUE(Banks()->IsEnabled());
    // No box when the card returns.
    EXPECT_TRUE(mAlerts.Take().empty());
}

TEST_F(MainWindowTest, APlayingPadBlinksAndShowsItsStateWhenPlaybackEnds)
{
    Start();
    SelectCard();
    ImportDirectly(0);
    // A double click on an assigned pad starts playback and the window's blinking.
    ClickPad(0, true);
    ASSERT_TRUE(Player().IsPlaying());
    ASSERT_TRUE(mWindow->IsRepeating());
    EXPECT_FALSE(Pad(0).IsAssigned());  // the first blink
    // Each test tick flips the pad between its assigned and unassigned look.
    UL::CPeriodical::TickRepeatersForTest();
    EXPECT_TRUE(Pad(0).IsAssigned());
    UL::CPeriodical::TickRepeatersForTest();
    EXPECT_FALSE(Pad(0).IsAssigned());

    // Playback moves only when the virtual device runs cycles; the cap of 10000 keeps a player
    // that never stops from hanging the test.
    for (int cycles = 0; Player().IsPlaying() && cycles < 10000; ++cycles) {
        ASSERT_TRUE(AppTest::TestAudio().RunCycle(mDevice));
    }
    ASSERT_FALSE(Player().IsPlaying());
    // One tick after the end stops the blinking and restores the assigned look, which the screen
    // pixel must also show.
    UL::CPeriodical::TickRepeatersForTest();
    EXPECT_FALSE(mWindow->IsRepeating());
    EXPECT_TRUE(Pad(0).IsAssigned());
    QRgb shown = 0;
    QRgb expected = 0;
    ProbePad(0, shown, expected);
    EXPECT_EQ(expected, shown);
    EXPECT_TRUE(mAlerts.Take().empty());
}

TEST_F(MainWindowTest, TheChoosersAuditionPlaysAndItsButtonResetsAtTheEnd)
{
    Start();
    SelectCard();
    ClickPad(0);
    MakeSound("audition.wav", 16, 44100, 2);
    MakeSound("other.wav", 16, 22050, 1);
    std::vector<std::string> steps;
    AppTest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        UL::CFilePanelDialog* const panel = UL::CFilePanelDialog::Current();
        // The panel must be the chooser itself, so that its own timer can be asked about.
        CFileChooser* const chooser = dynamic_cast<CFileChooser*>(panel);
        ASSERT_NE(nullptr, chooser);
        dialog->setDirectory(QString::fromStdString(mSounds.Path()));
        QLineEdit* const name = dialog->findChild<QLineEdit*>("fileNameEdit");
        auto select = [&](std::string const& file, std::string const& rate) {
            AppTest::PressKey(name, Qt::Key_A, Qt::ControlModifier);  // select all, then type over it
            AppTest::TypeText(name, file);
            auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The sample-rate field showing the file's rate marks that the panel has taken up the
            // new selection.
            while (panel->GetItemText(CFileChooser::kItemSampleRate) != rate &&
                   std::chrono::steady_clock::now() < deadline) {
                ProcessEvents();
            }
        };
        auto record = [&] {
            // A step reads the play button's text, whether the player plays and whether the
            // chooser's timer runs, for example Stop playing polling.
            steps.push_back(panel->GetItemText(CFileChooser::kItemPlayButton) +
                (Player().IsPlaying() ? " playing" : " idle") + (chooser->IsRepeating() ? " polling" : ""));
        };
        select("audition.wav", "44100");
        panel->SimulateItemHit(CFileChooser::kItemPlayButton);
        record();
        // Another file selected while playing: the audition stops first.
        select("other.wav", "22050");
        // Selecting other.wav while audition.wav plays is expected to stop the audition and reset
        // the button.
        record();
        panel->SimulateItemHit(CFileChooser::kItemPlayButton);
        record();
        // Drives the device until the audition ends by itself.
        for (int cycles = 0; Player().IsPlaying() && cycles < 10000; ++cycles) {
            AppTest::TestAudio().RunCycle(mDevice);
        }
        // One tick lets the chooser's timer see the end and reset the button.
        UL::CPeriodical::TickRepeatersForTest();
        record();
        AppTest::PressKey(name, Qt::Key_Escape);
    });
    Button(CMainWindow::kPaneImport)->SimulateHotSpotClick(10);
    EXPECT_EQ((std::vector<std::string>{"Stop playing polling", "Play idle", "Stop playing polling", "Play idle"}),
        steps);
    EXPECT_FALSE(Player().IsPlaying());
    // Escape cancelled the chooser, so pad 0 got nothing.
    EXPECT_FALSE(Controller().IsPadValid(0));
    EXPECT_TRUE(mAlerts.Take().empty());
}

TEST_F(MainWindowTest, EscapeAndTheCloseBoxQuit)
{
    Start();
    // Both ways of quitting, each with its own run of the event loop.
    for (bool const escape : {true, false}) {
        // Queued with a 0 ms timer so that it runs only once exec below has started its loop.
        QTimer::singleShot(0, mWindow, [this, escape] {
            if (escape) {
                AppTest::PressKey(mWindow, Qt::Key_Escape);
            } else {
                mWindow->close();
            }
        });
        QTimer guard;
        // If neither way quits within 10 s, the guard ends the loop with 1 and the expectation
        // fails instead of hanging.
        QObject::connect(&guard, &QTimer::timeout, [this] { mApplication->exit(1); });
        guard.start(10000);
        EXPECT_EQ(0, mApplication->exec()) << (escape ? "Escape" : "close box");
        // Quitting ends the loop with 0 but is expected to leave the window shown.
        EXPECT_TRUE(mWindow->isVisible());
    }
}

TEST_F(MainWindowTest, ThePositionIsRestoredOnScreenAndStoredAtTheEnd)
{
    // Left goes in the high 16 bits and top in the low 16 as two's complement: (100, 60) is 100 ×
    // 65536 + 60 = 6553660, and a top of −20 becomes 0xFFEC.
    struct {
        std::int32_t mLeft;
        std::int32_t mTop;
        std::int32_t mPacked;
    } const packings[] = {{100, 60, 6553660}, {100, -20, 0x0064FFEC}, {-3, 5, static_cast<std::int32_t>(0xFFFD0005)}};
    for (auto const& p : packings) {
        EXPECT_EQ(p.mPacked, CMainWindow::PackWindowPosition(p.mLeft, p.mTop));
        std::int32_t left = 0;
        std::int32_t top = 0;
        CMainWindow::UnpackWindowPosition(p.mPacked, left, top);
        EXPECT_EQ(p.mLeft, left);
        EXPECT_EQ(p.mTop, top);
    }

    // Written before Start so that Initialize finds it.
    GT::CIniProfile().Write("MainWindowPos", CMainWindow::PackWindowPosition(100, 60));
    Start();
    EXPECT_EQ(QPoint(100, 60), mWindow->pos());
    mWindow->MoveWindowTo(40, 30);
    // Shutdown is what stores the moved position.
    mApplication->Shutdown();
    EXPECT_EQ(CMainWindow::PackWindowPosition(40, 30), GT::CIniProfile().Read("MainWindowPos", std::int32_t(0)));

    // A place where the whole window does not fit on a screen is not used:
    // on no screen at all, or with only its top-left corner on one.
    QRect const screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Far off every screen, 10 pixels from the right edge, 10 pixels from the bottom, and 5 pixels
    // left of the screen: each leaves part of the window off the screen.
    QPoint const unused[] = {QPoint(30000, 30000), QPoint(screen.right() - 10, screen.top() + 10),
        QPoint(screen.left() + 10, screen.bottom() - 10), QPoint(screen.left() - 5, screen.top() + 10)};
    for (QPoint const& place : unused) {
        GT::CIniProfile().Write("MainWindowPos", CMainWindow::PackWindowPosition(place.x(), place.y()));
        // Each place gets its own Start and Shutdown, so the stored value is read afresh.
        Start();
        EXPECT_NE(place, mWindow->pos()) << place.x() << "," << place.y();
        mApplication->Shutdown();
    }
}

TEST_F(MainWindowTest, TheWindowKeepsTheSizeItsLayoutIsMadeFor)
{
    Start();
    QSize const size = mWindow->size();
    // Minimum, maximum and current size are all equal, which fixes the size.
    EXPECT_EQ(size, mWindow->minimumSize());
    EXPECT_EQ(size, mWindow->maximumSize());
    EXPECT_FALSE(mWindow->windowFlags() & Qt::WindowMaximizeButtonHint);
    // (Maximising is the window manager's business; the window tells it
    // that the window has one size only, and a session under a window
    // manager shows that it is kept.)
    mWindow->resize(size.width() + 200, size.height() + 100);
    ProcessEvents();
    EXPECT_EQ(size, mWindow->size());
}

TEST_F(MainWindowTest, TheAboutBoxShowsTheVersionUntilOk)
{
    Start();
    std::string caption;
    bool iconLoaded = false;
    QWidget* owner = nullptr;
    QPoint offset;
    QSize shown;
    QSize afterResize;
    AppTest::WhenModal<UL::CWindow>([&](UL::CWindow* box) {
        owner = box->parentWidget();
        // The offset of the box's centre from the window's centre, measured on the frames.
        offset = box->frameGeometry().center() - mWindow->frameGeometry().center();
        // Its panes sit at fixed places: a larger box would only add blank.
        shown = box->size();
        // Asked to grow by 200 × 100; afterResize is expected to equal shown.
        box->resize(shown + QSize(200, 100));
        ProcessEvents();
        afterResize = box->size();
        caption = box->FindPaneByID<UL::CCaption>(UL::FourCharCode("VERS"))->GetDescriptor();
        iconLoaded = box->FindPaneByID<UL::CBundleIconView>(UL::FourCharCode("ICON"))->HasIcon();
        box->close();  // the close box acts as OK
    });
    QAction* const about = mWindow->FindCommandAction(UL::kCommandAbout);
    ASSERT_NE(nullptr, about);
    about->trigger();
    EXPECT_EQ(std::string("Version ") + CTrellinApp::GetVersionString(), caption);
    EXPECT_TRUE(iconLoaded);
    // A dialog of the main window, centred on it.
    EXPECT_EQ(mWindow, owner);
    // Up to 2 pixels off allows for halving odd sizes when centring.
    EXPECT_LE(offset.manhattanLength(), 2);
    EXPECT_EQ(shown, afterResize);
}

TEST_F(MainWindowTest, HelpOpensTheDocumentBesideTheProgramAndNothingWhenItIsMissing)
{
    EXPECT_EQ(static_cast<UL::CommandT>(0x406A0000 - 1), CTrellinApp::ToHelpCommand(1));
    std::vector<std::string> opened;
    // Opening a document goes through this recorder, which keeps the path and reports success, so
    // nothing is launched; the opener it replaces is put back after the loop.
    GT::FShellOpener const standard = GT::SetShellOpener([&opened](std::string const& path) {
        opened.push_back(path);
        return true;
    });
    // The help document's name comes from the string lists; the string-list
    // file itself stands in for a document that is there.
    std::string const lists = mScratch / "lists.txt";
    // First a help name that does not exist, then one that does; only the second may reach the
    // opener.
    for (std::string const name : {"NoSuchHelp.html", "StringLists.txt"}) {
        std::string const line = "1000 2 " + name + "\n";
        QxTest::WriteFile(lists, QxTest::CBytes(line.begin(), line.end()));
        // After the reload the application's strings come from this file, whose one line names the
        // help document.
        ASSERT_TRUE(UL::CStringLists::Reload(lists));
        Start();
        QAction* const help = mWindow->FindCommandAction(mApplication->GetHelpCommand());
        ASSERT_NE(nullptr, help);
        EXPECT_EQ("QX Card Utility Help", help->text().toStdString());
        help->trigger();
        // Shut down so that the next round starts afresh with the reloaded strings.
        mApplication->Shutdown();
    }
    GT::SetShellOpener(standard);
    // Back to the default strings, so later tests see the usual texts.
    UL::CStringLists::ResetToDefaults();
    // The document is looked for beside the program, not beside the lists file: only the program
    // folder's StringLists.txt was opened.
    EXPECT_EQ(std::vector<std::string>{GT::GetModuleDirectoryNameX() + "/StringLists.txt"}, opened);
    EXPECT_TRUE(mAlerts.Take().empty());
}

} // namespace
