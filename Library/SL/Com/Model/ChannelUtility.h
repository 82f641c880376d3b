#pragma once

// Measurements on the samples of one typed channel: its peak level, the
// largest sample of a range, and searches for zero crossings and peaks.
// Positions are indices into the channel's sample array (0 is the first
// stored sample); the channel's start frame is not applied. A result outside
// [0, sample count) means that nothing was found.

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

#include "GT/Com/Numeric.h"
#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/Channel.h"

namespace SL {

class IChannelUtility {
public:
    virtual ~IChannelUtility() {}
    virtual void SetPeakLevel() = 0;
    virtual std::int32_t GetMaximumFrame(GT::CRange<std::int32_t> const& range) = 0;
    virtual std::int32_t GetNextZeroFrame(std::int32_t frame, std::int32_t direction) = 0;
    virtual std::int32_t GetNextPeakFrame(std::int32_t frame, std::int32_t direction, std::int32_t window) = 0;
    virtual std::int32_t GetNearestZeroFrame(std::int32_t frame) = 0;
    virtual std::int32_t GetNearestPeakFrame(std::int32_t frame, std::int32_t window) = 0;
};

namespace ChannelUtilityPrivate {

// The three quantities of a sample that the searches work on: the signed value
// whose sign change marks a zero crossing, the magnitude that all comparisons
// use, and the peak level of the sample finally chosen.
template <int N, class T>
class CQuantity {
public:
    static double ToSigned(T const& x)
    {
        if constexpr (IsIntegerBitDepth(N)) {
            return static_cast<double>(x) - static_cast<double>(CSampleTraits<N>::sMidpointValue);
        } else if constexpr (IsFloatBitDepth(N)) {
            return static_cast<double>(x);
        } else if constexpr (IsComplexBitDepth(N)) {
            return CSampleTraits<N>::ToPhase(x);
        } else {
            return (x.x == 0.0 && x.y == 0.0) ? 0.0 : std::atan2(x.y, x.x);
        }
    }

    static double ToMagnitude(T const& x)
    {
        if constexpr (IsIntegerBitDepth(N) || IsFloatBitDepth(N)) {
            return std::fabs(ToSigned(x));
        } else if constexpr (IsComplexBitDepth(N)) {
            return static_cast<double>(CSampleTraits<N>::ToMagnitudeQuotient(x));
        } else {
            return x.x * x.x + x.y * x.y;
        }
    }

