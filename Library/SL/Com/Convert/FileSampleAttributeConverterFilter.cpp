// The per-channel steps of the file converter: the two anti-aliasing filters,
// the filter design of the FIR variant and the resampler.

#include "SL/Com/Convert/FileSampleAttributeConverter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>

#include "SL/Com/Convert/FftProcessorPrimitive.h"
#include "SL/Com/Convert/FftRotatorTable.h"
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

// Weighs the bins of an unordered spectrum of length n (bin k at the
// bit-reversed index of k): bins cut up to but excluding n - cut by 0 and, for
// a pair of channels, the two edge bins cut and n - cut by one half. Every
// other bin keeps its weight of 1, which leaves it as it is, so only the
// weighed bins are visited.
void WeighBins(std::complex<double>* z, std::size_t n, std::int64_t cut, bool pair) {
    std::int64_t const size = static_cast<std::int64_t>(n);
    std::int64_t const first = pair ? cut + 1 : std::max<std::int64_t>(cut, 0);
    if (first < size - cut) {
        std::size_t r = CFftProcessorPrimitive::ReversedIndex(static_cast<std::size_t>(first), n);
        for (std::int64_t k = first; k < size - cut; ++k) {
            z[r] *= 0.0;
            r = CFftProcessorPrimitive::NextReversedIndex(r, n);
        }
    }
    if (pair && cut >= 0 && cut < size) {
        z[CFftProcessorPrimitive::ReversedIndex(static_cast<std::size_t>(cut), n)] *= 0.5;
        if (size - cut != cut && size - cut < size) {
            z[CFftProcessorPrimitive::ReversedIndex(static_cast<std::size_t>(size - cut), n)] *= 0.5;
        }
    }
}

// Constants of the FIR anti-aliasing.
std::int32_t const kFirOrder = 64;
std::int32_t const kFirExpandFrameCount = 32;
double const kFirAttenuation = 40.0;

// Taps of the resampler's interpolator.
std::int32_t const kInterpolatorTapCount = 64;
// The taps reach 31 samples below and 32 above each integer position; one
// more on each side covers the rounding of the walk.
double const kTapReach = kInterpolatorTapCount / 2 + 1;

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
// would walk them: the kernel values of each position are made once. The
// walk goes on from (position, fraction) for count steps and leaves them
// where it stopped.
template <class Iterator>
void ResamplePair(CFirInterpolator const& kernel, Iterator x, Iterator y, std::int32_t& position, double& fraction,
    double step, double* first, double* second, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        kernel.InterpolatePair(x + position, y + position, fraction, first[i], second[i]);
        double integer = 0.0;
        fraction = std::modf(step + fraction, &integer);
        position += static_cast<std::int32_t>(integer);
    }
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

