/*
 * Keeps the fake volumes in a vector in mount order. Mount appends one under the next reference
 * number and Unmount erases the first match. After either change, the one callback stored by Watch
 * is called, if there is one. GetVolumes returns the whole list and GetVolume finds one volume by
 * its number. The scoped wrapper pairs a new, empty source with a CVolumes built over it.
 */
#include "Linux/FakeVolumeSourceSupport.h"

namespace AppTest {

// Numbers start at 100 and only grow, so a volume mounted again gets a new one.
CFakeVolumeSource::CFakeVolumeSource() : mNextRefNum(100) {}

std::vector<CVolumeInfo> CFakeVolumeSource::GetVolumes() const
{
    return mVolumes;
}

bool CFakeVolumeSource::GetVolume(VolumeRefNum refNum, CVolumeInfo& info) const
{
    for (CVolumeInfo const& volume : mVolumes) {
        if (volume.mRefNum == refNum) {
            info = volume;
            return true;
        }
    }
    return false;
}

void CFakeVolumeSource::Watch(boost::function<void()> const& changed)
{
    mChanged = changed;
}

VolumeRefNum CFakeVolumeSource::Mount(
    std::string const& name, std::string const& rootPath, std::uint64_t totalBytes, std::uint64_t freeBytes)
{
    CVolumeInfo info;
    info.mRefNum = mNextRefNum++;
    info.mName = name;
    info.mRootPath = rootPath;
    info.mTotalBytes = totalBytes;
    info.mFreeBytes = freeBytes;
    mVolumes.push_back(info);
    Announce();
    return info.mRefNum;
}

bool CFakeVolumeSource::Unmount(VolumeRefNum refNum)
{
    for (std::vector<CVolumeInfo>::iterator it = mVolumes.begin(); it != mVolumes.end(); ++it) {
        if (it->mRefNum == refNum) {
            mVolumes.erase(it);
            Announce();
            return true;
        }
    }
    return false;
}

void CFakeVolumeSource::Announce()
{
    if (mChanged) {
        // The call runs on a copy, so the callback may call Watch and replace mChanged while it is
        // still running.
        boost::function<void()> const changed = mChanged;
        changed();
    }
}

CScopedFakeVolumeSource::CScopedFakeVolumeSource() : mSource(new CFakeVolumeSource()), mVolumes(new CVolumes(mSource))
{
}

CScopedFakeVolumeSource::~CScopedFakeVolumeSource() {}

} // namespace AppTest
