#include "GT/Linux/BundleResMap.h"

namespace GT {

std::int16_t CBundleResMap::sOpenCount = 0;
std::int16_t CBundleResMap::sSaveResFile = 0;
std::int16_t CBundleResMap::sResMap = 0;

CBundleResMap::CBundleResMap(std::string const& bundleId)
{
    if (sResMap == 0) {
        // The scope that would open the map keeps the identifier; no bundle
        // resource map exists to be opened here.
        mBundleId = bundleId;
    }
    ++sOpenCount;
}

CBundleResMap::~CBundleResMap()
{
    --sOpenCount;
    if (sOpenCount <= 0 && sResMap != 0) {
        // Only reached where a map was opened; none is here.
        sResMap = 0;
        sSaveResFile = 0;
    }
}

} // namespace GT
