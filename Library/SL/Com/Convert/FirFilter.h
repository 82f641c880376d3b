#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SL {

// FIR coefficients together with how far they reach around the current
// sample: the right expand count is the number of samples after it that the
// filter reads, the rest of the table (less the centre) lies before it.
class CFirFilterTable : public std::vector<double> {
public:
    CFirFilterTable() : mRightExpandFrameCount(0) {}
    CFirFilterTable(std::vector<double> const& coefficients, std::int32_t rightExpandFrameCount)
        : std::vector<double>(coefficients), mRightExpandFrameCount(rightExpandFrameCount) {}
    CFirFilterTable(CFirFilterTable const& other)
        : std::vector<double>(other), mRightExpandFrameCount(other.mRightExpandFrameCount) {}
    virtual ~CFirFilterTable() {}

    CFirFilterTable& operator=(CFirFilterTable const& other) {
        CFirFilterTable copy(other);
        Swap(copy);
        return *this;
    }

    void Swap(CFirFilterTable& other) {
        std::vector<double>::swap(other);
        std::int32_t const count = mRightExpandFrameCount;
        mRightExpandFrameCount = other.mRightExpandFrameCount;
        other.mRightExpandFrameCount = count;
    }

    std::int32_t GetLeftExpandFrameCount() const {
        return static_cast<std::int32_t>(size()) - mRightExpandFrameCount - 1;
    }
    std::int32_t GetRightExpandFrameCount() const { return mRightExpandFrameCount; }

private:
    std::int32_t mRightExpandFrameCount;
};

// Runs a table along a sample sequence, one output per call. The table is
// applied reversed: h[0] meets the sample R after the current one and h[n - 1]
// the sample n - 1 - R before it. The argument only counts the calls (the
// functor is driven by std::transform over the output range); the caller
// keeps the reach of the table inside the samples.
class FFirFilter {
public:
    typedef std::vector<double>::const_iterator iterator;

    FFirFilter(iterator position, CFirFilterTable const& table) : mPosition(position), mTable(table) {}
    virtual ~FFirFilter() {}

    double operator()(double) {
        std::ptrdiff_t const n = static_cast<std::ptrdiff_t>(mTable.size());
        if (n == 0) {
            ++mPosition;
            return 0.0;
        }
        double const* const h = mTable.data();
        // x[0] is the current sample; x[R - k] is the one that h[k] meets.
        double const* const x = &*mPosition + mTable.GetRightExpandFrameCount();
        double sum = 0.0;
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            sum += h[k] * x[-k];
        }
        ++mPosition;
        return sum;
    }

private:
    iterator mPosition;
    CFirFilterTable const& mTable;
};

// Kaiser-window low-pass designer. Frequencies are in cycles per sample (0.5 is
// half the sampling rate); the stop-band level is given in dB as a negative
// number and kept as a positive attenuation.
class CFirFilterTableGenerator {
public:
    // Transition width, stop-band level, cutoff: the length follows.
    CFirFilterTableGenerator(double width, double level, double cutoff);
    // Stop-band level, length, cutoff: the width follows.
    CFirFilterTableGenerator(double level, std::uint32_t length, double cutoff);
    // Length, transition width, cutoff: the attenuation follows.
    CFirFilterTableGenerator(std::uint32_t length, double width, double cutoff);

    static double ModifiedBesselFunctionI0(double x);

    // The right half of the impulse response, centre first.
    std::vector<double> Generate() const;
    // The full symmetric table.
    CFirFilterTable GenerateTable() const;

    std::uint32_t GetLength() const { return mLength; }
    double GetAttenuation() const { return mAttenuation; }
    double GetTransitionWidth() const { return mTransitionWidth; }
    double GetCutoff() const { return mCutoff; }

private:
    std::uint32_t mLength;
    double mAttenuation;
    double mTransitionWidth;
    double mCutoff;
};

// Two fixed interpolation tables, and an empty one.
class CStaticFirFilterTableGenerator {
public:
    virtual ~CStaticFirFilterTableGenerator() {}

    // 0: sKtChip, 1: sReverseKtChip, anything else: one shared empty table.
    static CFirFilterTable const& GetFilterTable(std::int32_t id);

    static CFirFilterTable const sKtChip;
    static CFirFilterTable const sReverseKtChip;
};

} // namespace SL
