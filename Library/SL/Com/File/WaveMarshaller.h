#pragma once

// Conversion between a wave and a whole WAV or AIFF file object. Reading
// builds a new wave from a file object that the caller has read (with its
// sample bytes in memory, or left in the file for a header-only peek);
// writing builds a new file object, every chunk in memory, that the caller
// then writes. Sample data crosses through the channel interleaver.
//
// A depth equal to SL::CBitDepth::None means: reading, the wave takes the
// file's sample format; writing, the file takes the wave's record bit depth.
// Any other depth is forced on the wave (reading) or the file (writing).

#include <memory>

#include "SL/Com/File/Dto.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/Wave.h"

namespace SL {
namespace Private {

class CWaveMarshallerToRiffWaveDtoX {
public:
    // A new wave, or an empty pointer without "fmt ", for a header whose
    // channel count is 0, for a sample width that names no sample format, for
    // a format tag other than 1 or 3 when the sample bytes are in memory.
    static std::unique_ptr<IWave> Unmarshall(CRiffWaveDto const& dto, CBitDepth const& depth);
    // A new file object ("fmt ", "fact", "data", "smpl"), or an empty pointer
    // for a wave that is not sampled sound, whose record bit depth or target
    // is not an integer or float format, whose channels cannot be laid out,
    // or whose channel count does not fit the header.
    static std::unique_ptr<CRiffWaveDto> Marshall(IWave const& wave, CBitDepth const& depth);
};

class CWaveMarshallerToFormAiffDtoX {
public:
    // A new wave, or an empty pointer without "COMM", for a channel count that
    // is not positive, or for a sample size that names no sample format.
    static std::unique_ptr<IWave> Unmarshall(CFormAiffDto const& dto, CBitDepth const& depth);
    // A new file object ("COMM", "SSND", "MARK", "INST", "NAME"), or an empty
    // pointer for a wave that is not sampled sound, whose record bit depth or
    // target is not an integer format, whose channels cannot be laid out, or
    // whose channel count does not fit the header.
    static std::unique_ptr<CFormAiffDto> Marshall(IWave const& wave, CBitDepth const& depth);
};

} // namespace Private
} // namespace SL
