#pragma once

// The profile kept in a text file of the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config, in the application's folder). Nothing is
// cached: every read reads the file and every write replaces it atomically
// (a synced temporary file renamed over it), so all instances see the same
// values and a crash never leaves a half-written file. A missing, unreadable
// or damaged file reads as empty, and the next write replaces it.
//
// The file holds one "key=value" line per setting in two sections,
// "[String]" and "[Long]"; numbers are written in decimal whatever the
// locale, and backslash escapes keep any byte of a key or value on its line.

#include <string>

#include "GT/Com/Profile.h"

namespace GT {

class CIniProfile : public IProfile {
public:
    CIniProfile();
    ~CIniProfile() override;

    // The stored text; the default when there is none, it is a number, or it
    // does not fit, with a terminator, into 256 bytes.
    std::string Read(std::string const& key, std::string const& defaultValue) const override;
    // The stored number; the default when there is none or it is a text.
    std::int32_t Read(std::string const& key, std::int32_t defaultValue) const override;
    // Stores the value under the key, replacing a value of either type. A
    // write that cannot be carried out stores nothing.
    void Write(std::string const& key, std::string const& value) override;
    void Write(std::string const& key, std::int32_t value) override;

    // The file's path for the current environment; empty when no
    // configuration folder is known.
    static std::string GetFileName();
};

// One profile for the whole program, made on first use.
CIniProfile& IniProfile();
CIniProfile& IniProfileA();

} // namespace GT
