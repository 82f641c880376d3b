#pragma once

// Moves a pad's sound between a linear 16-bit 44.1 kHz WAV or AIFF file and
// the pad's Vorc files (one per channel), sample by sample, with progress
// and cancellation through a progress sink.

#include <cstdint>
#include <string>
#include <vector>

#include "GT/Com/Progress.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace QX {

class CVorcConverter {
public:
    // A sink that does nothing and is never cancelled.
    CVorcConverter();
    // The sink is not owned; it must outlive the converter.
    explicit CVorcConverter(GT::IProgress& progress);

    // Codes a 16-bit WAV or AIFF file into Vorc files at the normal width:
    // baseName for a mono file, else baseName followed by the channel number
    // for each channel. Answers the files written, in channel order, or an
    // empty list on failure (files already begun stay where they are). A
    // cancelled run answers the names too: the caller asks the sink.
    std::vector<std::string> Import(std::string const& source, std::string const& baseName);

    // Decodes `frames` frames of the pad's Vorc files (left first), with the
    // lo-fi width and hold when lofi is set, into a 16-bit 44.1 kHz file of
    // the format. True when the file was written, and also when the run was
    // cancelled (the destination is then incomplete: the caller asks the
    // sink and removes it).
    bool Export(std::vector<std::string> const& files, std::string const& destination,
                SL::CWaveFileFormat const& format, std::int32_t frames, bool lofi);

    bool ClassInvariant() const { return true; }

private:
    GT::IProgress& mProgress;
};

} // namespace QX
