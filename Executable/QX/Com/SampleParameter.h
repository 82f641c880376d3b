#pragma once

// What the card records about one pad: sample and loop positions in frames,
// the file format of its card file, lo-fi and stereo, the level, two tempos
// and a few settings carried through unchanged.

#include <cstdint>

namespace QX {

class CSampleParameter {
public:
    // The parameter of an empty pad: all zeros, level 127, both tempos 102.0
    // beats per minute.
    CSampleParameter();

    // Every field within its own range; fields are not compared with each
    // other (a start after the end passes).
    bool IsValid() const;
    bool ClassInvariant() const { return IsValid(); }

    bool operator==(CSampleParameter const& other) const;
    bool operator!=(CSampleParameter const& other) const { return !(*this == other); }

    // The tempo, in tenths of a beat per minute, that a sample of that many
    // frames at 44.1 kHz has when it spans the number of 64ths of a beat
    // whose tempo lies nearest to 120 beats per minute.
    static std::int32_t ComputeBpm(std::int32_t frames);

    std::int32_t mStart;
    std::int32_t mEnd;
    std::int32_t mLoopStart;
    std::int32_t mLoopEnd;
    // SL::CWaveFileFormat code of the pad's card file: 0 none, 1 AIFF, 2 WAV.
    std::uint32_t mFileType;
    std::uint32_t mLofi;
    bool mStereo;
    std::uint32_t mSwitch;
    bool mFlag1;
    bool mFlag2;
    std::int32_t mLevel;
    // Tenths of a beat per minute.
    std::int32_t mTempo1;
    std::uint32_t mSelector;
    std::int32_t mTempo2;
};

} // namespace QX
