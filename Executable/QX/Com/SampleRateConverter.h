#pragma once

// Converts a WAV or AIFF file into 16-bit 44.1 kHz samples in the file format
// asked for, with the samples from byte 512 on (the card's layout), driving a
// progress sink that can cancel. The file is written under a temporary name
// beside the destination and renamed into place only when complete.

#include <string>

#include "GT/Com/Progress.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace QX {

class CSampleRateConverter {
public:
    // The sink is not owned.
    explicit CSampleRateConverter(GT::IProgress& progress);
    // A sink that does nothing.
    CSampleRateConverter();

    // True when the destination holds the converted file or the user
    // cancelled (ask the sink's IsCanceled); false on failure. A file at the
    // destination is replaced, and gone when the conversion fails. Nothing is
    // reported.
    bool Convert(std::string const& source, std::string const& destination, SL::CWaveFileFormat const& format);

    bool ClassInvariant() const { return true; }

    // Appended to the destination's name while the file is written.
    static char const* const sTemporarySuffix;

private:
    GT::IProgress& mProgress;
};

} // namespace QX