    static double ToPeakLevel(T const& x)
    {
        if constexpr (IsIntegerBitDepth(N)) {
            double const scale = static_cast<double>(CSampleTraits<N>::sMaximumValue)
                - static_cast<double>(CSampleTraits<N>::sMidpointValue);
            return std::fabs(ToSigned(x) / scale);
        } else if constexpr (IsFloatBitDepth(N)) {
            return std::fabs(static_cast<double>(x));
        } else if constexpr (IsComplexBitDepth(N)) {
            return CSampleTraits<N>::ToMagnitude(x);
        } else {
            return std::hypot(x.x, x.y);
        }
    }
};

// A 64-bit position brought back into the 32-bit position type; a position
// beyond it can only mean "not found", which the saturated value still says.
inline std::int32_t ToPosition(std::int64_t position)
{
    if (position > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (position < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(position);
}

} // namespace ChannelUtilityPrivate

template <int N>
class CChannelUtility : public IChannelUtility {
public:
    typedef typename CChannel<N>::CSample CSample;
    typedef ChannelUtilityPrivate::CQuantity<N, CSample> CQuantity;

    explicit CChannelUtility(CChannel<N>& channel) : mChannel(channel) {}
    ~CChannelUtility() override {}

    // The normalised magnitude of the first sample of greatest magnitude
    // becomes the channel's peak level; 0 for a channel without samples.
    void SetPeakLevel() override
    {
        std::int64_t const n = Count();
        if (n == 0) {
            mChannel.SetPeakLevel(0.0);
            return;
        }
        CSample const* samples = mChannel.Begin();
        std::int64_t best = 0;
        double bestMagnitude = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            double const magnitude = CQuantity::ToMagnitude(samples[i]);
            if (magnitude > bestMagnitude) {
                bestMagnitude = magnitude;
                best = i;
            }
        }
        mChannel.SetPeakLevel(CQuantity::ToPeakLevel(samples[best]));
    }

    // The first position of the greatest magnitude inside range; the range's
    // own begin when the range misses the samples.
    std::int32_t GetMaximumFrame(GT::CRange<std::int32_t> const& range) override
    {
        std::int64_t const n = Count();
        GT::CRange<std::int64_t> const clipped = GT::CRange<std::int64_t>::Intersection(
            GT::CRange<std::int64_t>(range.mBegin, range.mEnd), GT::CRange<std::int64_t>(0, n));
        if (!(clipped.mBegin < clipped.mEnd)) {
            return range.mBegin;
        }
        CSample const* samples = mChannel.Begin();
        std::int64_t result = clipped.mBegin;
        double bestMagnitude = 0.0;
        for (std::int64_t i = clipped.mBegin; i < clipped.mEnd; ++i) {
            double const magnitude = CQuantity::ToMagnitude(samples[i]);
            if (magnitude > bestMagnitude) {
                bestMagnitude = magnitude;
                result = i;
            }
        }
        return static_cast<std::int32_t>(result);
    }

    // The next zero crossing after frame in direction; -1 or the sample count
    // (the first position outside the samples in that direction) when there is
    // none. A direction of 0 has no way to go and finds nothing.
    std::int32_t GetNextZeroFrame(std::int32_t frame, std::int32_t direction) override
    {
        std::int64_t const n = Count();
        std::int64_t const d = direction;
        std::int64_t i = static_cast<std::int64_t>(frame) + d;
        if (i < 0 || i >= n) {
            return ChannelUtilityPrivate::ToPosition(i);
        }
        if (d == 0) {
            return -1;
        }
        CSample const* samples = mChannel.Begin();
        double previous = CQuantity::ToSigned(samples[i]);
        i += d;
        for (;;) {
            if (i < 0 || i >= n) {
                return ChannelUtilityPrivate::ToPosition(i);
            }
            double const current = CQuantity::ToSigned(samples[i]);
            if ((previous < 0.0 && current >= 0.0) || (previous > 0.0 && current <= 0.0)) {
                if (CQuantity::ToMagnitude(samples[i]) > CQuantity::ToMagnitude(samples[i - d])) {
                    return static_cast<std::int32_t>(i - d);
                }
                return static_cast<std::int32_t>(i);
            }
            previous = current;
            i += d;
        }
    }

    // The next peak after frame in direction, judged over a window of about
    // window positions. Searching forward a peak holds the first maximum of its
    // window, searching backward (direction -1) the last.
    std::int32_t GetNextPeakFrame(std::int32_t frame, std::int32_t direction, std::int32_t window) override
    {
        std::int64_t const n = Count();
        std::int64_t i = static_cast<std::int64_t>(frame) + direction;
        if (i < 0 || i >= n) {
            return ChannelUtilityPrivate::ToPosition(i);
        }
        std::int64_t e = window / 2;
        if (e <= 0) {
            e = 1;
        }
        CSample const* samples = mChannel.Begin();
        while (0 < i && i < n - 1) {
            std::int64_t const lo = i - e > 0 ? i - e : 0;
            std::int64_t const hi = i + e < n - 1 ? i + e : n - 1;
            std::int64_t g = lo;
            std::int64_t h = lo;
            double greatest = 0.0;
            for (std::int64_t k = lo; k <= hi; ++k) {
                double const magnitude = CQuantity::ToMagnitude(samples[k]);
                if (magnitude > greatest) {
                    greatest = magnitude;
                    g = k;
                    h = k;
                } else if (magnitude == greatest) {
                    h = k;
                }
            }
            if (direction == -1) {
                if (i == h) {
                    break;
                } else if (g >= i) {
                    i = g - e - 1;
                } else if (i > h) {
                    i = h;
                } else {
                    i = (h - g > e) ? g : h - e - 1;
                }
            } else {
                if (i == g) {
                    break;
                } else if (i >= h) {
                    i = h + e + 1;
                } else if (g > i) {
                    i = g;
                } else {
                    i = (h - g > e) ? h : g + e + 1;
                }
            }
        }
        return static_cast<std::int32_t>(GT::Clip(i, std::int64_t(0), n - 1));
    }

    // The nearer of a backward search from frame + 1 and a forward search from
    // frame - 1; the forward result wins a tie.
    std::int32_t GetNearestZeroFrame(std::int32_t frame) override
    {
        std::int32_t const backward = GetNextZeroFrame(Offset(frame, 2), -1);
        std::int32_t const forward = GetNextZeroFrame(Offset(frame, -2), 1);
        return Nearer(frame, backward, forward);
    }

    std::int32_t GetNearestPeakFrame(std::int32_t frame, std::int32_t window) override
    {
        std::int32_t const backward = GetNextPeakFrame(Offset(frame, 2), -1, window);
        std::int32_t const forward = GetNextPeakFrame(Offset(frame, -2), 1, window);
        return Nearer(frame, backward, forward);
    }

private:
    std::int64_t Count() const { return static_cast<std::int64_t>(mChannel.GetSize()); }

    static std::int32_t Offset(std::int32_t frame, std::int32_t offset)
    {
        return ChannelUtilityPrivate::ToPosition(static_cast<std::int64_t>(frame) + offset);
    }

    static std::int32_t Nearer(std::int32_t frame, std::int32_t backward, std::int32_t forward)
    {
        std::int64_t const f = frame;
        return (f - backward < forward - f) ? backward : forward;
    }

    CChannel<N>& mChannel;
};

} // namespace SL
