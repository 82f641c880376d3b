/*
 * Tests the volume events of a fake volume source and the volumes of the mount-table source. A
 * handler added to the events is told each mount and unmount by reference number from then on;
 * volumes known when it was added are not announced. A removed handler is called no more, even
 * when another handler removes it during a dispatch. The mount-table source lists the general
 * tools' drives, and each is found again by its reference number.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GT/Linux/FileSystem.h"
#include "Linux/AppTestSupport.h"
#include "Linux/FakeVolumeSourceSupport.h"
#include "Linux/Source/VolumeSource.h"

namespace {

// The kind and reference number each handler call got, in the order of the calls.
typedef std::vector<std::pair<CVolumeEvents::EKind, VolumeRefNum> > CEventLog;

TEST(VolumeEventsTest, MountsAndUnmountsAreAnnouncedByReferenceNumber)
{
    AppTest::CScopedFakeVolumeSource source;
    VolumeRefNum const disk = source->Mount("Disk", "/");
    CEventLog log;
    int const token = source.Volumes().GetEvents().AddHandler(
        [&log](CVolumeEvents::EKind kind, VolumeRefNum refNum) { log.push_back(std::make_pair(kind, refNum)); });

    // The events took the source's volumes as known: the disk was mounted
    // before the handler and is not announced.
    VolumeRefNum const card = source->Mount("CARD", "/media/user/CARD");
    source->Unmount(card);
    VolumeRefNum const again = source->Mount("CARD", "/media/user/CARD");
    // A remount gets a new reference number, so the log tells the two mounts of the card apart.
    EXPECT_NE(card, again);
    // The expected log holds no entry for this call.
    source.Volumes().GetEvents().Check();  // nothing changed: nothing sent
    source->Unmount(disk);

    CEventLog const expected = {{CVolumeEvents::kMounted, card}, {CVolumeEvents::kUnmounted, card},
        {CVolumeEvents::kMounted, again}, {CVolumeEvents::kUnmounted, disk}};
    EXPECT_EQ(expected, log);

    source.Volumes().GetEvents().RemoveHandler(token);
    // Once its handler is removed, this unmount adds nothing to the log.
    source->Unmount(again);
    EXPECT_EQ(expected, log);
}

TEST(VolumeEventsTest, AHandlerMayRemoveAnotherDuringTheDispatch)
{
    AppTest::CScopedFakeVolumeSource source;
    int calls = 0;
    int second = 0;
    int const first = source.Volumes().GetEvents().AddHandler([&](CVolumeEvents::EKind, VolumeRefNum) {
        ++calls;
        source.Volumes().GetEvents().RemoveHandler(second);
    });
    // The first handler reads second by reference when it runs, so it removes this handler; the
    // mount below must not call it.
    second = source.Volumes().GetEvents().AddHandler([&](CVolumeEvents::EKind, VolumeRefNum) { ADD_FAILURE() << "removed handler called"; });
    source->Mount("CARD", "/media/user/CARD");
    EXPECT_EQ(1, calls);
    source.Volumes().GetEvents().RemoveHandler(first);
}

TEST(MountTableVolumeSourceTest, ListsTheDrivesOfTheGeneralToolsByMountId)
{
    AppTest::TestApplication();  // the mount table is watched on the main loop
    CVolumes volumes(CreateMountTableVolumeSource());
    IVolumeSource& source = volumes.GetSource();
    std::vector<std::pair<std::string, std::string> > listed;
    for (CVolumeInfo const& volume : source.GetVolumes()) {
        // Volumes of no size are left out of the list compared with the drive names.
        if (volume.mTotalBytes == 0) {
            continue;
        }
        listed.push_back(std::make_pair(volume.mRootPath, volume.mName));
        EXPECT_NE(0, volume.mRefNum);
        EXPECT_LE(volume.mFreeBytes, volume.mTotalBytes);
        CVolumeInfo again;
        ASSERT_TRUE(source.GetVolume(volume.mRefNum, again));
        EXPECT_EQ(volume.mRootPath, again.mRootPath);
    }
    EXPECT_EQ(GT::GetDriveNames(), listed);
    CVolumeInfo none;
    // Reference number 0 names no volume.
    EXPECT_FALSE(source.GetVolume(0, none));
}

} // namespace
