#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace GT {
class IProgress;
}

namespace SL {

class CFileSampleAttributeConverter;

// In-place discrete Fourier transform and its inverse by the iterative
// radix-2 decimation-in-time method. The length must be a power of two; other
// lengths are left untouched. One progress step per stage; a cancellation
// reported by the sink stops the transform between stages and leaves the
// vector in an intermediate state that is no transform.
class CFftProcessorPrimitive {
public:
    typedef std::vector<std::complex<double> > CComplexVector;

    // Progress goes to the shared do-nothing sink.
    CFftProcessorPrimitive();
    // The sink must outlive the object.
    explicit CFftProcessorPrimitive(GT::IProgress& progress);

    // X[k] = sum over n of x[n] e^(-2 pi i n k / N), unscaled.
    void Fft(CComplexVector& z);
    // x[n] = 1/N sum over k of X[k] e^(+2 pi i n k / N).
    void Ifft(CComplexVector& z);

    // Keeps the N/2 factors e^(-2 pi i k / N); rebuilt only for another length.
    void MakeRotatorTable(std::int32_t length);
    // Bit-reversal permutation over log2 N bits.
    void ReverseBit(CComplexVector& z);
    // The bit-reversed index of k over log2 n bits (n a power of two): where
    // a transform without the permutation leaves bin k.
    static std::size_t ReversedIndex(std::size_t k, std::size_t n);
    // The bit-reversed index of k + 1 from r, that of k: a carry from the
    // top bit down.
    static std::size_t NextReversedIndex(std::size_t r, std::size_t n) {
        std::size_t bit = n >> 1;
        while (bit != 0u && (r & bit) != 0u) {
            r ^= bit;
            bit >>= 1;
        }
        return r | bit;
    }

protected:
    CComplexVector mRotatorTable;
    GT::IProgress* mProgress;

private:
    friend class CFileSampleAttributeConverter;

    // Scratch of the factors of the current stage, kept like the table.
    std::vector<double> mStageFactors;

    // For filters that only weigh the bins and transform back, the
    // permutations cancel out and are left out: the forward transform takes
    // the samples in order and leaves bin k at index BitReversed()[k] (by
    // decimation in frequency), the inverse takes the bins so placed and
    // leaves the samples in order, N times too large (by decimation in time).
    // Neither reports progress nor polls for cancellation. Each sub-transform
    // that fits the cache is finished before the next one starts. The length
    // must be a power of two of at least 4.
    void UnorderedFft(CComplexVector& z);
    void UnorderedIfftUnscaled(CComplexVector& z);
    // The same on n complex values stored as (re, im) pairs.
    void UnorderedFft(double* z, std::size_t n);
    void UnorderedIfftUnscaled(double* z, std::size_t n);
    // Picks the rotator table for the length (the stored one up to its
    // length, else one built here) and the factors of the short spans; kept
    // for the next transform.
    void PrepareUnordered(std::size_t n);
    // Factor k of the unordered transforms' table, as (re, im).
    double const* UnorderedFactor(std::size_t k) const { return mTable + 2u * k; }
    template <bool Inverse>
    void UnorderedPass(double* data, std::size_t n, std::size_t span) const;
    template <bool Inverse>
    void FusedPass(double* data, std::size_t n) const;
    void Decimate(double* data, std::size_t n) const;
    void Assemble(double* data, std::size_t n) const;

    // Per span m (2, 4, ..., up to the cached length) from index
    // 2 (m / 2 - 1) on, its m / 2 factors e^(-2 pi i j / m), two by two as
    // (wr, wr, wr', wr', -wi, wi, -wi', wi'). Longer spans take theirs from
    // the table.
    std::vector<double> mSpanFactors;
    // The span factors in use: the stored ones or mSpanFactors.
    double const* mSpanFactorData = nullptr;
    // The unordered transforms' table: the tableLength / 2 factors
    // e^(-2 pi i k / tableLength) as (re, im) pairs, the stored table's or
    // mUnorderedTable's (null: not prepared). A transform of length n takes
    // every (tableLength / n)-th factor.
    double const* mTable = nullptr;
    std::size_t mTableLength = 0;
    // The table of a length beyond the stored one.
    CComplexVector mUnorderedTable;
    // Whether the processor has the 256-bit vector unit and fused
    // multiply-adds.
    bool mAvx2 = false;

    void Transform(CComplexVector& z, bool inverse);
};

} // namespace SL
