#pragma once

#include <cstdint>

#include "SL/Com/Model/BitDepth.h"
#include "SL/Com/Model/SampleConverter.h"

namespace SL {
namespace ConvertDetail {

// A double to a sample of format N by the one conversion rule (scaled by the
// span, the midpoint added, rounded half away from zero and clipped to the
// range symmetric about the midpoint), cheaper than the general converter:
// the clip comes first, which gives the same value because the bounds are
// whole numbers that rounding never moves across, and the rounding is the
// whole part by truncation plus one step where the rest reaches a half (the
// rest is exact below 2^52). NaN gives the upper bound, as it does there.
// Float formats take the general converter.
template <int N, bool Integer = IsIntegerBitDepth(N)>
struct CFromDouble {
    typedef typename CSampleType<N>::Type T;
    static T Convert(double value) { return CSampleBitDepthConverter<CBitDepth::eFloat64, N>::Convert(value); }
};

template <int N>
struct CFromDouble<N, true> {
    typedef typename CSampleType<N>::Type T;
    static T Convert(double value) {
        typedef CSampleTraits<N> CTraits;
        std::int64_t const mid = CTraits::sMidpointValue;
        std::int64_t const max = CTraits::sMaximumValue;
        double const lower = static_cast<double>(2 * mid - max);
        double const upper = static_cast<double>(max);
        double const scaled = value * static_cast<double>(max - mid) + static_cast<double>(mid);
        if (!(scaled <= upper)) {
            return static_cast<T>(max);
        }
        if (scaled < lower) {
            return static_cast<T>(2 * mid - max);
        }
        std::int64_t const whole = static_cast<std::int64_t>(scaled);
        double const rest = scaled - static_cast<double>(whole);
        // Without branches: which way a sample rounds is as good as random.
        return static_cast<T>(whole + static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5));
    }
};

} // namespace ConvertDetail
} // namespace SL
