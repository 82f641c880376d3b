// Modal dialogs on Qt's offscreen platform, each answered from a timer the
// way a user would: a message box, a progress window's Cancel button, the
// modal dialog handler, the folder chooser and a file dialog with a panel.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "UL/Com/ProgressBar.h"
#include "UL/Com/TextDialog.h"
#include "UL/Linux/Application.h"
#include "UL/Linux/Barrier.h"
#include "UL/Linux/Controls.h"
#include "UL/Linux/DialogHandler.h"
#include "UL/Linux/DirectoryDialog.h"
#include "UL/Linux/FilePanelDialog.h"
#include "UL/Linux/ProgressWindow.h"

namespace {

// Makes one QApplication on the first call and keeps it for the whole run; argc and argv are
// static because QApplication holds on to them for its lifetime.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "DialogsTest";
    static char* argv[] = {name, nullptr};
    static QApplication* sApp = new QApplication(argc, argv);
    return *sApp;
}

// Waits, from inside the modal loop of whatever opens next, until a modal
// widget of type T is up and acts on it once.
template <typename T>
void WhenModal(std::function<void(T*)> act)
{
    // The timer has no parent, so deleteLater frees it once it has acted or given up.
    QTimer* const poll = new QTimer;
    auto const started = std::chrono::steady_clock::now();
    // The timer is started before the call that opens the dialog and fires inside that call's
    // modal loop, every 20 ms, until a modal widget of type T is active.
    QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
        T* const widget = qobject_cast<T*>(QApplication::activeModalWidget());
        // After 20 seconds the poll stops without acting, whatever is open.
        bool const late = std::chrono::steady_clock::now() - started > std::chrono::seconds(20);
        if (widget == nullptr && !late)
            return;
        poll->stop();
        poll->deleteLater();
        if (widget != nullptr)
            act(widget);
    });
    poll->start(20);
}

// Creates the folder under XDG_RUNTIME_DIR, with any missing parents, and returns its path.
std::string PrivateFolder(char const* name)
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string const path = std::string(runtime != nullptr ? runtime : "/nonexistent") + "/" + name;
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before any widget is made; the factories installed here are
        // removed in TearDown.
        App();
        UL::InstallQtFactories();
    }
    void TearDown() override { UL::UninstallQtFactories(); }
};

// The progress window shown now, or null.
UL::CProgressWindow* ShownProgressWindow()
{
    // Skips hidden progress windows and returns the first visible one found.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<UL::CProgressWindow*>(widget))
            if (window->isVisible())
                return window;
    return nullptr;
}

QAbstractButton* ButtonNamed(QMessageBox* box, char const* text)
{
    // Matches the button's text exactly; returns null if no button has it.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

TEST_F(DialogsTest, MessageBoxAnswersTheButtonClickedAndCancelOnEscape)
{
    using D = UL::ITextDialog;
    UL::CTextDialog dialog;

    std::string informative;
    // The action reads the box's texts and clicks No, so Ask returns only after that click.
    WhenModal<QMessageBox>([&informative](QMessageBox* box) {
        informative = box->informativeText().toStdString();
        ButtonNamed(box, "No")->click();
    });
    // The formatted message goes to the informative text, and No on a yes-no-cancel box answers
    // No.
    EXPECT_EQ(D::ResultNo, dialog.Ask(D::TypeYesNoCancel, D::IconCaution, "Pad %d", 4));
    EXPECT_EQ("Pad 4", informative);

    struct {
        D::EType type;
        std::int32_t result;
    } const dismissed[] = {
        {D::TypeOk, D::ResultOk},
        {D::TypeOkCancel, D::ResultCancel},
        {D::TypeYesNo, D::ResultNo},
        {D::TypeYesNoCancel, D::ResultCancel},
    };
    // Escape answers the box's dismissing choice: Ok for a lone OK, Cancel where there is a
    // Cancel, and No for yes-no.
    for (auto const& c : dismissed) {
        WhenModal<QMessageBox>([](QMessageBox* box) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
        });
        EXPECT_EQ(c.result, dialog.Ask(c.type, D::IconNote, std::string("Escape?"))) << c.type;
    }

    // The window's close button dismisses like Escape.
    WhenModal<QMessageBox>([](QMessageBox* box) { box->close(); });
    EXPECT_EQ(D::ResultCancel, dialog.Ask(D::TypeOkCancel, D::IconStop, std::string("Close?")));
}

