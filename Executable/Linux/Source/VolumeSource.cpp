/*
 * Supplies the mount table's volumes and turns mount changes into events. CMountTableVolumeSource
 * rereads /proc/self/mountinfo on every query and uses the kernel's mount id as the reference
 * number; Watch calls back on a change through a priority-event notifier, or a one-second timer.
 * CVolumes wires the source's watch to CVolumeEvents::Check, which compares the current reference
 * numbers with the last known set and sends the differences to every handler. CVolumes clears the
 * watch on destruction, since the callback holds its this pointer.
 */
#include "Linux/Source/VolumeSource.h"

#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

#include "GT/Linux/MountInfo.h"

namespace {

// The mount table's volumes. The kernel marks /proc/self/mountinfo with a
// priority event whenever a mount or an unmount happens in the process's
// namespace; where that cannot be watched the table is read once a second.
class CMountTableVolumeSource : public IVolumeSource {
public:
    CMountTableVolumeSource() : mDescriptor(-1) {}

    ~CMountTableVolumeSource() override { StopWatching(); }

    std::vector<CVolumeInfo> GetVolumes() const override
    {
        std::vector<CVolumeInfo> volumes;
        // No caching: each call reads the table afresh.
        std::vector<GT::CMountEntry> const mounts = GT::SelectVolumeMounts(GT::ParseMountInfo(GT::ReadMountInfo()));
        for (GT::CMountEntry const& mount : mounts) {
            volumes.push_back(ToInfo(mount));
        }
        return volumes;
    }

    bool GetVolume(VolumeRefNum refNum, CVolumeInfo& info) const override
    {
        std::vector<GT::CMountEntry> const mounts = GT::SelectVolumeMounts(GT::ParseMountInfo(GT::ReadMountInfo()));
        for (GT::CMountEntry const& mount : mounts) {
            if (mount.mMountId == refNum) {
                info = ToInfo(mount);
                return true;
            }
        }
        return false;
    }

    void Watch(boost::function<void()> const& changed) override
    {
        // Only one watch at a time; an empty function just stops the current one.
        StopWatching();
        mChanged = changed;
        if (!mChanged) {
            return;
        }
        mDescriptor = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (mDescriptor >= 0) {
            // The Exception type waits for the priority event the kernel raises on this file after
            // a mount or an unmount.
            mNotifier.reset(new QSocketNotifier(mDescriptor, QSocketNotifier::Exception));
            QObject::connect(mNotifier.get(), &QSocketNotifier::activated, [this]() { Changed(); });
            return;
        }
        // The file could not be opened: polling is the fallback.
        mTimer.reset(new QTimer());
        QObject::connect(mTimer.get(), &QTimer::timeout, [this]() { Changed(); });
        mTimer->start(1000);
    }

private:
    static CVolumeInfo ToInfo(GT::CMountEntry const& mount)
    {
        CVolumeInfo info;
        info.mRefNum = mount.mMountId;
        info.mName = GT::ToVolumeName(mount);
        info.mRootPath = mount.mMountPoint;
        struct statvfs status;
        // When statvfs fails the sizes stay 0, so the volume pop-up leaves the volume out.
        if (::statvfs(mount.mMountPoint.c_str(), &status) == 0) {
            // Widened to 64 bits before the multiply; for example 1,000,000 blocks of 4096 bytes
            // give 4,096,000,000 bytes.
            info.mTotalBytes = static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize;
            info.mFreeBytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
        }
        return info;
    }

    void Changed()
    {
        if (mChanged) {
            // A copy: the handler may stop the watch.
            boost::function<void()> const changed = mChanged;
            changed();
        }
    }

    void StopWatching()
    {
        // The notifier goes before its descriptor is closed.
        mNotifier.reset();
        mTimer.reset();
        if (mDescriptor >= 0) {
            ::close(mDescriptor);
            mDescriptor = -1;
        }
        mChanged.clear();
    }

    int mDescriptor;
    std::unique_ptr<QSocketNotifier> mNotifier;
    std::unique_ptr<QTimer> mTimer;
    boost::function<void()> mChanged;
};

} // namespace

CVolumeInfo::CVolumeInfo() : mRefNum(0), mTotalBytes(0), mFreeBytes(0) {}

boost::shared_ptr<IVolumeSource> CreateMountTableVolumeSource()
{
    return boost::shared_ptr<IVolumeSource>(new CMountTableVolumeSource());
}

CVolumeEvents::CVolumeEvents(IVolumeSource const& source) : mSource(source), mNextToken(1)
{
    // Seeds the known set, so volumes mounted at construction are not reported as new by the first
    // Check.
    Reset();
}

CVolumes::CVolumes(boost::shared_ptr<IVolumeSource> const& source) : mSource(source), mEvents(*source)
{
    // The lambda holds this; the destructor replaces it with an empty function.
    mSource->Watch([this]() { mEvents.Check(); });
}

CVolumes::~CVolumes()
{
    mSource->Watch(boost::function<void()>());
}

int CVolumeEvents::AddHandler(FHandler const& handler)
{
    // Tokens are never reused, so a stale token cannot remove a newer handler.
    int const token = mNextToken++;
    mHandlers[token] = handler;
    return token;
}

void CVolumeEvents::RemoveHandler(int token)
{
    mHandlers.erase(token);
}

void CVolumeEvents::Reset()
{
    mKnown.clear();
    for (CVolumeInfo const& volume : mSource.GetVolumes()) {
        mKnown.insert(volume.mRefNum);
    }
}

void CVolumeEvents::Check()
{
    std::set<VolumeRefNum> present;
    for (CVolumeInfo const& volume : mSource.GetVolumes()) {
        present.insert(volume.mRefNum);
    }
    std::vector<std::pair<EKind, VolumeRefNum> > events;
    // Unmounts are listed before mounts, each in ascending reference number. For example, known
    // {3, 5} and present {5, 7} give (kUnmounted, 3), then (kMounted, 7).
    for (VolumeRefNum const refNum : mKnown) {
        if (present.count(refNum) == 0) {
            events.push_back(std::make_pair(kUnmounted, refNum));
        }
    }
    for (VolumeRefNum const refNum : present) {
        if (mKnown.count(refNum) == 0) {
            events.push_back(std::make_pair(kMounted, refNum));
        }
    }
    // Known before anything is sent: a handler may run a nested event loop
    // (a message box) in which the next change is checked.
    mKnown = present;
    for (std::pair<EKind, VolumeRefNum> const& event : events) {
        // The tokens are snapshotted for each event, so a handler can add or remove handlers:
        // removed ones are skipped by the find, and added ones are called from the next event on.
        std::vector<int> tokens;
        for (std::map<int, FHandler>::value_type const& entry : mHandlers) {
            tokens.push_back(entry.first);
        }
        for (int const token : tokens) {
            std::map<int, FHandler>::const_iterator const found = mHandlers.find(token);
            if (found != mHandlers.end()) {
                // A copy, so the handler survives being removed while it runs.
                FHandler const handler = found->second;
                handler(event.first, event.second);
            }
        }
    }
}
