#pragma once

// Finds the pattern files of a QX-310 card: the files of its "/OSTREL/"
// folder whose names match the card's pattern-file pattern, each with the
// pattern number read from its name.

#include <cstdint>
#include <string>
#include <vector>

namespace QX {

class CPatternFileDetector {
public:
    struct CFile {
        std::string mPathName;   // as the file system lists it
        std::int32_t mNumber;    // read from the name
    };

    // In the order the file system lists the folder; empty when there are
    // none. The volume must be spelled as the file system lists it.
    std::vector<CFile> Detect(std::string const& volume);
    // The same into found; false when the folder is there but cannot be
    // listed (a listing that fails is no folder without patterns).
    bool Detect(std::string const& volume, std::vector<CFile>& found);
};

} // namespace QX
