#include "QX/Com/SampleParameter.h"

namespace QX {

namespace {

// The tempo, in tenths of a beat per minute, of frames at 44.1 kHz spanning
// b 64ths of a beat: b * 826875 / (2 * frames), every product held within
// 32 bits unsigned (5194 is the largest b whose product fits).
std::uint32_t CalcBPM(std::uint32_t frames, std::uint32_t b)
{
    if (frames == 0 || b == 0) {
        return 1020;
    }
    if (b <= 5194) {
        return ((b * 826875u) / 2u) / frames;
    }
    std::uint32_t u = b / 2u;
    std::uint32_t n = 0;
    while (u > 5194) {
        u = u / 2u;
        n = n + 1;
    }
    std::uint32_t shifted = frames >> n;
    if (shifted == 0) {
        // Only a centre far below any real tempo could search this far with
        // so few frames; the count is then as good as infinite.
        shifted = 1;
    }
    return (u * 826875u) / shifted;
}

std::int32_t Distance(std::uint32_t tempo, std::uint32_t center)
{
    std::int32_t const d = static_cast<std::int32_t>(tempo) - static_cast<std::int32_t>(center);
    return d < 0 ? -d : d;
}

// The tempo of the beat count that brings the length nearest to the centre
// (0 stands for 120.0 beats per minute, searched in coarse steps).
std::uint32_t PRM_CalcCenterBPM(std::uint32_t frames, int center)
{
    bool const coarse = center == 0;
    std::uint32_t const target = coarse ? 1200u : static_cast<std::uint32_t>(center);
    std::uint32_t const t = CalcBPM(frames, 256);
    if (t == target) {
        return t;
    }
    if (t < target) {
        std::uint32_t previous = t;
        std::uint32_t b = 512;
        std::uint32_t current = CalcBPM(frames, b);
        while (!(current >= target || b > 9881600u)) {
            previous = current;
            b += coarse ? 512u : 256u;
            current = CalcBPM(frames, b);
        }
        return Distance(current, target) < Distance(previous, target) ? current : previous;
    }
    std::uint32_t previous = CalcBPM(frames, 2);
    if (previous >= target) {
        return previous;
    }
    std::uint32_t b = 4;
    std::uint32_t current = CalcBPM(frames, b);
    while (!(current >= target || b > 9881600u)) {
        previous = current;
        b = b <= 255 ? b * 2 : b + 256;
        current = CalcBPM(frames, b);
    }
    if (current > 2000) {
        return previous;
    }
    return Distance(current, target) < Distance(previous, target) ? current : previous;
}

} // namespace

CSampleParameter::CSampleParameter()
    : mStart(0), mEnd(0), mLoopStart(0), mLoopEnd(0), mFileType(0), mLofi(0), mStereo(false), mSwitch(0),
      mFlag1(false), mFlag2(false), mLevel(127), mTempo1(1020), mSelector(0), mTempo2(1020)
{
}

bool CSampleParameter::IsValid() const
{
    return mStart >= 0 && mEnd >= 0 && mLoopStart >= 0 && mLoopEnd >= 0 && mFileType <= 2 && mLofi <= 1 &&
        mSwitch <= 1 && mLevel >= 0 && mLevel <= 127 && mTempo1 >= 0 && mTempo1 <= 2000 && mSelector <= 2 &&
        mTempo2 >= 400 && mTempo2 <= 2000;
}

bool CSampleParameter::operator==(CSampleParameter const& other) const
{
    return mStart == other.mStart && mEnd == other.mEnd && mLoopStart == other.mLoopStart &&
        mLoopEnd == other.mLoopEnd && mFileType == other.mFileType && mLofi == other.mLofi &&
        mStereo == other.mStereo && mSwitch == other.mSwitch && mFlag1 == other.mFlag1 && mFlag2 == other.mFlag2 &&
        mLevel == other.mLevel && mTempo1 == other.mTempo1 && mSelector == other.mSelector &&
        mTempo2 == other.mTempo2;
}

std::int32_t CSampleParameter::ComputeBpm(std::int32_t frames)
{
    return static_cast<std::int32_t>(PRM_CalcCenterBPM(static_cast<std::uint32_t>(frames), 0));
}

} // namespace QX
