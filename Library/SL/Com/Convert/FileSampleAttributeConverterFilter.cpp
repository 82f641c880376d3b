// The per-channel steps of the file converter: the two anti-aliasing filters,
// the filter design of the FIR variant and the resampler.

#include "SL/Com/Convert/FileSampleAttributeConverter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>

#include "SL/Com/Convert/FftProcessorPrimitive.h"
#include "SL/Com/Convert/FirFilter.h"
#include "SL/Com/Convert/FirInterpolator.h"

namespace SL {

namespace {

double const kPi = 3.14159265358979323846;

// The transform needs a power-of-two length; other windows are refused
// rather than filtered wrongly.
bool IsTransformLength(std::size_t n) {
    return n >= 4u && (n & (n - 1u)) == 0u && n <= (std::size_t(1) << 30);
}

// Constants of the FIR anti-aliasing.
std::int32_t const kFirOrder = 64;
std::int32_t const kFirExpandFrameCount = 32;
double const kFirAttenuation = 40.0;

// Taps of the resampler's interpolator.
std::int32_t const kInterpolatorTapCount = 64;

// Samples of a window read through an index that may fall outside it; the
// frames outside read as silence. Used only when a resampling run would reach
// beyond the window, so the usual run keeps its plain pointer.
class CZeroPaddedSamples {
public:
    CZeroPaddedSamples(double const* samples, std::int64_t size, std::int64_t offset)
        : mSamples(samples), mSize(size), mOffset(offset) {}

    CZeroPaddedSamples operator+(std::int32_t n) const { return CZeroPaddedSamples(mSamples, mSize, mOffset + n); }

    double operator[](std::int32_t k) const {
        std::int64_t const index = mOffset + k;
        return (index >= 0 && index < mSize) ? mSamples[index] : 0.0;
    }

private:
    double const* mSamples;
    std::int64_t mSize;
    std::int64_t mOffset;
};

// The count values at the interpolator's steps; answers the position reached
// as a frame number: the window's first frame plus the integer position, then
// the fraction.
template <class Iterator>
double Resample(FFirInterpolator<Iterator>& interpolator, double step, double* out, std::int32_t count,
    double windowStart) {
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = interpolator(step);
    }
    return windowStart + static_cast<double>(interpolator.GetIntegerPosition()) + interpolator.GetFractionalPosition();
}

// Two windows at one location along the same positions, as two interpolators
// would walk them: the kernel values of each position are made once.
template <class Iterator>
double ResamplePair(CFirInterpolator const& kernel, Iterator x, Iterator y, double start, double step,
    double* first, double* second, std::int32_t count, double windowStart) {
    double integer = 0.0;
    double fraction = std::modf(start, &integer);
    std::int32_t position = static_cast<std::int32_t>(integer);
    for (std::int32_t i = 0; i < count; ++i) {
        kernel.InterpolatePair(x + position, y + position, fraction, first[i], second[i]);
        fraction = std::modf(step + fraction, &integer);
        position += static_cast<std::int32_t>(integer);
    }
    return windowStart + static_cast<double>(position) + fraction;
}

// Where a block's run of outputs lies and whether its taps stay inside the
// window (a plain pointer will do), reach beyond it (the frames there read as
// silence), or the run has nothing to emit.
struct CRun {
    enum EReach { eNothing, eInside, eOutside };
    std::int32_t mFirst;
    std::int32_t mCount;
    double mStart;
    double mWindowStart;
    EReach mReach;
};

CRun PlanRun(double ratio, double position, CLocatableBuffer<double> const& window,
    GT::CRange<std::int32_t> const& block) {
    CRun run = {0, 0, 0.0, 0.0, CRun::eNothing};
    if (!(ratio > 0.0) || !std::isfinite(ratio) || !std::isfinite(position)) {
        // No sensible step: nothing to emit, and the position stays.
        return run;
    }
    run.mFirst = GT::RoundClipPrivate<std::int32_t>(position / ratio, GT::Int2Type<1>());
    double const count = std::trunc((static_cast<double>(block.mEnd) - position) / ratio);
    // Never a negative count, and never a range beyond the 32-bit frame numbers.
    double const room = static_cast<double>(std::numeric_limits<std::int32_t>::max()) - std::max(run.mFirst, 0);
    run.mCount = static_cast<std::int32_t>(std::min(std::max(count, 0.0), room));
    if (run.mCount == 0) {
        return run;
    }
    run.mWindowStart = static_cast<double>(window.GetLocation().mBegin);
    run.mStart = position - run.mWindowStart;
    double const size = static_cast<double>(window.size());
    double const end = run.mStart + static_cast<double>(run.mCount) * ratio;
    // The taps reach 31 samples below and 32 above each integer position;
    // one more on each side covers the rounding of the walk.
    double const reach = kInterpolatorTapCount / 2 + 1;
    if (std::floor(run.mStart) - reach >= 0.0 && std::floor(end) + reach < size) {
        run.mReach = CRun::eInside;
    } else if (std::fabs(run.mStart) < 2147483647.0 && std::fabs(end) < 2147483647.0) {
        run.mReach = CRun::eOutside;
    } else {
        // Positions beyond the frame numbers: emit nothing.
        run.mCount = 0;
    }
    return run;
}

} // namespace

