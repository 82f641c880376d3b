#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "SL/Com/Convert/FirInterpolatorTable.h"

namespace SL {

class CFileSampleAttributeConverter;

// Band-limited interpolation by a Hann-windowed sinc of T taps:
//   kernel(d) = 1/2 (1 + cos(2 pi d / T)) sin(pi d) / (pi d), kernel(0) = 1.
// For the usual tap counts and fractions in [0, 1) the kernel values come from
// a table shared by all interpolators of the same tap count: the fractions are
// cut into equal pieces and each tap's kernel is a polynomial of the fraction
// within a piece, fitted closely enough that the values agree with the
// formula to the last bits of a double. Everything else evaluates the formula
// directly: per interpolated value the window's shift and one sine by
// trigonometric calls, each tap's window value its fixed angle turned by that
// shift.
class CFirInterpolator {
public:
    explicit CFirInterpolator(std::int32_t tapCount);

    std::int32_t GetTapCount() const { return mTapCount; }

    // x points at the sample of the integer position n, c is the fraction;
    // answers the value at n + c. The taps read x[-(T/2 - 1)] … x[T/2].
    template <class Iterator>
    double Interpolate(Iterator x, double c) const {
        if (c == 0.0) {
            return x[0];
        }
        double value = 0.0;
        if (TableInterpolate(x, c, value)) {
            return value;
        }
        CWeights weights(mTapCount);
        if (!MakeWeights(c, weights.Data())) {
            return 0.0;
        }
        return Sum(x, weights.Data());
    }

    // Interpolate on two sequences at the same position (two channels of one
    // frame), the kernel values made once for both.
    template <class Iterator>
    void InterpolatePair(Iterator x, Iterator y, double c, double& first, double& second) const {
        if (c == 0.0) {
            first = x[0];
            second = y[0];
            return;
        }
        if (TableInterpolatePair(x, y, c, first, second)) {
            return;
        }
        CWeights weights(mTapCount);
        if (!MakeWeights(c, weights.Data())) {
            first = 0.0;
            second = 0.0;
            return;
        }
        first = Sum(x, weights.Data());
        second = Sum(y, weights.Data());
    }

    static constexpr double kPi = 3.14159265358979323846;

private:
    friend class CFileSampleAttributeConverter;

    // InterpolatePair at count positions of two sequences in plain arrays:
    // value k at x + positions[k], y + positions[k] with the fraction
    // fractions[k], into first[k] and second[k]. The caller notes each
    // value's bucket as it makes the positions: its piece of the shared
    // table for a fraction in (0, 1), else the last bucket, whose values are
    // interpolated one by one; buckets[k] is value k's, counts holds the
    // number of values per bucket (kBucketCount of them). With the table the
    // values are taken piece by piece, several per fetch of a piece's
    // coefficients; every value is the same as InterpolatePair's. order is
    // working memory of count values that the caller keeps.
    static constexpr std::int32_t kBucketCount = ConvertDetail::kInterpolatorPieceCount + 1;
    static std::int32_t Bucket(double c) {
        std::int32_t const pieces = ConvertDetail::kInterpolatorPieceCount;
        if (!(c > 0.0 && c < 1.0)) {
            return pieces;
        }
        std::int32_t const piece = static_cast<std::int32_t>(c * pieces);
        return piece > pieces - 1 ? pieces - 1 : piece;
    }
    void InterpolatePairs(double const* x, double const* y, std::int32_t const* positions, double const* fractions,
        std::int32_t const* buckets, std::int32_t const* counts, std::int32_t count, double* first, double* second,
        std::int32_t* order) const;

    // Room for the kernel values of one interpolated value: on the stack for
    // the usual tap counts, so that a call neither allocates nor shares
    // memory with another call.
    class CWeights {
    public:
        explicit CWeights(std::int32_t count) : mHeap() {
            if (count > kStackTapCount) {
                mHeap.resize(static_cast<std::size_t>(count));
            }
        }
        double* Data() { return mHeap.empty() ? mStack : mHeap.data(); }

    private:
        static constexpr std::int32_t kStackTapCount = 256;
        double mStack[kStackTapCount];
        std::vector<double> mHeap;
    };

    // The taps weighted by the kernel values w. Four running sums side by
    // side keep the taps independent of each other; they are added up at the
    // end.
    template <class Iterator>
    double Sum(Iterator x, double const* w) const {
        std::int32_t const k0 = -(mTapCount / 2 - 1);
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        std::int32_t i = 0;
        for (; i + 4 <= mTapCount; i += 4) {
            s[0] += w[i] * x[k0 + i];
            s[1] += w[i + 1] * x[k0 + i + 1];
            s[2] += w[i + 2] * x[k0 + i + 2];
            s[3] += w[i + 3] * x[k0 + i + 3];
        }
        for (; i < mTapCount; ++i) {
            s[0] += w[i] * x[k0 + i];
        }
        return (s[0] + s[1]) + (s[2] + s[3]);
    }