// A file or folder name that looks like HTML is shown as the characters it
// is made of, in every text of a message box and in the progress text.
TEST_F(DialogsTest, MessageBoxShowsEveryTextAsPlainText)
{
    std::string const text = "Cannot read <b>Kick</b> <a href=\"https://example.com/\">here</a>.wav";
    std::vector<std::pair<std::string, Qt::TextFormat>> shown;
    // Collects every non-empty label's text and format before accepting the box.
    WhenModal<QMessageBox>([&shown](QMessageBox* box) {
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shown.emplace_back(label->text().toStdString(), label->textFormat());
        box->accept();
    });
    UL::CTextDialog().Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconCaution, text);
    ASSERT_FALSE(shown.empty());
    bool textShown = false;
    for (auto const& label : shown) {
        EXPECT_EQ(Qt::PlainText, label.second) << label.first;
        // The message must appear exactly as given, its tags shown as characters.
        textShown = textShown || label.first == text;
    }
    EXPECT_TRUE(textShown);

    // So does the progress text, which names the file at work.
    UL::CProgressBar bar;
    bar.Start();
    bar.SetText(text);
    UL::CProgressWindow* const window = ShownProgressWindow();
    ASSERT_NE(nullptr, window);
    // The progress text pane must be a plain-text caption showing the same characters.
    auto* const caption = window->FindPaneByID<UL::CCaption>(UL::kProgressTextPane);
    EXPECT_EQ(Qt::PlainText, caption->textFormat());
    EXPECT_EQ(text, caption->text().toStdString());
    bar.Stop();
}

