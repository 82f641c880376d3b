// The volume pop-up over a fake volume source: what it lists, what it
// selects, and when it tells its listener.

#include <gtest/gtest.h>

#include "Linux/AppTestSupport.h"
#include "Linux/FakeVolumeSourceSupport.h"
#include "Linux/Source/TrellinApp.h"
#include "Linux/Source/VolumePopup.h"
#include "UL/Com/Exception.h"

namespace {

class CCountingListener : public UL::IListener {
public:
    void ListenToMessage(UL::MessageT message, void*) override { mMessages.push_back(message); }
    std::vector<UL::MessageT> mMessages;
};

class VolumePopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTest::TestApplication();
        mDisk = mSource->Mount("Disk", "/");
        mSource->Mount("Empty", "/media/user/EMPTY", 0);
        mCard = mSource->Mount("CARD", "/media/user/CARD");
        mPopup.reset(new CVolumePopup(kMessage));
        mPopup->FinishCreateSelf();
        mPopup->AddListener(&mListener);
    }

    static constexpr UL::MessageT kMessage = UL::FourCharCode("Vpop");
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
    EXPECT_EQ(2, mPopup->GetValue());
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    EXPECT_EQ("/media/user/CARD", mPopup->GetSelectedPath());

    // A path no volume has, or none, keeps the selection; a menu rebuilt
    // without a path keeps the stored volume even when its place moved.
    mPopup->SetupVolumeMenu("/media/user/GONE");
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    mSource->Unmount(mDisk);
    mListener.mMessages.clear();
    mPopup->SetupVolumeMenu(nullptr);
    EXPECT_EQ((std::vector<std::string>{"CARD"}), mPopup->GetMenuItems());
    EXPECT_EQ(1, mPopup->GetValue());
    EXPECT_EQ(mCard, mPopup->GetSelectedRefNum());
    EXPECT_TRUE(mListener.mMessages.empty());
}

TEST_F(VolumePopupTest, ChoosingTellsOnceWithTheSelectionAlreadyStored)
{
    mPopup->SetupVolumeMenu(nullptr);
    std::string seen;
    struct CChecker : UL::IListener {
        CVolumePopup* mPopup;
        std::string* mSeen;
        void ListenToMessage(UL::MessageT, void*) override { *mSeen = mPopup->GetSelectedPath(); }
    } checker;
    checker.mPopup = mPopup.get();
    checker.mSeen = &seen;
    mPopup->AddListener(&checker);
    AppTest::PressKey(mPopup.get(), Qt::Key_Down);  // nothing selected -> "Disk"
    AppTest::PressKey(mPopup.get(), Qt::Key_Down);  // -> "CARD"
    EXPECT_EQ((std::vector<UL::MessageT>{kMessage, kMessage}), mListener.mMessages);
    EXPECT_EQ("/media/user/CARD", seen);
    mPopup->RemoveListener(&checker);
}

TEST_F(VolumePopupTest, TellsWhenTheSelectedVolumeGoesAndComesBackOnly)
{
    mPopup->SetupVolumeMenu("/media/user/CARD");
    VolumeRefNum const stick = mSource->Mount("STICK", "/media/user/STICK");
    mSource->Unmount(stick);
    mSource->Unmount(mDisk);
    EXPECT_TRUE(mListener.mMessages.empty());

    mSource->Unmount(mCard);
    EXPECT_EQ(1u, mListener.mMessages.size());
    EXPECT_EQ("/media/user/CARD", mPopup->GetSelectedPath());

    VolumeRefNum const again = mSource->Mount("CARD", "/media/user/CARD");
    EXPECT_EQ(2u, mListener.mMessages.size());
    EXPECT_EQ(again, mPopup->GetSelectedRefNum());
}

} // namespace
