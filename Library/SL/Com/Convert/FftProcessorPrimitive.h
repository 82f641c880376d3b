#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace GT {
class IProgress;
}

namespace SL {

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

protected:
    CComplexVector mRotatorTable;
    GT::IProgress* mProgress;

private:
    // Scratch of the factors of the current stage, kept like the table.
    std::vector<double> mStageFactors;

    void Transform(CComplexVector& z, bool inverse);
};

} // namespace SL
