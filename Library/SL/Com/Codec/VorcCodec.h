#pragma once

// The Vorc block codec: one channel of 16-bit audio coded in blocks of 16
// samples, b = 4 to 8 bits per sample, 2b bytes per block.
//
// Each block is two halves of 8 samples. A half is coded against a predictor
// (the reconstructed sample just before it) by hierarchical interpolation:
// x7 first, then x3 from the mean of the predictor and x7, then x1 and x5,
// then the even samples, each as the residual from the mean of its two
// reconstructed neighbours. Seven modes (A to G) differ in which samples are
// coded raw and how the payload bits are shared; one quantisation step, set
// by the block's shift, serves the whole block.

#include <cstdint>

namespace SL {
namespace Private {

// The modes of a half, in the order the encoder considers them.
enum EVorcMode { VorcModeA, VorcModeB, VorcModeC, VorcModeD, VorcModeE, VorcModeF, VorcModeG };

// How one half is laid out in a given mode, bits per sample and shift.
struct CVorcHalfLayout {
    int headerBits;
    int width[8];     // field width of sample x0 .. x7
    bool raw[8];      // the field codes the sample itself, not a residual
    bool fine[8];     // quantised with half the normal step (mode A only)
};

CVorcHalfLayout VorcHalfLayout(int mode, int bits, int shift);

// Mode and shift named by a block code, as the decoder reads them. The shift
// may be negative for codes that this encoder never writes.
void VorcDecodeBlockCode(int code, int bits, int& mode, int& shift);

// The code's header part for a mode and shift, as the encoder writes it
// (the bits of each nibble below the header are left clear).
int VorcEncodeBlockCode(int mode, int shift, int bits);

// The encoder. Holds no state from one block to the next: the predictor
// travels through the arguments.
class compressor {
public:
    // Codes the 16 samples at in into exactly 2 * bits bytes at out, with
    // prev as the predictor of the first half; returns the reconstructed
    // last sample (always within the 16-bit range), the predictor of the
    // channel's next block. bits outside 4 to 8 writes nothing and returns
    // prev unchanged.
    int compress(short* in, unsigned char* out, int prev, int bits);

    // Gathers the magnitudes of one half into the accumulators; returns its
    // raw x7.
    int calc(short* half, int p);
    // Sets the step mask and offset from the shift.
    void cmp_prp(int bits);
    // Quantises one residual of a field whose width is e + bits - 4.
    int range(int v, int left, int right, int e);
    // Code one half into its bits-byte bit string (header bits left clear);
    // each returns the half's reconstructed x7.
    int cmp_a(short* half, unsigned char* out, int p, int bits);
    int cmp_b(short* half, unsigned char* out, int p, int bits);
    int cmp_c(short* half, unsigned char* out, int p, int bits);
    int cmp_d(short* half, unsigned char* out, int p, int bits);
    int cmp_e(short* half, unsigned char* out, int p, int bits);
    int cmp_f(short* half, unsigned char* out, int p, int bits);
    int cmp_g(short* half, unsigned char* out, int p, int bits);
    static int abso(int v) { return v >= 0 ? v : ~v; }

    std::int16_t mShift = 0;
    std::int32_t mMask = 0;
    std::int32_t mOffset = 0;
    std::int32_t mM7 = 0;
    std::int32_t mM3 = 0;
    std::int32_t mM15 = 0;
    std::int32_t mD3 = 0;
    std::int32_t mD15 = 0;
    std::int32_t mD0 = 0;
    // The last block's reconstruction, exactly what the decoder will produce
    // from the coded block (before its reduction to 16 bits).
    std::int32_t mReconstructed[16] = {};
    // The reconstruction of the half coded last by a cmp_ step.
    std::int32_t mHalfReconstructed[8] = {};

private:
    int CodeHalf(int mode, short const* half, unsigned char* out, int p, int bits);
};

// The decoder. Accepts every code of the format.
class expander {
public:
    // Reads exactly 2 * bits bytes at in and writes 16 samples at out;
    // returns the reconstructed last sample before any reduction to 16 bits.
    // bits outside 4 to 8 reads nothing, writes 16 zeros and returns 0.
    int expand(unsigned char* in, short* out, int prev, int bits);

    // Sets the mask and offset from the shift.
    void exp_prp(int bits);
    // Decode one half from its bits-byte bit string; each returns the half's
    // reconstructed x7.
    int exp_a(unsigned char* in, short* out, int p, int bits);
    int exp_b(unsigned char* in, short* out, int p, int bits);
    int exp_c(unsigned char* in, short* out, int p, int bits);
    int exp_d(unsigned char* in, short* out, int p, int bits);
    int exp_e(unsigned char* in, short* out, int p, int bits);
    int exp_f(unsigned char* in, short* out, int p, int bits);
    int exp_g(unsigned char* in, short* out, int p, int bits);
    // Limits a value to at most 32767 (nothing is done at the low end).
    static int ptx(int v) { return v >= 32768 ? 32767 : v; }

    std::int16_t mShift = 0;
    std::int32_t mMask = 0;
    std::int32_t mOffset = 0;

private:
    int DecodeHalf(int mode, unsigned char const* in, short* out, int p, int bits);
};

} // namespace Private
} // namespace SL
