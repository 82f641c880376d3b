#pragma once

// The description of a stream or block of samples (byte order, sample format,
// rate, channels, frames) and the named enumerations of the sound model: the
// audio file format, what a wave, channel or envelope holds, the loop mode and
// the envelope curve type.

#include <cstdint>

#include "GT/Com/Endian.h"
#include "GT/Com/Enumeration.h"
#include "SL/Com/Model/BitDepth.h"

namespace SL {
class CWaveFileFormat;
class CWaveFormat;
class CLoopMode;
class CEnvelopeCurveType;
} // namespace SL

template <>
GT::CStringTable const& GT::CEnumeration<SL::CWaveFileFormat>::sNames();
template <>
GT::CStringTable const& GT::CEnumeration<SL::CWaveFormat>::sNames();
template <>
GT::CStringTable const& GT::CEnumeration<SL::CLoopMode>::sNames();
template <>
GT::CStringTable const& GT::CEnumeration<SL::CEnvelopeCurveType>::sNames();

namespace SL {

class CSampleAttribute : public GT::CEndianed {
public:
    // Host byte order, NONE, 0 Hz, 0 channels, 0 frames.
    CSampleAttribute();
    // Frame count 0.
    CSampleAttribute(CBitDepth const& bitDepth, double sampleRate, int channelCount, GT::CEndianness::EEndian endian);
    CSampleAttribute(CBitDepth const& bitDepth, double sampleRate, int channelCount, std::int32_t frameCount,
        GT::CEndianness::EEndian endian);
    CSampleAttribute(CSampleAttribute const& other);
    CSampleAttribute& operator=(CSampleAttribute const& other);

    // Bytes that the frames occupy in a byte block: frames x channels x
    // (code & 0xFFFF) / 8 (three bytes for INTEGER24), computed in 64 bits.
    // A product that does not fit in 64 bits is refused with -1.
    std::int64_t ToByteCount(std::int64_t frames) const;

    // Whole frames that the bytes hold: bytes / channels / byte width, each a
    // division truncating toward zero; 0 when the channel count is not
    // positive or the format has no width (NONE).
    std::int64_t ToFrameCount(std::int64_t bytes) const;

    CBitDepth mBitDepth;
    double mSampleRate;
    int mChannelCount;
    std::int32_t mFrameCount;
};

// The audio file format.
class CWaveFileFormat : public GT::CEnumeration<CWaveFileFormat> {
public:
    enum ECode : int { eInvalid = 0, eFormAiff = 1, eRiffWave = 2 };

    // INVALID.
    CWaveFileFormat() {}
    explicit CWaveFileFormat(int code) : GT::CEnumeration<CWaveFileFormat>(code) {}
    CWaveFileFormat(CWaveFileFormat const& other) : GT::CEnumeration<CWaveFileFormat>(other) {}
    CWaveFileFormat& operator=(CWaveFileFormat const& other)
    {
        GT::CEnumeration<CWaveFileFormat>::operator=(other);
        return *this;
    }
    virtual ~CWaveFileFormat() {}

    static CWaveFileFormat const Invalid;
    static CWaveFileFormat const FormAiff;
    static CWaveFileFormat const RiffWave;
};

// What a wave, channel or envelope holds. The wave kinds have 1 in bits 16
// and up, the envelope kinds 2.
class CWaveFormat : public GT::CEnumeration<CWaveFormat> {
public:
    enum ECode : int {
        eNone = 0x0,
        eWave = 0x1000A,
        eFft = 0x10014,
        ePitch = 0x10022,
        eGeneral = 0x10003,
        eAmplitudeEnvelope = 0x2000A,
        ePitchEnvelope = 0x20022,
        eFilterEnvelope = 0x20014,
        ePhaseEnvelope = 0x20044,
    };

    explicit CWaveFormat(int code) : GT::CEnumeration<CWaveFormat>(code) {}
    CWaveFormat(CWaveFormat const& other) : GT::CEnumeration<CWaveFormat>(other) {}
    CWaveFormat& operator=(CWaveFormat const& other)
    {
        GT::CEnumeration<CWaveFormat>::operator=(other);
        return *this;
    }
    virtual ~CWaveFormat() {}

    static CWaveFormat const None;
    static CWaveFormat const Wave;
    static CWaveFormat const Fft;
    static CWaveFormat const Pitch;
    static CWaveFormat const General;
    static CWaveFormat const AmplitudeEnvelope;
    static CWaveFormat const PitchEnvelope;
    static CWaveFormat const FilterEnvelope;
    static CWaveFormat const PhaseEnvelope;
};

// How a loop plays; each reverse mode is its forward mode plus 8.
class CLoopMode : public GT::CEnumeration<CLoopMode> {
public:
    enum ECode : int {
        eOneShot = 0,
        eForward = 1,
        eAlternatePlus = 3,
        eAlternateMinus = 7,
        eOneShotReverse = 8,
        eForwardReverse = 9,
        eAlternatePlusReverse = 11,
        eAlternateMinusReverse = 15,
    };

    explicit CLoopMode(int code) : GT::CEnumeration<CLoopMode>(code) {}
    CLoopMode(CLoopMode const& other) : GT::CEnumeration<CLoopMode>(other) {}
    CLoopMode& operator=(CLoopMode const& other)
    {
        GT::CEnumeration<CLoopMode>::operator=(other);
        return *this;
    }
    virtual ~CLoopMode() {}

    static CLoopMode const OneShot;
    static CLoopMode const Forward;
    static CLoopMode const AlternatePlus;
    static CLoopMode const AlternateMinus;
    static CLoopMode const OneShotReverse;
    static CLoopMode const ForwardReverse;
    static CLoopMode const AlternatePlusReverse;
    static CLoopMode const AlternateMinusReverse;
};

// How an envelope's points are joined; known to envelope users as
// SL::IEnvelope::CCurveType.
class CEnvelopeCurveType : public GT::CEnumeration<CEnvelopeCurveType> {
public:
    enum ECode : int { eLinear = 0, eLog = 1, eSpline = 2 };

    explicit CEnvelopeCurveType(int code) : GT::CEnumeration<CEnvelopeCurveType>(code) {}
    CEnvelopeCurveType(CEnvelopeCurveType const& other) : GT::CEnumeration<CEnvelopeCurveType>(other) {}
    CEnvelopeCurveType& operator=(CEnvelopeCurveType const& other)
    {
        GT::CEnumeration<CEnvelopeCurveType>::operator=(other);
        return *this;
    }
    virtual ~CEnvelopeCurveType() {}

    static CEnvelopeCurveType const Linear;
    static CEnvelopeCurveType const Log;
    static CEnvelopeCurveType const Spline;
};

} // namespace SL
