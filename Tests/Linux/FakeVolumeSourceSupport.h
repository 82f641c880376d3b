#pragma once

// A volume source for tests: volumes are folders the test names, mounted and
// unmounted by hand; every change is announced as the mount table's watch
// would announce it.

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "Linux/Source/VolumeSource.h"

namespace AppTest {

class CFakeVolumeSource : public IVolumeSource {
public:
    CFakeVolumeSource();

    std::vector<CVolumeInfo> GetVolumes() const override;
    bool GetVolume(VolumeRefNum refNum, CVolumeInfo& info) const override;
    void Watch(boost::function<void()> const& changed) override;

    // Adds a volume with a new reference number (returned) and announces it.
    VolumeRefNum Mount(std::string const& name, std::string const& rootPath, std::uint64_t totalBytes = 1u << 30,
        std::uint64_t freeBytes = 123456789u);
    // Removes the volume and announces it; false when it is not mounted.
    bool Unmount(VolumeRefNum refNum);

private:
    void Announce();

    std::vector<CVolumeInfo> mVolumes;
    VolumeRefNum mNextRefNum;
    boost::function<void()> mChanged;
};

// A fresh fake source with its events, watched for the scope.
class CScopedFakeVolumeSource {
public:
    CScopedFakeVolumeSource();
    ~CScopedFakeVolumeSource();
    CFakeVolumeSource& operator*() const { return *mSource; }
    CFakeVolumeSource* operator->() const { return mSource.get(); }
    CVolumes& Volumes() const { return *mVolumes; }

private:
    boost::shared_ptr<CFakeVolumeSource> mSource;
    std::unique_ptr<CVolumes> mVolumes;
};

} // namespace AppTest
