#pragma once

// The mounted volumes the volume pop-up offers, and the events that tell it
// when one comes or goes.
//
// A volume is known by a reference number that stays the same while it is
// mounted and changes when it is mounted again: here the kernel's mount id.
// The standard source reads the mount table through the general tools (block
// devices, the root, removable media); tests install a source of their own.

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

typedef std::int32_t VolumeRefNum;

// The status of a volume that is not mounted (or cannot be measured).
constexpr std::int32_t kNoSuchVolumeError = -35;

struct CVolumeInfo {
    CVolumeInfo();

    VolumeRefNum mRefNum;      // never 0 for a listed volume
    std::string mName;         // what the user sees in the menu
    std::string mRootPath;     // POSIX path of the root folder, no trailing '/' but for "/"
    std::uint64_t mTotalBytes;
    std::uint64_t mFreeBytes;  // free to the user
};

class IVolumeSource {
public:
    virtual ~IVolumeSource() {}

    // The mounted volumes, in a stable order (the mount table's).
    virtual std::vector<CVolumeInfo> GetVolumes() const = 0;
    // The volume with that reference number, sizes freshly measured; false
    // when no such volume is mounted.
    virtual bool GetVolume(VolumeRefNum refNum, CVolumeInfo& info) const = 0;
    // From now on the source calls changed (on the main thread) whenever the
    // set of mounted volumes may have changed; an empty function stops it.
    virtual void Watch(boost::function<void()> const& changed) = 0;
};

// The mount table's volumes: block devices, the root and removable media.
// Its watch needs the application's event loop.
boost::shared_ptr<IVolumeSource> CreateMountTableVolumeSource();

// The volume events of one source: on every change of the source, the
// volumes that are gone are announced as unmounted, then the new ones as
// mounted, each by its reference number.
class CVolumeEvents {
public:
    enum EKind {
        kMounted = 1,
        kUnmounted = 2
    };
    typedef boost::function<void(EKind kind, VolumeRefNum refNum)> FHandler;

    // The source's present volumes are known; nothing is announced for them.
    explicit CVolumeEvents(IVolumeSource const& source);

    // Handlers run in the order they were added; the token removes one.
    int AddHandler(FHandler const& handler);
    void RemoveHandler(int token);

    // Compares the source's volumes with those seen last and sends the
    // events. The source's watch calls it; tests may too.
    void Check();

    // Forgets what was seen and takes the source's present volumes as known,
    // without events.
    void Reset();

private:
    IVolumeSource const& mSource;
    std::set<VolumeRefNum> mKnown;
    std::map<int, FHandler> mHandlers;
    int mNextToken;
};

// A volume source with its events, watched for as long as this object lives.
// The application owns the program's one and hands it to the main window,
// whose volume pop-up and import chooser read it.
class CVolumes {
public:
    explicit CVolumes(boost::shared_ptr<IVolumeSource> const& source);
    ~CVolumes();
    CVolumes(CVolumes const&) = delete;
    CVolumes& operator=(CVolumes const&) = delete;

    IVolumeSource& GetSource() const { return *mSource; }
    CVolumeEvents& GetEvents() { return mEvents; }

private:
    boost::shared_ptr<IVolumeSource> mSource;
    CVolumeEvents mEvents;
};
