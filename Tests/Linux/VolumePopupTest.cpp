// The volume pop-up over a fake volume source: what it lists, what it
// selects, and when it tells its listener.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>
#include <functional>

#include "Linux/AppTestSupport.h"
#include "Linux/FakeVolumeSourceSupport.h"
#include "Linux/Source/TrellinApp.h"
#include "Linux/Source/VolumePopup.h"
#include "UL/Com/Exception.h"

namespace {

// Keeps every message in arrival order, so tests can compare the exact sequence and count of
// notifications.
class CCountingListener : public UL::IListener {
public:
    void ListenToMessage(UL::MessageT message, void*) override { mMessages.push_back(message); }
    std::vector<UL::MessageT> mMessages;
};

class VolumePopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called for the application it provides, which the pop-up widget needs before it is made.
        AppTest::TestApplication();
        mDisk = mSource->Mount("Disk", "/");
        // Mounted with size 0: the menu leaves it out, so the items are only "Disk" and "CARD".
        mSource->Mount("Empty", "/media/user/EMPTY", 0);
        mCard = mSource->Mount("CARD", "/media/user/CARD");
        // The pop-up sends kMessage to its listeners; mListener is added last so that setting up
        // sends it nothing.
        mPopup.reset(new CVolumePopup(kMessage));
        mPopup->FinishCreateSelf();
        mPopup->SetVolumes(&mSource.Volumes());
        mPopup->AddListener(&mListener);
    }

    static constexpr UL::MessageT kMessage = UL::FourCharCode("Vpop");
    // The message of the plain bank pop-up in the closed-pop-up test, kept apart from kMessage so
    // the listener can tell the two senders apart.
    static constexpr UL::MessageT kBankMessage = UL::FourCharCode("Bank");
    AppTest::CScopedFakeVolumeSource mSource;
    std::unique_ptr<CVolumePopup> mPopup;
    CCountingListener mListener;
    VolumeRefNum mDisk = 0;
    VolumeRefNum mCard = 0;
};

TEST_F(VolumePopupTest, ListsVolumesOfSomeSizeAndSelectsByPathWithoutTelling)
{
    mPopup->SetupVolumeMenu("/media/user/CARD");
    EXPECT_EQ((std::vector<std::string>{"Disk", "CARD"}), mPopup->GetMenuItems());
    // Values count from 1: "CARD" is the second item, so the value is 2.
    EXPECT_EQ(2, mPopup->GetValue());
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    EXPECT_EQ("/media/user/CARD", mPopup->GetSelectedPath());

    // A path no volume has, or none, keeps the selection; a menu rebuilt
    // without a path keeps the stored volume even when its place moved.
    mPopup->SetupVolumeMenu("/media/user/GONE");
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    // Unmounting "Disk" moves "CARD" from place 2 to place 1. The messages are cleared afterwards,
    // so the check below covers only the rebuild.
    mSource->Unmount(mDisk);
    mListener.mMessages.clear();
    // With no path, the rebuild selects by the stored ref num: "CARD" is found at value 1, and
    // nothing is sent.
    mPopup->SetupVolumeMenu(nullptr);
    EXPECT_EQ((std::vector<std::string>{"CARD"}), mPopup->GetMenuItems());
    EXPECT_EQ(1, mPopup->GetValue());
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    EXPECT_TRUE(mListener.mMessages.empty());
}

TEST_F(VolumePopupTest, ChoosingInTheMenuTellsOnceWithTheSelectionAlreadyStored)
{
    mPopup->SetupVolumeMenu(nullptr);
    std::string seen;
    // Reads the selection while the notification is being handled, which shows the path is stored
    // before any listener is told.
    struct CChecker : UL::IListener {
        CVolumePopup* mPopup;
        std::string* mSeen;
        void ListenToMessage(UL::MessageT, void*) override { *mSeen = mPopup->GetSelectedPath(); }
    } checker;
    checker.mPopup = mPopup.get();
    checker.mSeen = &seen;
    mPopup->AddListener(&checker);
    mPopup->show();
    AppTest::ChooseInMenu(mPopup.get(), "CARD");
    EXPECT_EQ((std::vector<UL::MessageT>{kMessage}), mListener.mMessages);
    EXPECT_EQ("/media/user/CARD", seen);
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    // Removed before the local checker goes out of scope, since the pop-up outlives it.
    mPopup->RemoveListener(&checker);
}