// A dialog of the modal handler, a message box and a progress window open as
// dialogs of the window in front, centred on it and wholly on the screen's available area,
// wherever that window stands.
TEST_F(DialogsTest, DialogsOpenCentredOnTheirWindowAndWhollyOnTheScreen)
{
    // Resource 1101 builds a 320 by 200 window, which the modal handler below opens as its dialog.
    UL::CWindowResources::Register(1101, [](UL::CCommander* super) -> UL::CWindow* {
        UL::CWindow* const window = new UL::CWindow(super);
        window->SetContentSize(320, 200);
        return window;
    });
    UL::CWindow main;
    main.SetContentSize(400, 300);
    // The three places put the main window mid-screen, at the top left corner and partly off the
    // available area.
    QRect const area = QGuiApplication::primaryScreen()->availableGeometry();
    struct {
        char const* mName;
        QPoint mAt;
    } const cases[] = {
        {"in the middle", QPoint(area.left() + 150, area.top() + 100)},
        {"at the top left", area.topLeft()},
        {"partly past the bottom right", area.bottomRight() - QPoint(100, 80)},
    };
    // Under a window manager a window gets its frame a moment after it is
    // shown.
    auto const settle = [](QWidget* window) {
        QElapsedTimer waited;
        waited.start();
        // Waits at least 100 ms and at most a second, stopping earlier once the frame differs from
        // the client geometry.
        while (waited.elapsed() < 1000 && (window->frameGeometry() == window->geometry() || waited.elapsed() < 100))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    auto const centred = [&main](QRect const& frame) {
        // The centres may differ by at most 2 pixels in total, which allows for rounding.
        QPoint const offset = frame.center() - main.frameGeometry().center();
        return ::testing::AssertionResult(offset.manhattanLength() <= 2)
            << "off by " << offset.x() << "," << offset.y();
    };
    auto const fits = [area](QRect const& frame) { return area.contains(frame); };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.mName);
        main.move(c.mAt);
        main.show();
        settle(&main);
        QElapsedTimer placed;
        placed.start();
        // A window manager may place the window after show, so the test waits up to a second for
        // it to reach the point asked for.
        while (main.frameGeometry().topLeft() != c.mAt && placed.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Centring is only checked when the main window lies wholly on the area; otherwise only
        // fitting on the screen is checked.
        bool const room = area.contains(main.frameGeometry());

        {
            // Scoped so the handler and its dialog are gone before the next check.
            UL::CCarbonDialogHandler handler(1101, nullptr, "");
            UL::CWindow* const dialog = handler.GetDialog();
            dialog->show();
            settle(dialog);
            // The dialog must be a dialog window of the main window, not a free top-level one.
            EXPECT_EQ(&main, dialog->parentWidget());
            EXPECT_TRUE(dialog->isWindow());
            EXPECT_EQ(Qt::Dialog, dialog->windowType());
            EXPECT_TRUE(fits(dialog->frameGeometry()));
            if (room) {
                EXPECT_TRUE(centred(dialog->frameGeometry()));
            }
        }

        QWidget* parent = nullptr;
        QRect frame;
        // Records the box's parent and frame once it settles, then accepts it so Ask returns.
        WhenModal<QMessageBox>([&parent, &frame, &settle](QMessageBox* box) {
            settle(box);
            parent = box->parentWidget();
            frame = box->frameGeometry();
            box->accept();
        });
        UL::CTextDialog().Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconNote, std::string("Where am I?"));
        EXPECT_EQ(&main, parent);
        EXPECT_TRUE(fits(frame));
        if (room) {
            EXPECT_TRUE(centred(frame));
        }

        {
            UL::CProgressBar bar;
            bar.Start();
            UL::CProgressWindow* const progress = ShownProgressWindow();
            ASSERT_NE(nullptr, progress);
            settle(progress);
            EXPECT_EQ(&main, progress->parentWidget());
            EXPECT_TRUE(fits(progress->frameGeometry()));
            if (room) {
                EXPECT_TRUE(centred(progress->frameGeometry()));
            }
            // Stopping closes the window before the main window moves again.
            bar.Stop();
        }
        main.hide();
    }
}

