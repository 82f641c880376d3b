#pragma once

// A QX-310 or QX-720 pad keeps its sample as one headerless Vorc file per
// channel (left first). This factory opens such a set as one interleaved
// 16-bit 44.1 kHz stream, or creates one for writing.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "SL/Com/Buffer/SampleIterator.h"
#include "SL/Com/Codec/VorcFileSampleIterator.h"

namespace QX {

class CVorcFileSampleIteratorFactory {
public:
    // Opens the files (one channel each, path i holding channel i), decoded
    // at the lo-fi width when lofi is set. A negative frame count takes as
    // many frames as the first file holds. Empty when a file cannot be
    // opened or the first file is too short for the frames asked.
    boost::shared_ptr<SL::IInputSampleIterator> CreateInput(std::vector<std::string> const& paths, bool lofi,
                                                            std::int32_t frames);
    // Creates or empties the files and answers an iterator that codes every
    // 16 frames into one block per file. The caller ends with Finalize(),
    // which writes the last, zero-padded block. Empty when a file cannot be
    // opened for writing (the files created before it stay, empty).
    boost::shared_ptr<SL::CVorcFileOutputSampleIterator> CreateOutput(std::vector<std::string> const& paths);
};

} // namespace QX