boost::shared_ptr<std::vector<double> > CFileSampleAttributeConverter::MakeFirTable(
    std::int32_t order, double samplingRate, double cutoff, double attenuation) {
    // The zeroth-order modified Bessel function of the first kind by twenty
    // terms of its power series.
    class CVessel {
    public:
        static double I0(double x) {
            double sum = 1.0;
            double term = 1.0;
            for (int k = 1; k <= 19; ++k) {
                term = term * 0.5 * x / k;
                sum += term * term;
            }
            return sum;
        }
    };

    boost::shared_ptr<std::vector<double> > table(new std::vector<double>());
    if (order < 0) {
        return table;
    }
    double beta = 0.0;
    if (attenuation >= 50.0) {
        beta = 0.1102 * (attenuation - 8.7);
    } else if (attenuation >= 21.0) {
        beta = 0.5842 * std::pow(attenuation - 21.0, 0.4) + 0.07886 * (attenuation - 21.0);
    }
    std::vector<double>& h = *table;
    h.assign(static_cast<std::size_t>(order) + 1u, 0.0);
    double const i0Beta = CVessel::I0(beta);
    double const ratio = cutoff / samplingRate;
    if (order % 2 == 0) {
        std::int32_t const half = order / 2;
        for (std::int32_t i = 0; i <= half; ++i) {
            double const r = 2.0 * i / order;
            double const w = CVessel::I0(beta * std::sqrt(1.0 - r * r)) / i0Beta;
            if (i == 0) {
                h[half] = 2.0 * ratio;
            } else {
                h[half + i] = (1.0 / (kPi * i)) * std::sin(2.0 * kPi * i * ratio) * w;
            }
        }
        for (std::int32_t j = 0; j < half; ++j) {
            h[j] = h[order - j];
        }
    } else {
        // An odd order has an even number of taps: the same design centred
        // half a sample between the two middle taps, symmetric as well.
        double const centre = order / 2.0;
        for (std::int32_t j = 0; j <= order / 2; ++j) {
            double const t = centre - j;
            double const r = 2.0 * t / order;
            double const w = CVessel::I0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
            h[j] = (1.0 / (kPi * t)) * std::sin(2.0 * kPi * t * ratio) * w;
            h[order - j] = h[j];
        }
    }
    return table;
}

bool CFileSampleAttributeConverter::AntialiasByFir(double sourceRate, std::vector<double>& samples) const {
    boost::shared_ptr<std::vector<double> > const coefficients =
        MakeFirTable(kFirOrder, sourceRate, 0.5 * mSampleRate, kFirAttenuation);
    CFirFilterTable const table(*coefficients, kFirExpandFrameCount);
    std::vector<double>& filtered = mFiltered;
    filtered.assign(samples.size(), 0.0);
    std::ptrdiff_t const reach = kFirExpandFrameCount;
    // The filter reaches 32 samples to either side, so only the samples at
    // least that far from both ends are filtered; the ends become silence.
    if (static_cast<std::ptrdiff_t>(samples.size()) > 2 * reach) {
        std::vector<double> const& source = samples;
        std::transform(source.begin() + reach, source.end() - reach, filtered.begin() + reach,
            FFirFilter(source.begin() + reach, table));
    }
    samples.swap(filtered);
    return true;
}