CRun PlanRun(double ratio, double position, std::int32_t windowBegin, std::int64_t windowSize,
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
    run.mWindowStart = static_cast<double>(windowBegin);
    run.mStart = position - run.mWindowStart;
    double const size = static_cast<double>(windowSize);
    double const end = run.mStart + static_cast<double>(run.mCount) * ratio;
    if (std::floor(run.mStart) - kTapReach >= 0.0 && std::floor(end) + kTapReach < size) {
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

namespace {

// Parts of the working block start on cache lines.
std::size_t const kPartAlignment = 64;

std::size_t Aligned(std::size_t bytes) {
    return (bytes + kPartAlignment - 1u) / kPartAlignment * kPartAlignment;
}

} // namespace

std::size_t CFileSampleAttributeConverter::ScratchBytes() {
    std::size_t const chunk = static_cast<std::size_t>(kResampleChunk);
    return Aligned(chunk * sizeof(std::int32_t)) + Aligned(chunk * sizeof(double)) +
           Aligned(chunk * sizeof(std::int32_t)) + Aligned(chunk * sizeof(std::int32_t)) +
           Aligned(2u * chunk * sizeof(double));
}

CFileSampleAttributeConverter::CScratch CFileSampleAttributeConverter::Scratch() const {
    std::size_t const chunk = static_cast<std::size_t>(kResampleChunk);
    unsigned char* at = static_cast<unsigned char*>(mWorking.Reserve(ScratchBytes()));
    CScratch scratch;
    scratch.mPositions = reinterpret_cast<std::int32_t*>(at);
    at += Aligned(chunk * sizeof(std::int32_t));
    scratch.mFractions = reinterpret_cast<double*>(at);
    at += Aligned(chunk * sizeof(double));
    scratch.mBuckets = reinterpret_cast<std::int32_t*>(at);
    at += Aligned(chunk * sizeof(std::int32_t));
    scratch.mOrder = reinterpret_cast<std::int32_t*>(at);
    at += Aligned(chunk * sizeof(std::int32_t));
    scratch.mOutputs = reinterpret_cast<double*>(at);
    return scratch;
}

double* CFileSampleAttributeConverter::Spectrum(std::size_t n) const {
    // A window's spectrum and its two channel windows share one part.
    std::size_t const offset = std::max(mSpectrumOffset, ScratchBytes());
    unsigned char* const base = static_cast<unsigned char*>(mWorking.Reserve(offset + 4u * n * sizeof(double)));
    return reinterpret_cast<double*>(base + offset);
}

double* CFileSampleAttributeConverter::Windows(std::size_t n) const {
    return Spectrum(n) + 2u * n;
}

std::int64_t CFileSampleAttributeConverter::CutBin(double sourceRate, std::size_t n) const {
    double const edge = static_cast<double>(n) * mSampleRate / (2.0 * sourceRate);
    return GT::RoundClipPrivate<std::int32_t>(edge, GT::Int2Type<1>());
}

CFileSampleAttributeConverter::CShortPlan CFileSampleAttributeConverter::PlanShort(
    std::size_t n, std::int64_t cut, std::size_t count, std::size_t needed) {
    CShortPlan plan = {0, 0, 0};
    // A band that keeps every bin, or none, has no kernel worth the trouble.
    if (cut <= 0 || 2 * cut >= static_cast<std::int64_t>(n) || count == 0 || needed == 0) {
        return plan;
    }
    // The linear convolution of a part of the samples with part + needed - 1
    // kernel values is clean over the needed values in any circle at least
    // that long.
    auto circle = [needed](std::size_t part) {
        std::size_t p = 4;
        while (p < part + needed - 1u) {
            p <<= 1;
        }
        return p;
    };
    // Work in butterflies: a transform of p values has p / 2 of them per
    // stage; a kernel value costs about four and a half.
    auto cost = [](std::size_t p, double transforms, double kernelValues) {
        return transforms * static_cast<double>(p / 2u) * std::log2(static_cast<double>(p)) + 4.5 * kernelValues;
    };
    std::size_t const whole = circle(count);
    // One part: the samples' and the kernel's transforms and the way back,
    // in half the window's room. Three transforms of n / 2 already cost less
    // than the two of n.
    double best = -1.0;
    if (whole <= n / 2u) {
        best = cost(whole, 3.0, static_cast<double>(count + needed - 1u));
        plan = CShortPlan{whole, count, 1};
    }
    // Two halves: four transforms and one back, shorter ones, in three
    // circles' room.
    if (count >= 2u) {
        std::size_t const half = (count + 1u) / 2u;
        std::size_t const p = circle(half);
        double const split = cost(p, 5.0, 2.0 * static_cast<double>(half + needed - 1u));
        if (3u * p <= n && (best < 0.0 || split < best)) {
            plan = CShortPlan{p, half, 2};
        }
    }
    return plan;
}

void CFileSampleAttributeConverter::FillKernel(
    double* g, std::int64_t lag, std::size_t length, std::size_t n, std::int64_t cut) const {
    CFftProcessorPrimitive& fft = mFft;
    // The kernel at lag d, n times too large: the pass band's bins |k| < cut
    // sum to sin((2 cut - 1) pi d / n) / sin(pi d / n), and the two halved
    // edge bins add cos(2 pi cut d / n); together sin(2 pi cut d / n)
    // cot(pi d / n), and 2 cut where d is a multiple of n.
    //
    // The angles pi d / n come from the factors of the transform's table
    // (angle 2 pi j / n, half steps turned on by pi / n): consecutive
    // factors, and exact enough where the sine is small. The angles
    // 2 pi cut d / n jump through the table, so they are turned on from
    // value to value instead, from exact angles every few values.
    double const* table = nullptr;
    std::size_t stride = 0;
    if (n <= static_cast<std::size_t>(ConvertDetail::kStoredRotatorLength)) {
        table = ConvertDetail::StoredRotatorTable(ConvertDetail::kStoredRotatorLength);
        stride = static_cast<std::size_t>(ConvertDetail::kStoredRotatorLength) / n;
    } else {
        fft.PrepareUnordered(n);
        table = fft.mTable;
        stride = fft.mTableLength / n;
    }
    std::uint64_t const size = n;
    // n is a power of two: reducing modulo n is masking.
    std::uint64_t const mask = size - 1u;
    std::uint64_t const half = n / 2u;
    auto turn = [&](std::uint64_t j, double& c, double& s) {
        if (j < half) {
            double const* const w = table + 2u * static_cast<std::size_t>(j) * stride;
            c = w[0];
            s = -w[1];
        } else {
            double const* const w = table + 2u * static_cast<std::size_t>(j - half) * stride;
            c = -w[0];
            s = w[1];
        }
    };
    double const nd = static_cast<double>(n);
    double const halfCos = std::cos(kPi / nd);
    double const halfSin = std::sin(kPi / nd);
    // The angle 2 pi (j / n) for a whole j below n, as exact as the library
    // makes it.
    auto exact = [&](std::uint64_t j, double& c, double& s) {
        double const angle = 2.0 * kPi * (static_cast<double>(j) / nd);
        c = std::cos(angle);
        s = std::sin(angle);
    };
    std::uint64_t const band = static_cast<std::uint64_t>(cut);
    double stepCos = 0.0;
    double stepSin = 0.0;
    exact(band & mask, stepCos, stepSin);
    // Exact angles this many values apart: the turns between them add some
    // 1e-16 each.
    std::size_t const anchor = 64;
    std::uint64_t const circle = 2u * size;
    std::int64_t const m = static_cast<std::int64_t>(circle);
    std::uint64_t d = static_cast<std::uint64_t>(((lag % m) + m) % m);
    double cosC = 0.0;
    double sinC = 0.0;
    for (std::size_t u = 0; u < length; ++u) {
        if (u % anchor == 0u) {
            exact((band * d) & mask, cosC, sinC);
        } else {
            double const c = cosC * stepCos - sinC * stepSin;
            sinC = sinC * stepCos + cosC * stepSin;
            cosC = c;
        }
        double value = 2.0 * static_cast<double>(cut);
        if ((d & mask) != 0u) {
            double cosB = 0.0;
            double sinB = 0.0;
            turn(d >> 1, cosB, sinB);
            if ((d & 1u) != 0u) {
                double const c = cosB * halfCos - sinB * halfSin;
                sinB = sinB * halfCos + cosB * halfSin;
                cosB = c;
            }
            value = sinC * cosB / sinB;
        }
        g[2u * u] = value;
        g[2u * u + 1u] = 0.0;
        d = d + 1u == circle ? 0u : d + 1u;
    }
}

void CFileSampleAttributeConverter::ShortFilter(double* z, CShortPlan const& plan, std::size_t n, std::int64_t cut,
    std::int64_t lag, std::size_t count, std::size_t needed) const {
    CFftProcessorPrimitive& fft = mFft;
    std::size_t const p = plan.mLength;
    std::size_t const part = plan.mPart;
    std::size_t const length = part + needed - 1u;
    // Three circles of p complex values: the first part's samples (where
    // they already are) and the sum of the products, a kernel piece's, and
    // the second part's samples.
    double* const sum = z;
    double* const g = z + 2u * p;
    double* const other = z + 4u * p;
    if (plan.mParts == 2u) {
        std::size_t const rest = count - part;
        std::copy(z + 2u * part, z + 2u * count, other);
        std::fill(other + 2u * rest, other + 2u * p, 0.0);
    }
    std::fill(sum + 2u * part, sum + 2u * p, 0.0);
    // The spectra lie in the same (bit-reversed) order; each part's product
    // with its kernel piece is added to the sum.
    auto convolve = [&](double* samples, std::int64_t pieceLag, bool add) {
        FillKernel(g, pieceLag, length, n, cut);
        std::fill(g + 2u * length, g + 2u * p, 0.0);
        fft.UnorderedFft(samples, p);
        fft.UnorderedFft(g, p);
        for (std::size_t k = 0; k < p; ++k) {
            double const zr = samples[2u * k];
            double const zi = samples[2u * k + 1u];
            double const gr = g[2u * k];
            double const gi = g[2u * k + 1u];
            double const re = zr * gr - zi * gi;
            double const im = zr * gi + zi * gr;
            sum[2u * k] = add ? sum[2u * k] + re : re;
            sum[2u * k + 1u] = add ? sum[2u * k + 1u] + im : im;
        }
    };
    convolve(sum, lag, false);
    if (plan.mParts == 2u) {
        // The second part starts part samples later: its lags are that
        // much shorter.
        convolve(other, lag - static_cast<std::int64_t>(part), true);
    }
    fft.UnorderedIfftUnscaled(sum, p);
}

void CFileSampleAttributeConverter::FilterSpectrum(double sourceRate, double* z, std::size_t n, bool pair) const {
    // The bins are weighed where the forward transform left them (bin k at
    // the bit-reversed index of k) and the inverse puts the samples back in
    // order.
    CFftProcessorPrimitive& fft = mFft;
    fft.UnorderedFft(z, n);
    std::int64_t const e = CutBin(sourceRate, n);
    std::int64_t const size = static_cast<std::int64_t>(n);
    std::complex<double>* const bins = reinterpret_cast<std::complex<double>*>(z);
    if (!pair) {
        // Bins e up to but excluding n - e are cleared (bin e itself, not
        // its mirror); a cut at or beyond the middle clears nothing.
        WeighBins(bins, n, e, false);
    } else if (e <= 0) {
        std::fill(z, z + 2u * n, 0.0);
    } else if (e < size - e) {
        // A single channel keeps bin n - e and loses bin e, and then keeps
        // only the real part of the result: for a real signal that is half
        // of each of the two bins. Both channels share the transform, so the
        // halves are taken here and the cleared bins between them are
        // symmetric.
        WeighBins(bins, n, e, true);
    }
    fft.UnorderedIfftUnscaled(z, n);
}

bool CFileSampleAttributeConverter::AntialiasByFft(double sourceRate, std::vector<double>& samples) const {
    std::size_t const n = samples.size();
    if (!IsTransformLength(n)) {
        return false;
    }
    double* const z = Spectrum(n);
    for (std::size_t i = 0; i < n; ++i) {
        z[2u * i] = samples[i];
        z[2u * i + 1u] = 0.0;
    }
    FilterSpectrum(sourceRate, z, n, false);
    // 1 / n is exact, so this is the division by n.
    double const scale = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = z[2u * i] * scale;
    }
    return true;
}

bool CFileSampleAttributeConverter::AntialiasByFftPair(
    double sourceRate, std::vector<double>& first, std::vector<double>& second) const {
    std::size_t const n = first.size();
    if (second.size() != n || !IsTransformLength(n)) {
        return AntialiasByFft(sourceRate, first) && AntialiasByFft(sourceRate, second);
    }
    double* const z = Spectrum(n);
    for (std::size_t i = 0; i < n; ++i) {
        z[2u * i] = first[i];
        z[2u * i + 1u] = second[i];
    }
    FilterSpectrum(sourceRate, z, n, true);
    // 1 / n is exact, so this is the division by n.
    double const scale = 1.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        first[i] = z[2u * i] * scale;
        second[i] = z[2u * i + 1u] * scale;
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
    ResampleWindow(sourceRate, View(window), block, position, result);
}

CFileSampleAttributeConverter::CWindowView CFileSampleAttributeConverter::View(CLocatableBuffer<double> const& window) {
    CWindowView const view = {window.data(), window.GetLocation().mBegin, static_cast<std::int64_t>(window.size())};
    return view;
}

std::pair<std::int64_t, std::int64_t> CFileSampleAttributeConverter::ReadRange(double sourceRate, double position,
    std::int32_t windowBegin, std::int64_t size, GT::CRange<std::int32_t> const& block) const {
    double const ratio = sourceRate / mSampleRate;
    CRun const run = PlanRun(ratio, position, windowBegin, size, block);
    if (run.mCount == 0) {
        return std::make_pair(std::int64_t(0), std::int64_t(0));
    }
    // As PlanRun reckons the reach: the taps of the first position and of
    // the last.
    double const end = run.mStart + static_cast<double>(run.mCount) * ratio;
    double const low = std::max(std::floor(run.mStart) - kTapReach, 0.0);
    double const high = std::min(std::floor(end) + kTapReach + 1.0, static_cast<double>(size));
    if (!(low < high)) {
        return std::make_pair(std::int64_t(0), std::int64_t(0));
    }
    return std::make_pair(static_cast<std::int64_t>(low), static_cast<std::int64_t>(high));
}

void CFileSampleAttributeConverter::ResampleWindow(double sourceRate, CWindowView const& window,
    GT::CRange<std::int32_t> const& block, double& position, CLocatableBuffer<double>& result) const {
    double const ratio = sourceRate / mSampleRate;
    CRun const run = PlanRun(ratio, position, window.mBegin, window.mSize, block);
    result.SetLocation(GT::CRange<std::int32_t>(run.mFirst, run.mFirst + run.mCount));
    if (run.mCount == 0) {
        return;
    }
    std::int64_t const size = window.mSize;
    if (run.mReach == CRun::eInside) {
        FFirInterpolator<double const*> interpolator(kInterpolatorTapCount, window.mData, run.mStart);
        position = Resample(interpolator, ratio, result.data(), run.mCount, run.mWindowStart);
    } else {
        FFirInterpolator<CZeroPaddedSamples> interpolator(
            kInterpolatorTapCount, CZeroPaddedSamples(window.mData, size, 0), run.mStart);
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
    // Every run of values goes straight into its place in the results.
    class CKeep : public CPairSink {
    public:
        CKeep(CLocatableBuffer<double>& first, CLocatableBuffer<double>& second) : mFirst(first), mSecond(second) {}
        void Begin(GT::CRange<std::int32_t> const& location) override {
            mFirst.SetLocation(location);
            mSecond.SetLocation(location);
        }
        double* First(std::int32_t offset) override { return mFirst.data() + offset; }
        double* Second(std::int32_t offset) override { return mSecond.data() + offset; }
        void Take(double const*, double const*, std::int32_t, std::int32_t) override {}

    private:
        CLocatableBuffer<double>& mFirst;
        CLocatableBuffer<double>& mSecond;
    } keep(firstResult, secondResult);
    ResamplePairTo(sourceRate, View(first), View(second), block, position, keep);
}

GT::CRange<std::int32_t> CFileSampleAttributeConverter::ResamplePairTo(double sourceRate,
    CWindowView const& first, CWindowView const& second, GT::CRange<std::int32_t> const& block, double& position,
    CPairSink& sink) const {
    double const ratio = sourceRate / mSampleRate;
    CRun const run = PlanRun(ratio, position, first.mBegin, first.mSize, block);
    GT::CRange<std::int32_t> const location(run.mFirst, run.mFirst + run.mCount);
    sink.Begin(location);
    if (run.mCount == 0) {
        return location;
    }
    CFirInterpolator const kernel(kInterpolatorTapCount);
    CScratch const scratch = Scratch();
    std::int64_t const size = first.mSize;
    // Values go where the sink says, or, where it has no place for them,
    // into working memory that the sink then takes.
    auto room = [&](std::int32_t offset, std::int32_t count, double*& firstOut, double*& secondOut) {
        // count is at most kResampleChunk.
        firstOut = sink.First(offset);
        secondOut = sink.Second(offset);
        if (firstOut == nullptr || secondOut == nullptr) {
            firstOut = scratch.mOutputs;
            secondOut = scratch.mOutputs + count;
        }
    };
    if (run.mReach == CRun::eInside) {
        // The same walk as ResamplePair's, the positions noted first so that
        // the interpolator can take them in the order that suits it; in runs
        // of outputs short enough that their samples and positions stay in
        // the cache while the interpolator goes through the table's pieces.
        std::int32_t const chunk = kResampleChunk;
        double integer = 0.0;
        double fraction = std::modf(run.mStart, &integer);
        std::int32_t at = static_cast<std::int32_t>(integer);
        // modf's split of ratio + fraction without the call. The fraction
        // lies in [0, 1), so the sum's whole part is the ratio's or one or
        // (by rounding) two more, and taking a whole number not above the
        // sum from it is exact: next - base, less one while that is at least
        // one, is next less its whole part, as modf gives it (both finite
        // and far below 2^52 here, the ratio below 2^31 as the run lies in
        // the window; only the sign of a zero fraction may differ, which no
        // later step sees).
        std::int32_t const base = static_cast<std::int32_t>(ratio);
        double const baseValue = static_cast<double>(base);
        // The walk notes each value's bucket for the interpolator on the way.
        for (std::int32_t k = 0; k < run.mCount; k += chunk) {
            std::int32_t const n = std::min(chunk, run.mCount - k);
            std::int32_t counts[CFirInterpolator::kBucketCount] = {};
            for (std::int32_t i = 0; i < n; ++i) {
                scratch.mPositions[i] = at;
                scratch.mFractions[i] = fraction;
                std::int32_t const bucket = CFirInterpolator::Bucket(fraction);
                scratch.mBuckets[i] = bucket;
                ++counts[bucket];
                double const next = ratio + fraction;
                double rest = next - baseValue;
                std::int32_t whole = base;
                if (rest >= 1.0) {
                    rest -= 1.0;
                    ++whole;
                    if (rest >= 1.0) {
                        rest -= 1.0;
                        ++whole;
                    }
                }
                fraction = rest;
                at += whole;
            }
            double* firstOut = nullptr;
            double* secondOut = nullptr;
            room(k, n, firstOut, secondOut);
            kernel.InterpolatePairs(first.mData, second.mData, scratch.mPositions, scratch.mFractions,
                scratch.mBuckets, counts, n, firstOut, secondOut, scratch.mOrder);
            sink.Take(firstOut, secondOut, k, n);
        }
        position = run.mWindowStart + static_cast<double>(at) + fraction;
    } else {
        double integer = 0.0;
        double fraction = std::modf(run.mStart, &integer);
        std::int32_t at = static_cast<std::int32_t>(integer);
        CZeroPaddedSamples const x(first.mData, size, 0);
        CZeroPaddedSamples const y(second.mData, size, 0);
        for (std::int32_t k = 0; k < run.mCount; k += kResampleChunk) {
            std::int32_t const n = std::min(kResampleChunk, run.mCount - k);
            double* firstOut = nullptr;
            double* secondOut = nullptr;
            room(k, n, firstOut, secondOut);
            ResamplePair(kernel, x, y, at, fraction, ratio, firstOut, secondOut, n);
            sink.Take(firstOut, secondOut, k, n);
        }
        position = run.mWindowStart + static_cast<double>(at) + fraction;
    }
    return location;
}

} // namespace SL
