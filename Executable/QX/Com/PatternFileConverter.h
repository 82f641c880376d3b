#pragma once

// Rewrites a copied pattern file, in place, from the QX-310's form into the
// QX-310MK's: the pad codes and bank pages of its events are renumbered so
// that every pad keeps its bank letter and pad number, two byte pairs are
// exchanged, and nothing else changes.
//
// A pattern file is N >= 1 records of 8 bytes: N - 1 events, then a closing
// record. Event byte 0 is a pad code (47 to 118 name a pad), byte 1 holds the
// bank page in its low six bits.

#include <string>

namespace QX {

class CPatternFileConverter {
public:
    // False when the file was not converted: it cannot be read, its size is
    // not a positive multiple of 8 (the file is then left as it was), or it
    // cannot be written back.
    bool Convert(std::string const& path);
};

} // namespace QX