double const* CFileSampleAttributeConverter::BinWeights(
    std::vector<std::uint32_t> const& reversed, std::int64_t cut, bool pair) const {
    std::size_t const n = reversed.size();
    if (mBinWeights.size() != n || mBinWeightsCut != cut || mBinWeightsPair != pair) {
        // Index i holds bin reversed[i]: a single channel keeps the bins
        // below the cut and from n - cut + 1 on (bin n - cut too); a pair
        // keeps half of bins cut and n - cut each, and clears those between.
        std::int64_t const size = static_cast<std::int64_t>(n);
        mBinWeights.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::int64_t const k = reversed[i];
            double weight = 1.0;
            if (pair) {
                if (k > cut && k < size - cut) {
                    weight = 0.0;
                } else if (k == cut || k == size - cut) {
                    weight = 0.5;
                }
            } else if (k >= std::max<std::int64_t>(cut, 0) && k < size - cut) {
                weight = 0.0;
            }
            mBinWeights[i] = weight;
        }
        mBinWeightsCut = cut;
        mBinWeightsPair = pair;
    }
    return mBinWeights.data();
}

bool CFileSampleAttributeConverter::AntialiasByFft(double sourceRate, std::vector<double>& samples) const {
    std::size_t const n = samples.size();
    if (!IsTransformLength(n)) {
        return false;
    }
    std::vector<std::complex<double> >& z = mSpectrum;
    z.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        z[i] = std::complex<double>(samples[i], 0.0);
    }
    // The bins are cleared where the forward transform left them (index i
    // holds bin reversed[i]) and the inverse puts the samples back in order.
    // Weighing by exactly 0 or 1 is clearing or keeping.
    CFftProcessorPrimitive& fft = mFft;
    fft.UnorderedFft(z);
    double const edge = static_cast<double>(n) * mSampleRate / (2.0 * sourceRate);
    std::int64_t const e = GT::RoundClipPrivate<std::int32_t>(edge, GT::Int2Type<1>());
    // Bins e up to but excluding n - e are cleared (bin e itself, not its
    // mirror); a cut at or beyond the middle clears nothing.
    double const* const weights = BinWeights(fft.BitReversed(), e, false);
    for (std::size_t i = 0; i < n; ++i) {
        z[i] *= weights[i];
    }
    fft.UnorderedIfftUnscaled(z);
    // 1 / n is exact, so this is the division by n.
    double const scale = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = z[i].real() * scale;
    }
    return true;
}

bool CFileSampleAttributeConverter::AntialiasByFftPair(
    double sourceRate, std::vector<double>& first, std::vector<double>& second) const {
    std::size_t const n = first.size();
    if (second.size() != n || !IsTransformLength(n)) {
        return AntialiasByFft(sourceRate, first) && AntialiasByFft(sourceRate, second);
    }
    std::vector<std::complex<double> >& z = mSpectrum;
    z.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        z[i] = std::complex<double>(first[i], second[i]);
    }
    CFftProcessorPrimitive& fft = mFft;
    fft.UnorderedFft(z);
    double const edge = static_cast<double>(n) * mSampleRate / (2.0 * sourceRate);
    std::int64_t const e = GT::RoundClipPrivate<std::int32_t>(edge, GT::Int2Type<1>());
    std::int64_t const size = static_cast<std::int64_t>(n);
    // A single channel keeps bin n - e and loses bin e, and then keeps only
    // the real part of the result: for a real signal that is half of each of
    // the two bins. Both channels share the transform, so the halves are
    // taken here and the cleared bins between them are symmetric. The
    // reversal is its own inverse: index i holds bin reversed[i].
    if (e <= 0) {
        std::fill(z.begin(), z.end(), std::complex<double>(0.0, 0.0));
    } else if (e < size - e) {
        double const* const weights = BinWeights(fft.BitReversed(), e, true);
        for (std::size_t i = 0; i < n; ++i) {
            z[i] *= weights[i];
        }
    }
    fft.UnorderedIfftUnscaled(z);
    // 1 / n is exact, so this is the division by n.
    double const scale = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        first[i] = z[i].real() * scale;
        second[i] = z[i].imag() * scale;
    }
    return true;
}

