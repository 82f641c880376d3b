#pragma once

// What the WAV and AIFF marshallers share: the wave of a sample format, the
// typed chunk look-up and the largest frame count a wave can hold.

#include <cstdint>
#include <limits>
#include <memory>

#include "SL/Com/File/IffChunk.h"
#include "SL/Com/Model/Wave.h"

namespace SL {
namespace Private {
namespace MarshallerDetail {

constexpr std::int64_t kMaxFrames = std::numeric_limits<std::int32_t>::max();

// Makes the wave of the sample format a depth names; any depth outside the
// seven integer and float formats gives a FLOAT64 wave.
class CWaveFactory {
public:
    static std::unique_ptr<IWave> Create(CWaveFormat const& format, CBitDepth const& depth)
    {
        switch (depth.GetValue()) {
        case CBitDepth::eInteger8S:
            return std::unique_ptr<IWave>(new CWave<CBitDepth::eInteger8S>(format));
        case CBitDepth::eInteger8:
            return std::unique_ptr<IWave>(new CWave<CBitDepth::eInteger8>(format));
        case CBitDepth::eInteger16:
            return std::unique_ptr<IWave>(new CWave<CBitDepth::eInteger16>(format));
        case CBitDepth::eInteger24:
            return std::unique_ptr<IWave>(new CWave<CBitDepth::eInteger24>(format));
        case CBitDepth::eInteger32:
            return std::unique_ptr<IWave>(new CWave<CBitDepth::eInteger32>(format));
        case CBitDepth::eFloat32:
            return std::unique_ptr<IWave>(new CWave<CBitDepth::eFloat32>(format));
        default:
            return std::unique_ptr<IWave>(new CWave<CBitDepth::eFloat64>(format));
        }
    }
};

template <typename T>
T* FindChunk(CIffContainerChunk const& container, CIffChunk::CFourCharacterCode const& id)
{
    return dynamic_cast<T*>(container.Find(id));
}

} // namespace MarshallerDetail
} // namespace Private
} // namespace SL
