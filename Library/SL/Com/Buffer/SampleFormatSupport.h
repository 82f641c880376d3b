#pragma once

// Small per-format facts and attribute helpers shared by the buffers,
// iterators and decorators. Byte and frame arithmetic is done in 64 bits here
// so that no size is wrapped.

#include <cstdint>

#include "GT/Com/Endian.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

// The codes of the seven integer and float formats, as template arguments.
enum ESampleFormatCode {
    kFormatInteger8S = 65544,
    kFormatInteger8 = -2147418104,
    kFormatInteger16 = 65552,
    kFormatInteger24 = 65560,
    kFormatInteger32 = 65568,
    kFormatFloat32 = 131104,
    kFormatFloat64 = 131136
};

// Bytes of one stored sample of format N (three for 24-bit samples).
template <int N>
struct SampleBytes {
    enum { value = (static_cast<unsigned>(N) & 0xFFFFu) / 8 };
};

// The silence value of format N, around which magnitudes are measured.
template <int N>
inline double SampleMidpoint()
{
    return static_cast<double>(CSampleTraits<N>::sMidpointValue);
}

inline int AttributeChannelCount(CSampleAttribute const& attribute) { return attribute.mChannelCount; }
inline std::int32_t AttributeFrameCount(CSampleAttribute const& attribute) { return attribute.mFrameCount; }
inline int AttributeFormatCode(CSampleAttribute const& attribute) { return attribute.mBitDepth.GetValue(); }
inline double AttributeSampleRate(CSampleAttribute const& attribute) { return attribute.mSampleRate; }
inline GT::CEndianness::EEndian AttributeEndian(CSampleAttribute const& attribute) { return attribute.GetEndian(); }

// Bytes of one sample of the attribute's format.
inline std::int64_t AttributeSampleBytes(CSampleAttribute const& attribute)
{
    return (static_cast<std::uint32_t>(AttributeFormatCode(attribute)) & 0xFFFFu) / 8;
}

// frames x channels x bytes per sample, in 64 bits.
inline std::int64_t AttributeByteCount(CSampleAttribute const& attribute, std::int64_t frames)
{
    return frames * AttributeChannelCount(attribute) * AttributeSampleBytes(attribute);
}

// Whole frames that the bytes hold; 0 without channels or without a width.
inline std::int64_t AttributeFrameCountOf(CSampleAttribute const& attribute, std::int64_t bytes)
{
    int const channels = AttributeChannelCount(attribute);
    std::int64_t const width = AttributeSampleBytes(attribute);
    if (channels <= 0 || width <= 0) {
        return 0;
    }
    return bytes / channels / width;
}

// The attribute of a ring: format N, rate 0, the channels, the capacity and
// the byte order.
inline CSampleAttribute MakeRingAttribute(int code, int channels, std::int32_t frames,
                                          GT::CEndianness::EEndian endian)
{
    return CSampleAttribute(CBitDepth(code), 0.0, channels, frames, endian);
}

// The attribute of a view of caller memory: format N, rate 0, the channels,
// the whole frames in the bytes, the byte order.
inline CSampleAttribute MakeReferentialAttribute(int code, int channels, std::int64_t bytes,
                                                 GT::CEndianness::EEndian endian)
{
    CSampleAttribute attribute(CBitDepth(code), 0.0, channels, 0, endian);
    std::int64_t const frames = AttributeFrameCountOf(attribute, bytes);
    attribute.mFrameCount = static_cast<std::int32_t>(frames > 0x7FFFFFFF ? 0x7FFFFFFF : frames);
    return attribute;
}

} // namespace SL
