#pragma once

// A scope that keeps the application bundle's resource map open while at
// least one such scope lives. Programs here carry no resource maps, so no map
// is ever found or opened; the scopes still nest and count as they do where
// maps exist, which is all their users rely on.

#include <cstdint>
#include <string>

namespace GT {

class CBundleResMap {
public:
    explicit CBundleResMap(std::string const& bundleId);
    virtual ~CBundleResMap();

    CBundleResMap(CBundleResMap const&) = delete;
    CBundleResMap& operator=(CBundleResMap const&) = delete;

    // Live scopes.
    static std::int16_t sOpenCount;
    // The resource file that was current before the map was opened, 0 for none.
    static std::int16_t sSaveResFile;
    // The open map, 0 for none.
    static std::int16_t sResMap;

protected:
    std::string mBundleId;
};

} // namespace GT