boost::shared_ptr<CLocatableBuffer<double> > CFileSampleAttributeConverter::ConvertSampleRate(double sourceRate,
    CLocatableBuffer<double> const& window, GT::CRange<std::int32_t> const& block, double& position) const {
    boost::shared_ptr<CLocatableBuffer<double> > result(new CLocatableBuffer<double>());
    ConvertSampleRate(sourceRate, window, block, position, *result);
    return result;
}

void CFileSampleAttributeConverter::ConvertSampleRate(double sourceRate, CLocatableBuffer<double> const& window,
    GT::CRange<std::int32_t> const& block, double& position, CLocatableBuffer<double>& result) const {
    double const ratio = sourceRate / mSampleRate;
    CRun const run = PlanRun(ratio, position, window, block);
    result.SetLocation(GT::CRange<std::int32_t>(run.mFirst, run.mFirst + run.mCount));
    if (run.mCount == 0) {
        return;
    }
    std::int64_t const size = static_cast<std::int64_t>(window.size());
    if (run.mReach == CRun::eInside) {
        FFirInterpolator<double const*> interpolator(kInterpolatorTapCount, window.data(), run.mStart);
        position = Resample(interpolator, ratio, result.data(), run.mCount, run.mWindowStart);
    } else {
        FFirInterpolator<CZeroPaddedSamples> interpolator(
            kInterpolatorTapCount, CZeroPaddedSamples(window.data(), size, 0), run.mStart);
        position = Resample(interpolator, ratio, result.data(), run.mCount, run.mWindowStart);
    }
}

void CFileSampleAttributeConverter::ConvertSampleRatePair(double sourceRate, CLocatableBuffer<double> const& first,
    CLocatableBuffer<double> const& second, GT::CRange<std::int32_t> const& block, double& position,
    CLocatableBuffer<double>& firstResult, CLocatableBuffer<double>& secondResult) const {
    if (first.GetLocation() != second.GetLocation()) {
        double other = position;
        ConvertSampleRate(sourceRate, first, block, position, firstResult);
        ConvertSampleRate(sourceRate, second, block, other, secondResult);
        return;
    }
    double const ratio = sourceRate / mSampleRate;
    CRun const run = PlanRun(ratio, position, first, block);
    GT::CRange<std::int32_t> const location(run.mFirst, run.mFirst + run.mCount);
    firstResult.SetLocation(location);
    secondResult.SetLocation(location);
    if (run.mCount == 0) {
        return;
    }
    CFirInterpolator const kernel(kInterpolatorTapCount);
    std::int64_t const size = static_cast<std::int64_t>(first.size());
    if (run.mReach == CRun::eInside) {
        // The same walk as ResamplePair's, the positions noted first so that
        // the interpolator can take them in the order that suits it.
        std::size_t const count = static_cast<std::size_t>(run.mCount);
        mPositions.resize(count);
        mFractions.resize(count);
        double integer = 0.0;
        double fraction = std::modf(run.mStart, &integer);
        std::int32_t at = static_cast<std::int32_t>(integer);
        for (std::size_t i = 0; i < count; ++i) {
            mPositions[i] = at;
            mFractions[i] = fraction;
            // modf's split without the call: the whole part by truncation,
            // the fraction the exact difference (both finite and far below
            // 2^52 here; only the sign of a zero fraction may differ, which
            // no later step sees).
            double const next = ratio + fraction;
            std::int32_t const whole = static_cast<std::int32_t>(next);
            fraction = next - static_cast<double>(whole);
            at += whole;
        }
        kernel.InterpolatePairs(first.data(), second.data(), mPositions.data(), mFractions.data(), run.mCount,
            firstResult.data(), secondResult.data(), mIndices, mOrder);
        position = run.mWindowStart + static_cast<double>(at) + fraction;
    } else {
        position = ResamplePair(kernel, CZeroPaddedSamples(first.data(), size, 0),
            CZeroPaddedSamples(second.data(), size, 0), run.mStart, ratio, firstResult.data(), secondResult.data(),
            run.mCount, run.mWindowStart);
    }
}

} // namespace SL