    // The T kernel values of the taps for the fraction c into w: the
    // window's cosine of each tap is its fixed angle turned by the fraction's
    // shift, and sin(pi (k - c)) is one sine with the sign alternating from
    // tap to tap. False when there are no taps.
    bool MakeWeights(double c, double* w) const;

    // The T kernel values for a fraction in (0, 1) from the shared table.
    void TableWeights(double c, double* w) const;

    // The interpolated values straight from the table, without the kernel
    // values passing through memory, for samples in plain arrays: false
    // (nothing done) without a table, for a fraction outside (0, 1) and for
    // other iterators.
    template <class Iterator>
    bool TableInterpolate(Iterator, double, double&) const {
        return false;
    }
    template <class Iterator>
    bool TableInterpolatePair(Iterator, Iterator, double, double&, double&) const {
        return false;
    }
    bool TableInterpolate(double const* x, double c, double& value) const;
    bool TableInterpolate(double* x, double c, double& value) const {
        return TableInterpolate(static_cast<double const*>(x), c, value);
    }
    bool TableInterpolatePair(double const* x, double const* y, double c, double& first, double& second) const;
    bool TableInterpolatePair(double* x, double* y, double c, double& first, double& second) const {
        return TableInterpolatePair(static_cast<double const*>(x), static_cast<double const*>(y), c, first, second);
    }

    class CPhaseTable;
    static std::shared_ptr<CPhaseTable const> SharedPhaseTable(std::int32_t tapCount);

    std::int32_t mTapCount;
    // Empty for tap counts without a table.
    std::shared_ptr<CPhaseTable const> mPhaseTable;
    // Per tap k: cos and sin of 2 pi k / T, k pi, and the sign of the sinc's
    // numerator relative to the first tap. Turning each tap's angle by the
    // shift gives what a rotation from tap to tap would, without its running
    // rounding and without a chain from one tap to the next.
    std::vector<double> mTapCos;
    std::vector<double> mTapSin;
    std::vector<double> mTapPi;
    std::vector<double> mTapSign;
};

// Walks a sample sequence in fractional steps and interpolates at each step.
// The position is kept as an integer part and a fraction so that the integer
// part never accumulates in floating point.
template <class Interpolator, class Iterator>
class FFirInterpolatorBase {
public:
    FFirInterpolatorBase(std::int32_t tapCount, Iterator samples, double start)
        : mInterpolator(tapCount), mSamples(samples), mIntegerPosition(0), mFractionalPosition(0.0) {
        double integer = 0.0;
        mFractionalPosition = std::modf(start, &integer);
        mIntegerPosition = static_cast<std::int32_t>(integer);
    }

    // Answers the value at the current position, then advances by the step.
    double operator()(double step) {
        double const value = mInterpolator.Interpolate(mSamples + mIntegerPosition, mFractionalPosition);
        double integer = 0.0;
        mFractionalPosition = std::modf(step + mFractionalPosition, &integer);
        mIntegerPosition += static_cast<std::int32_t>(integer);
        return value;
    }

    std::int32_t GetIntegerPosition() const { return mIntegerPosition; }
    double GetFractionalPosition() const { return mFractionalPosition; }

private:
    Interpolator mInterpolator;
    Iterator mSamples;
    std::int32_t mIntegerPosition;
    double mFractionalPosition;
};

template <class Iterator>
class FFirInterpolator : public FFirInterpolatorBase<CFirInterpolator, Iterator> {
public:
    FFirInterpolator(std::int32_t tapCount, Iterator samples, double start)
        : FFirInterpolatorBase<CFirInterpolator, Iterator>(tapCount, samples, start) {}
};

// The same kernel precomputed for P phases per sample distance: entry k holds
// kernel(k / P) for the T/2 distances on one side (the kernel is symmetric).
class CTableFirInterpolator {
public:
    CTableFirInterpolator(std::int32_t tapCount, std::int32_t phaseCount);

    std::int32_t GetTapCount() const { return mTapCount; }
    std::int32_t GetPhaseCount() const { return mPhaseCount; }
    std::vector<double> const& GetTable() const { return mTable; }

private:
    std::int32_t mTapCount;
    std::int32_t mPhaseCount;
    std::vector<double> mTable;
};

} // namespace SL