// A closed pop-up, the card's or the bank's, changes only through its menu:
// the wheel, the moving keys and typed letters leave it as it is, and the
// opening keys open the menu, rebuilt as for a click.
TEST_F(VolumePopupTest, AClosedPopupMovesOnlyThroughItsMenu)
{
    // A plain pop-up button held to the same closed-pop-up rules. Value 2 is "B", and it shares
    // mListener, so a message from either pop-up fails the later checks.
    UL::CPopupButton bank(kBankMessage);
    bank.SetMenuItems({"A", "B", "C", "D"});
    bank.SetValue(2);
    bank.AddListener(&mListener);
    mPopup->SetupVolumeMenu("/media/user/CARD");
    mPopup->show();
    bank.show();

    // Builds an action that sends one wheel event at widget point (5, 5) with the given vertical
    // delta; 120 is one wheel notch.
    auto const wheel = [](int delta) {
        return [delta](QWidget* widget) {
            QWheelEvent event(QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &event);
            AppTest::ProcessEvents();
        };
    };
    auto const key = [](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [code, modifiers](QWidget* widget) { AppTest::PressKey(widget, code, modifiers); };
    };
    // A typed letter comes with its text, which is what a search by name
    // goes by; "d" starts "Disk" on the card's pop-up and "D" on the bank's.
    auto const letter = [](int code, char const* text) {
        return [code, text](QWidget* widget) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString::fromLatin1(text));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString::fromLatin1(text));
            QApplication::sendEvent(widget, &release);
            AppTest::ProcessEvents();
        };
    };
    struct {
        char const* mName;
        std::function<void(QWidget*)> mAct;
    } const moves[] = {
        {"wheel down", wheel(-120)}, {"wheel up", wheel(120)}, {"Down", key(Qt::Key_Down)}, {"Up", key(Qt::Key_Up)},
        {"Page Down", key(Qt::Key_PageDown)}, {"Page Up", key(Qt::Key_PageUp)}, {"Home", key(Qt::Key_Home)},
        {"End", key(Qt::Key_End)}, {"letter d", letter(Qt::Key_D, "d")},
    };
    // Every move is tried on both pop-ups; after each one the value must still be 2 and the menu
    // closed.
    for (UL::CPopupButton* const popup : {static_cast<UL::CPopupButton*>(mPopup.get()), &bank}) {
        for (auto const& move : moves) {
            SCOPED_TRACE(move.mName);
            move.mAct(popup);
            EXPECT_EQ(2, popup->GetValue());
            EXPECT_FALSE(popup->view()->isVisible());
        }
    }
    // The volume pop-up's stored ref num and path are unchanged too, not only its menu position.
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    EXPECT_EQ("/media/user/CARD", mPopup->GetSelectedPath());
    EXPECT_TRUE(mListener.mMessages.empty());

    struct {
        char const* mName;
        int mKey;
        Qt::KeyboardModifiers mModifiers;
    } const openers[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier},
    };
    for (auto const& opener : openers) {
        SCOPED_TRACE(opener.mName);
        // Mounted before each opener, so "STICK" shows in the menu only if opening rebuilds the
        // list. It is unmounted afterwards, so each opener starts from "Disk" and "CARD" again.
        VolumeRefNum const stick = mSource->Mount("STICK", "/media/user/STICK");
        for (UL::CPopupButton* const popup : {static_cast<UL::CPopupButton*>(mPopup.get()), &bank}) {
            AppTest::PressKey(popup, opener.mKey, opener.mModifiers);
            EXPECT_TRUE(popup->view()->isVisible());
            // Closing the menu without choosing must leave the value at 2.
            popup->hidePopup();
            AppTest::ProcessEvents();
            EXPECT_EQ(2, popup->GetValue());
        }
        EXPECT_EQ((std::vector<std::string>{"Disk", "CARD", "STICK"}), mPopup->GetMenuItems());
        mSource->Unmount(stick);
    }
    EXPECT_TRUE(mListener.mMessages.empty());

    // Choosing "D" gives value 4 and exactly one kBankMessage, with none from the volume pop-up.
    AppTest::ChooseInMenu(&bank, "D");
    EXPECT_EQ(4, bank.GetValue());
    EXPECT_EQ((std::vector<UL::MessageT>{kBankMessage}), mListener.mMessages);
}

TEST_F(VolumePopupTest, TellsWhenTheSelectedVolumeGoesAndComesBackOnly)
{
    mPopup->SetupVolumeMenu("/media/user/CARD");
    // Mounting and unmounting volumes other than the selected one sends nothing.
    VolumeRefNum const stick = mSource->Mount("STICK", "/media/user/STICK");
    mSource->Unmount(stick);
    mSource->Unmount(mDisk);
    EXPECT_TRUE(mListener.mMessages.empty());

    // Losing the selected volume sends one message but keeps its path, so it can be found again.
    mSource->Unmount(mCard);
    EXPECT_EQ(1u, mListener.mMessages.size());
    EXPECT_EQ("/media/user/CARD", mPopup->GetSelectedPath());

    // A volume mounted again at the stored path sends a second message, and the pop-up takes the
    // ref num that this mount returned.
    VolumeRefNum const again = mSource->Mount("CARD", "/media/user/CARD");
    EXPECT_EQ(2u, mListener.mMessages.size());
    EXPECT_EQ(again, mPopup->GetSelectedRefNum());
}

} // namespace
