#pragma once

// The preference store the rest of the system programs against: a flat map
// from string keys to string or 32-bit integer values that survives between
// runs. A value that is missing or of the other type reads as the caller's
// default; every write is stored at once.

#include <cstdint>
#include <string>

namespace GT {

class IProfile {
public:
    IProfile() {}
    virtual ~IProfile() {}

    virtual std::string Read(std::string const& key, std::string const& defaultValue) const = 0;
    virtual std::int32_t Read(std::string const& key, std::int32_t defaultValue) const = 0;
    virtual void Write(std::string const& key, std::string const& value) = 0;
    virtual void Write(std::string const& key, std::int32_t value) = 0;
};

} // namespace GT