TEST_F(DialogsTest, CancelPressedDuringAPumpedOperationIsSeen)
{
    UL::CProgressBar bar;
    bar.SetCancelable(true);
    bar.SetTitle("Importing...");
    // 100000 positions give 100 per shown step of 1000, so events are handled only about once in
    // 100 SetPosition calls.
    bar.SetRange(100000);
    bar.Start();
    ASSERT_TRUE(bar.IsOpen());

    UL::CProgressWindow* const window = ShownProgressWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ("Importing...", window->GetDescriptor());
    auto* const cancel = window->FindPaneByID<UL::CPushButton>(UL::kProgressCancelPane);
    // The click is queued on the cancel button for 50 ms later and happens inside the event
    // handling that SetPosition does.
    QTimer::singleShot(50, cancel, [cancel] { cancel->click(); });

    bool canceled = false;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Positions wrap at 100000, so the loop can run until the cancel is seen or the 20-second
    // deadline passes; the 1 ms sleep lets the timer come due.
    for (std::int32_t position = 0; !canceled && std::chrono::steady_clock::now() < deadline; ++position) {
        bar.SetPosition(position % 100000);
        canceled = bar.IsCanceled();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(canceled);
    auto* const indicator = window->FindPaneByID<QProgressBar>(UL::kProgressBarPane);
    // The indicator shows the scaled 1000 steps, not the bar's range.
    EXPECT_EQ(1000, indicator->maximum());
    bar.Stop();
    EXPECT_FALSE(bar.IsOpen());
    // Start after Stop clears the cancel flag.
    bar.Start();
    EXPECT_FALSE(bar.IsCanceled());
    bar.Stop();
}

TEST_F(DialogsTest, ProgressCloseBoxCancelsOnlyTheCancelableForm)
{
    // Closing the window cancels a cancelable bar and leaves a plain one uncanceled.
    for (bool cancelable : {false, true}) {
        UL::CProgressBar bar;
        bar.SetCancelable(cancelable);
        bar.Start();
        if (UL::CProgressWindow* const window = ShownProgressWindow())
            window->close();
        EXPECT_EQ(cancelable, bar.IsCanceled());
        bar.Stop();
    }
}

TEST_F(DialogsTest, DialogHandlerReturnsTheLastMessageUntilOk)
{
    // An id with no registered resource throws.
    EXPECT_THROW(UL::CCarbonDialogHandler(4242, nullptr, ""), UL::CException);

    UL::CWindowResources::Register(1001, [](UL::CCommander* super) -> UL::CWindow* {
        UL::CWindow* const window = new UL::CWindow(super);
        window->SetContentSize(200, 80);
        // Clicking OK broadcasts 900 and clicking Other broadcasts 77.
        window->AddPane(UL::FourCharCode("OKbt"), new UL::CPushButton(900, "OK"),
            GT::CRectT<std::int32_t>(100, 40, 180, 66));
        window->AddPane(UL::FourCharCode("Othr"), new UL::CPushButton(77, "Other"),
            GT::CRectT<std::int32_t>(10, 40, 90, 66));
        return window;
    });
    UL::CCarbonDialogHandler handler(1001, nullptr, "");
    handler.GetDialog()->show();
    auto* const other = handler.GetDialog()->FindPaneByID<UL::CPushButton>(UL::FourCharCode("Othr"));
    auto* const ok = handler.GetDialog()->FindPaneByID<UL::CPushButton>(UL::FourCharCode("OKbt"));
    // Other is clicked at 30 ms and OK at 120 ms, both while DoDialog is handling events.
    QTimer::singleShot(30, other, [other] { other->click(); });
    QTimer::singleShot(120, ok, [ok] { ok->click(); });

    std::vector<UL::MessageT> seen;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    UL::MessageT message = 0;
    // DoDialog returns the last message broadcast. The loop keeps each change once, so the message
    // just before 900 must be 77.
    while (message != 900 && std::chrono::steady_clock::now() < deadline) {
        message = handler.DoDialog();
        if (seen.empty() || seen.back() != message)
            seen.push_back(message);
    }
    EXPECT_EQ(900, message);
    EXPECT_EQ(77, seen[seen.size() - 2]);
    // The message stays until another control broadcasts.
    handler.SetSleepTime(0);
    EXPECT_EQ(900, handler.DoDialog());
}

TEST_F(DialogsTest, FolderChooserAnswersTheChosenFolderOrNothing)
{
    std::string const root = PrivateFolder("chooser");
    // The folder to choose, made before the chooser opens.
    std::string const card = root + "/OLDCARD";
    QDir().mkpath(QString::fromStdString(card));

    std::string title;
    WhenModal<QFileDialog>([&title, card](QFileDialog* dialog) {
        title = dialog->windowTitle().toStdString();
        // The dialog's folder model loads on another thread and moves the
        // selection (and the name field) when it arrives: let it settle, then
        // type the folder's path as a user would.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(card));
        // A wrong path would bring up the dialog's warning box: close it, so
        // the checks below fail instead of the test waiting for ever.
        QPointer<QFileDialog> const owner(dialog);
        QTimer::singleShot(3000, [owner] {
            QMessageBox* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (owner && box != nullptr && box->parentWidget() == owner)
                box->reject();
        });
        // Accepting with the typed path chooses that folder.
        static_cast<QDialog*>(dialog)->accept();
    });
    UL::CDirectoryDialog chooser;
    std::string path;
    // 0 means a folder was chosen; the 300-character title reaches the dialog cut to 255.
    EXPECT_EQ(0, chooser.Ask(root, std::string(300, 'p'), path));
    EXPECT_EQ(card, path);
    EXPECT_EQ(255u, title.size());

    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    path = "unchanged";
    // When the dialog is rejected, Ask returns 1 and leaves the path as it was.
    EXPECT_EQ(1, chooser.Ask("", "Select QX-310 Card", path));
    EXPECT_EQ("unchanged", path);
}

class CPanelDialog : public UL::CFilePanelDialog {
public:
    // Two rows, with items 7 and 8, the second offering AIFF and WAV, and a Play button, item 13.
    CPanelDialog() : UL::CFilePanelDialog(ModeOpen)
    {
        AddRow(1, "Format:", 7);
        AddRow(2, "Kind:", 8, true, {"AIFF", "WAV"});
        AddPushButton(13, "Play");
    }
    std::vector<std::vector<std::string>> mSelections;
    std::vector<std::int16_t> mHits;
    int mStarts = 0;
    int mEnds = 0;

protected:
    void OnStart() override
    {
        ++mStarts;
        // Play starts disabled until a single file is selected.
        SetItemEnabled(13, false);
    }
    void OnSelectionChanged(std::vector<std::string> const& paths) override
    {
        mSelections.push_back(paths);
        // Shows the chosen name after its last slash. With no slash, rfind gives npos and npos + 1
        // wraps to 0, so the whole path shows.
        SetItemText(7, paths.size() == 1 ? paths[0].substr(paths[0].rfind('/') + 1) : "");
        SetItemEnabled(13, paths.size() == 1);
        // A name containing bad throws after the panel is updated, so the test can check that the
        // dialog catches a failing hook.
        if (paths.size() == 1 && paths[0].find("bad") != std::string::npos)
            throw UL::CException(UL::kAssertError);
    }
    void OnItemHit(std::int16_t item) override { mHits.push_back(item); }
    void OnTerminate() override { ++mEnds; }
};

TEST_F(DialogsTest, FileDialogPanelFollowsTheSelectionAndSurvivesAFailingHook)
{
    std::string const folder = PrivateFolder("panel");
    // Empty files; only their names matter.
    for (char const* name : {"kick.wav", "bad.aif"}) {
        QFile file(QString::fromStdString(folder + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CPanelDialog dialog;
    dialog.SetDirectory(folder);
    // The barrier's count before the dialog opens, so exactly one catch can be checked.
    int const caughtBefore = UL::CExceptionBarrier::CaughtCount();
    std::string shown;
    bool playEnabled = false;
    WhenModal<QFileDialog>([&](QFileDialog* qt) {
        // Typed into the name field, as a user would.
        QLineEdit* const name = qt->findChild<QLineEdit*>("fileNameEdit");
        // Each typed name is handled as a selection: bad.aif throws inside the hook, then kick.wav
        // follows.
        name->setText("bad.aif");
        QApplication::processEvents();
        name->setText("kick.wav");
        QApplication::processEvents();
        // Read while the dialog is still open, after kick.wav was selected.
        shown = dialog.GetItemText(7);
        playEnabled = dialog.IsItemEnabled(13);
        // A simulated hit reaches OnItemHit as a click would.
        dialog.SimulateItemHit(13);
        // Choice 2 of item 8 reads as WAV, so choices count from 1.
        dialog.SetItemValue(8, 2);
        static_cast<QDialog*>(qt)->accept();
    });
    ASSERT_TRUE(dialog.Ask());
    EXPECT_EQ(folder + "/kick.wav", dialog.GetSelectedPath());
    EXPECT_EQ("kick.wav", shown);
    EXPECT_TRUE(playEnabled);
    EXPECT_EQ(std::vector<std::int16_t>{13}, dialog.mHits);
    EXPECT_EQ(2, dialog.GetItemValue(8));
    EXPECT_EQ("WAV", dialog.GetItemText(8));
    EXPECT_EQ(1, dialog.mStarts);
    EXPECT_EQ(1, dialog.mEnds);
    // The barrier caught the throw from bad.aif once, and the dialog went on.
    EXPECT_EQ(caughtBefore + 1, UL::CExceptionBarrier::CaughtCount());
    // An unknown item has no kind, and setting its text throws.
    EXPECT_EQ(UL::CFilePanelDialog::ItemNone, dialog.GetItemKind(99));
    EXPECT_THROW(dialog.SetItemText(99, "x"), UL::CException);
}

} // namespace
