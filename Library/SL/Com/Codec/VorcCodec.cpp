/*
 * Implements the Vorc block encoder and decoder declared in the header. A block code maps to a
 * mode and shift, and each mode and shift maps to a half layout of field widths. Both sides walk a
 * half in the same level order, so each residual is taken against the same reconstructed
 * neighbours. The encoder measures both halves, picks one shift and mode, and codes each half into
 * its own bits-byte bit string. It then ORs the 8-bit block code into the top nibble of each
 * half's first byte and interleaves the halves. The decoder undoes the interleave, reads the code
 * back from those nibbles, sets its step from the shift and rebuilds both halves, with the first
 * half's x7 predicting the second.
 */
#include "SL/Com/Codec/VorcCodec.h"

#include <cstring>

namespace SL {
namespace Private {

namespace {

// Reconstruction order of a half and each sample's neighbours (-1 is the
// predictor). x7 has none: it is always coded raw.
int const kLevelOrder[8] = {7, 3, 1, 5, 0, 2, 4, 6};
// For each sample index, kLeft and kRight name the neighbours whose mean predicts it. Every
// neighbour named comes earlier in kLevelOrder, so it is already reconstructed when needed.
// Example: x5 uses x3 and x7, and x0 uses the predictor and x1.
int const kLeft[8] = {-1, -1, 1, -1, 3, 3, 5, -1};
int const kRight[8] = {1, 3, 3, 7, 5, 7, 7, -1};
// Field order in the bit string.
int const kFieldOrder[8] = {7, 6, 5, 4, 3, 2, 1, 0};

// The arithmetic shift floors the mean: Mean(3, 0) is 1 and Mean(-3, 0) is -2.
inline std::int32_t Mean(std::int32_t a, std::int32_t c)
{
    return (a + c) >> 1;
}

// The same floored mean over 64 bits, used by the decoder, which keeps its reconstructions in 64
// bits.
inline std::int64_t Mean64(std::int64_t a, std::int64_t c)
{
    return (a + c) >> 1;
}

// Clears the low k bits; as a signed value it is -2^k, so MaskOf(3) is -8. With OffsetOf, (v &
// MaskOf(k)) | OffsetOf(k) moves v to the middle of its step of 2^k: v = 13 and k = 3 give 8 | 4 =
// 12.
inline std::int32_t MaskOf(int k)
{
    return static_cast<std::int32_t>(~0u << k);
}

// Half a step, 2^(k-1); it is 0 for k below 1, where a step has no middle bit.
inline std::int32_t OffsetOf(int k)
{
    return k >= 1 ? static_cast<std::int32_t>(1u << (k - 1)) : 0;
}

// Writes fields most significant bit first, filling each byte from its top bit; Put(5, 3) appends
// 1, 0, 1. Bits are only ever set with |=, which relies on the memset in the constructor having
// zeroed the buffer.
class CBitWriter {
public:
    explicit CBitWriter(unsigned char* out, int bytes) : mOut(out) { std::memset(out, 0, static_cast<size_t>(bytes)); }
    void Put(std::uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if ((value >> i) & 1u)
                mOut[mPosition >> 3] |= static_cast<unsigned char>(0x80u >> (mPosition & 7));
            ++mPosition;
        }
    }

private:
    unsigned char* mOut;
    int mPosition = 0;
};

// Reads bits in the same order CBitWriter writes them.
class CBitReader {
public:
    explicit CBitReader(unsigned char const* in) : mIn(in) {}
    std::uint32_t Take(int width)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            value = (value << 1) | ((mIn[mPosition >> 3] >> (7 - (mPosition & 7))) & 1u);
            ++mPosition;
        }
        return value;
    }
    // A two's-complement field.
    std::int32_t TakeSigned(int width)
    {
        std::uint32_t const value = Take(width);
        std::uint32_t const sign = 1u << (width - 1);
        // Sign-extends by flipping and then subtracting the top bit. With width 3, bits 110 (6)
        // give (6 ^ 4) - 4 = -2, and bits 011 give 3.
        return static_cast<std::int32_t>(value ^ sign) - static_cast<std::int32_t>(sign);
    }

private:
    unsigned char const* mIn;
    int mPosition = 0;
};

// Places the two halves' bit strings into the block layout, and back.
void JoinHalves(unsigned char const* h1, unsigned char const* h2, unsigned char* block, int bits)
{
    // Each half is exactly bits bytes, because in every layout the header and field widths add up
    // to 8 * bits. So a block is 2 * bits bytes. For 4 bits the halves are simply concatenated.
    // Otherwise they alternate in 2-byte runs, with a last 1-byte run when bits is odd; for bits 5
    // the order is h1[0..1] h2[0..1] h1[2..3] h2[2..3] h1[4] h2[4].
    if (bits == 4) {
        std::memcpy(block, h1, 4);
        std::memcpy(block + 4, h2, 4);
        return;
    }
    int position = 0;
    for (int i = 0; i < bits; i += 2) {
        int const n = (bits - i) >= 2 ? 2 : 1;
        std::memcpy(block + position, h1 + i, static_cast<size_t>(n));
        position += n;
        std::memcpy(block + position, h2 + i, static_cast<size_t>(n));
        position += n;
    }
}

void SplitHalves(unsigned char const* block, unsigned char* h1, unsigned char* h2, int bits)
{
    // The exact inverse of JoinHalves, so h1[0] and h2[0] come back as the first bytes of the
    // halves, where the block code's nibbles sit.
    if (bits == 4) {
        std::memcpy(h1, block, 4);
        std::memcpy(h2, block + 4, 4);
        return;
    }
    int position = 0;
    for (int i = 0; i < bits; i += 2) {
        int const n = (bits - i) >= 2 ? 2 : 1;
        std::memcpy(h1 + i, block + position, static_cast<size_t>(n));
        position += n;
        std::memcpy(h2 + i, block + position, static_cast<size_t>(n));
        position += n;
    }
}

// Fills a layout by sample group: x7, then x3, then x1 and x5 together, then the four even samples
// together. x7 is always raw, every fine flag is cleared, and the even samples start as residuals,
// which only mode A overrides.
void SetLayout(CVorcHalfLayout& layout, int header, int w7, int w3, int w15, int w0, bool raw3, bool raw15)
{
    layout.headerBits = header;
    for (int i = 0; i < 8; ++i) {
        layout.fine[i] = false;
        layout.raw[i] = false;
    }
    layout.width[7] = w7;
    layout.raw[7] = true;
    layout.width[3] = w3;
    layout.raw[3] = raw3;
    layout.width[1] = layout.width[5] = w15;
    layout.raw[1] = layout.raw[5] = raw15;
    layout.width[0] = layout.width[2] = layout.width[4] = layout.width[6] = w0;
}

inline bool IsSupportedBits(int bits)
{
    return bits >= 4 && bits <= 8;
}

} // namespace

CVorcHalfLayout VorcHalfLayout(int mode, int b, int shift)
{
    // Modes differ only in how a half's 8 * bits bits are shared. Example for mode B with bits 5:
    // a 4-bit header, 5 bits each for x7, x3, x1 and x5, and 4 bits for each even sample,
    // totalling 4 + 20 + 16 = 40 bits, or 5 bytes.
    CVorcHalfLayout layout{};
    switch (mode) {
    case VorcModeA:
        if (b == 4) {
            SetLayout(layout, 3, 4, 3, 3, 4, true, true);
            layout.fine[7] = true;
            layout.fine[0] = layout.fine[2] = layout.fine[4] = layout.fine[6] = true;
        } else {
            SetLayout(layout, 4, b, b, b, b - 1, true, true);
            layout.fine[7] = layout.fine[3] = layout.fine[1] = layout.fine[5] = true;
        }
        layout.raw[0] = layout.raw[2] = layout.raw[4] = layout.raw[6] = true;
        break;
    case VorcModeB:
        SetLayout(layout, 4, b, b, b, b - 1, true, true);
        break;
    case VorcModeC:
        SetLayout(layout, 2, b + 1, b + 1, b, b - 1, true, false);
        break;
    case VorcModeD:
        if (shift == 10)
            SetLayout(layout, 4, b + 2, b + 2, b, b - 2, true, false);
        else
            SetLayout(layout, 3, b + 3, b + 2, b, b - 2, false, false);
        break;
    case VorcModeE:
        if (shift == 8)
            SetLayout(layout, 3, b + 4, b + 1, b, b - 2, false, false);
        else
            SetLayout(layout, 2, b + 5, b + 1, b, b - 2, false, false);
        break;
    case VorcModeF:
        SetLayout(layout, 3, b + 6, b + 1, b - 1, b - 2, false, false);
        break;
    default:
        // Every mode value past F, that is G, takes this layout.
        SetLayout(layout, 4, b + 3, b - 1, b - 1, b - 1, false, false);
        break;
    }
    return layout;
}

void VorcDecodeBlockCode(int c, int b, int& mode, int& shift)
{
    // The smallest header is 2 bits, so only the top two bits of each nibble are sure to be
    // header; the first two tests therefore look at c & 0xCC alone. m drops bits 4 and 0. u packs
    // bits 7 to 5 above bits 3 to 1 into a 6-bit number, undoing threeBit in VorcEncodeBlockCode.
    c &= 0xFF;
    int const m = c & 0xEE;
    int const u = ((c >> 2) & 0x38) | ((c >> 1) & 7);
    // Example: c = 0x04 gives c & 0xCC = 0x04, so mode E with shift 2 + (0 | 1) = 3. This is the
    // code the encoder writes for E with shift 3.
    if ((c & 0xCC) <= 0x47) {
        mode = VorcModeE;
        shift = 2 + (((c >> 4) & 0xC) | ((c >> 2) & 3));
        return;
    }
    // Example: c = 0x84 gives mode C with shift 8 | 1 = 9, which is the code the encoder writes
    // for C with shift 9.
    if ((c & 0xCC) <= 0xBF) {
        mode = VorcModeC;
        shift = ((c >> 4) & 0xC) | ((c >> 2) & 3);
        return;
    }
    // From here the 4-bit format and the wider formats assign the remaining codes differently.
    // Every code value gets a mode and a shift.
    if (b == 4) {
        if (m >= 0xC0 && m <= 0xCC) {
            mode = VorcModeF;
            shift = u - 48;
        } else if (m == 0xCE) {
            mode = VorcModeE;
            shift = 8;
        } else if (m >= 0xE0 && m <= 0xEA) {
            mode = VorcModeD;
            shift = u - 52;
        } else if (m == 0xEC) {
            mode = VorcModeA;
            shift = 13;
        } else if (c == 0xEE || c == 0xEF) {
            mode = VorcModeG;
            shift = c - 0xEE;
        } else if (c == 0xFE) {
            mode = VorcModeD;
            shift = 10;
        } else {  // 0xFF
            mode = VorcModeB;
            shift = 12;
        }
        return;
    }
    // Example for bits 5: c = 0xC4 has m = 0xC4 and u = 0x30 | 2 = 50, so the mode is F with shift
    // 50 - 47 = 3.
    if (m >= 0xC0 && m <= 0xCA) {
        mode = VorcModeF;
        shift = u - 47;
    } else if (m == 0xCC) {
        mode = VorcModeE;
        shift = 8;
    } else if (m == 0xCE || (m >= 0xE0 && m <= 0xE8)) {
        mode = VorcModeD;
        shift = u - 51;
    } else if (c >= 0xEA && c <= 0xEE) {
        mode = VorcModeB;
        shift = c - 226;
    } else if (c == 0xEF) {
        mode = VorcModeA;
        shift = 13;
    } else if (c == 0xFA) {
        mode = VorcModeD;
        shift = 10;
    } else if (c == 0xFB || c == 0xFC) {
        mode = VorcModeG;
        shift = c - 251;
    } else {  // 0xFD to 0xFF
        // Codes 0xFD to 0xFF give mode G with shifts -3 to -1.
        mode = VorcModeG;
        shift = c - 256;
    }
}

int VorcEncodeBlockCode(int mode, int s, int b)
{
    // threeBit spreads a 6-bit number over bits 7 to 5 and 3 to 1, the positions that u reads
    // back; threeBit(50) is 0xC4.
    auto threeBit = [](int t) { return ((t >> 3) << 5) | ((t & 7) << 1); };
    switch (mode) {
    case VorcModeA:
        return b == 4 ? 0xEC : 0xEF;
    case VorcModeB:
        // With bits 4, mode B has the single code 0xFF, which is read back as shift 12. Wider
        // formats code shifts 8 to 12 as 0xEA to 0xEE.
        return b == 4 ? 0xFF : 226 + s;
    case VorcModeC:
        return ((s >> 2) << 6) | ((s & 3) << 2);
    case VorcModeD:
        if (s == 10)
            return b == 4 ? 0xFE : 0xFA;
        return threeBit(b == 4 ? s + 52 : s + 51);
    case VorcModeE:
        if (s == 8)
            return b == 4 ? 0xCE : 0xCC;
        return (((s - 2) >> 2) << 6) | (((s - 2) & 3) << 2);
    case VorcModeF:
        return threeBit(b == 4 ? s + 48 : s + 47);
    default:
        if (b == 4)
            return 0xEE + s;
        return s >= 0 ? 251 + s : 256 + s;
    }
}

// ---------------------------------------------------------------- encoder

int compressor::calc(short* half, int p)
{
    int const x0 = half[0], x1 = half[1], x2 = half[2], x3 = half[3];
    int const x4 = half[4], x5 = half[5], x6 = half[6], x7 = half[7];
    // abso maps v to v or ~v, so -1 gives 0 and -5 gives 4. OR-ing these magnitudes keeps a bit
    // union whose highest bit bounds every value gathered. The accumulators cover the raw x7, x3
    // and x1/x5 and their interpolation residuals, against the neighbours CodeHalf uses, but taken
    // from raw samples.
    mM7 |= abso(x7);
    mM3 |= abso(x3);
    mM15 |= abso(x1) | abso(x5);
    mD3 |= abso(x3 - Mean(p, x7));
    mD15 |= abso(x1 - Mean(p, x3)) | abso(x5 - Mean(x3, x7));
    mD0 |= abso(x0 - Mean(p, x1)) | abso(x2 - Mean(x1, x3)) | abso(x4 - Mean(x3, x5)) | abso(x6 - Mean(x5, x7));
    return x7;
}

void compressor::cmp_prp(int bits)
{
    int const k = mShift - bits + 4;  // never negative for a shift this encoder picks
    mMask = MaskOf(k);
    mOffset = OffsetOf(k);
}

int compressor::range(int v, int left, int right, int e)
{
    // The field's top bit: it holds residuals from -2^L to 2^L - 1.
    int const L = mShift + e - 1;
    std::int32_t const step = -mMask;  // mask = -2^k
    std::int32_t const f = Mean(left, right);
    std::int32_t const d = v - f;
    // For d to fit, its bits above L must all equal its sign; otherwise the field saturates at its
    // extreme. Example: shift 6, bits 4 and e 3 give L 8, so residuals -256 to 255 fit. With k 6,
    // d = 300 returns (255 & -64) | 32 = 224.
    std::int32_t const top = d >> L;
    if (top != 0 && top != -1) {
        std::int32_t const extreme =
            d > 0 ? static_cast<std::int32_t>((1u << L) - 1u) : -static_cast<std::int32_t>(1u << L);
        return (extreme & mMask) | mOffset;
    }
    // An in-range residual is placed at the middle of its step, and the reconstruction f + q is
    // then kept within 16 bits.
    std::int32_t q = (d & mMask) | mOffset;
    std::int32_t const r = f + q;
    // Keep the reconstruction inside the 16-bit range: one step back.
    if (r > 32767)
        return q - step;
    if (r < -32768)
        return q + step;
    if (r == -32768 && (left & 1) != 0 && (right & 1) != 0)
        q += 2 * mOffset;
    return q;
}

int compressor::CodeHalf(int mode, short const* half, unsigned char* out, int p, int bits)
{
    // Samples are coded in kLevelOrder and reconstructed at once. Later residuals are therefore
    // taken against the values the decoder will rebuild, not against the raw samples.
    CVorcHalfLayout const layout = VorcHalfLayout(mode, bits, mShift);
    int const k = mShift - bits + 4;
    std::int32_t reconstructed[8] = {};
    std::uint32_t field[8] = {};
    for (int index : kLevelOrder) {
        int const v = half[index];
        int const width = layout.width[index];
        std::int32_t fieldValue = 0;
        if (layout.raw[index]) {
            // A raw field holds q >> kk, the step count of the quantised sample itself; fine
            // samples use a step of 2^(k-1).
            int const kk = layout.fine[index] ? k - 1 : k;
            std::int32_t const q = (v & MaskOf(kk)) | OffsetOf(kk);
            reconstructed[index] = q;
            fieldValue = q >> kk;
        } else {
            std::int32_t const left = kLeft[index] < 0 ? p : reconstructed[kLeft[index]];
            std::int32_t const right = reconstructed[kRight[index]];
            // e is the field's width above bits - 4, so the range that range() allows matches what
            // the field can hold.
            std::int32_t const q = range(v, left, right, width - bits + 4);
            reconstructed[index] = q + Mean(left, right);
            // q carries the half-step offset, so q >> k is the floored step count. The decoder's
            // scale(field, k) + OffsetOf(k) gives q back.
            fieldValue = q >> k;
        }
        // Only the low width bits of the two's-complement count are kept; TakeSigned restores the
        // sign.
        field[index] = static_cast<std::uint32_t>(fieldValue) & ((1u << width) - 1u);
    }
    std::memcpy(mHalfReconstructed, reconstructed, sizeof reconstructed);
    CBitWriter writer(out, bits);
    // The header is written as zero bits; compress later ORs a nibble of the block code into them.
    writer.Put(0, layout.headerBits);
    // Fields go out from x7 down to x0, the order in which DecodeHalf reads them.
    for (int index : kFieldOrder)
        writer.Put(field[index], layout.width[index]);
    return reconstructed[7];
}

int compressor::cmp_a(short* half, unsigned char* out, int p, int bits) { return CodeHalf(VorcModeA, half, out, p, bits); }
int compressor::cmp_b(short* half, unsigned char* out, int p, int bits) { return CodeHalf(VorcModeB, half, out, p, bits); }
int compressor::cmp_c(short* half, unsigned char* out, int p, int bits) { return CodeHalf(VorcModeC, half, out, p, bits); }
int compressor::cmp_d(short* half, unsigned char* out, int p, int bits) { return CodeHalf(VorcModeD, half, out, p, bits); }
int compressor::cmp_e(short* half, unsigned char* out, int p, int bits) { return CodeHalf(VorcModeE, half, out, p, bits); }
int compressor::cmp_f(short* half, unsigned char* out, int p, int bits) { return CodeHalf(VorcModeF, half, out, p, bits); }
int compressor::cmp_g(short* half, unsigned char* out, int p, int bits) { return CodeHalf(VorcModeG, half, out, p, bits); }

int compressor::compress(short* in, unsigned char* out, int prev, int bits)
{
    if (!IsSupportedBits(bits))
        return prev;
    // The predictor is a reconstructed 16-bit sample; keep a stray value
    // from overflowing the 32-bit means.
    if (prev > 32767)
        prev = 32767;
    else if (prev < -32768)
        prev = -32768;

    // Both halves feed the same accumulators so one shift serves the whole block. The second
    // half's predictor here is the first half's raw x7, not its reconstruction.
    mM7 = mM3 = mM15 = mD3 = mD15 = mD0 = 0;
    calc(in, prev);
    calc(in + 8, in[7]);

    // c is a floor shared by every candidate: 3 for bits 4 and 48 for bits 8.
    std::int32_t const c = 3 << (bits - 4);
    // One candidate per mode B to F: the bits each would need, so that the
    // smallest by highest bit gives the mode with the finest step.
    std::int32_t d = (mM7 >> 4) | (mD3 >> 3) | (mD15 >> 1) | (mD0 << 1) | c | 0x3F;
    // When this D form needs more than 11 bits, the candidate is rebuilt from the x1/x5 and
    // even-sample residuals with a floor of 0xFFF. That gives a shift of at least 10; exactly 10
    // selects D's separate layout and its codes 0xFE and 0xFA.
    if (d > 0x7FF)
        d = (mD15 >> 1) | (mD0 << 1) | 0xFFF;
    // Candidates are listed in mode order B to F. For bits 4, B's floor of 0x3FFF fixes its shift
    // at 12, the only B shift the 4-bit codes carry.
    std::int32_t const all[5] = {
        ((mM7 | mM3 | mM15) >> 1) | mD0 | c | (bits == 4 ? 0x3FFF : 0x3FF),
        ((mM3 | mM7) >> 2) | (mD15 >> 1) | mD0 | c | 0xFF,
        d,
        (mM7 >> 6) | (mD3 >> 2) | (mD15 >> 1) | (mD0 << 1) | c | 0xF,
        (mM7 >> 7) | (mD3 >> 2) | mD15 | (mD0 << 1) | c | (bits == 4 ? 3 : 7),
    };

    std::int32_t chosen = all[0];
    // All candidates are positive. A candidate replaces the current one only when its highest set
    // bit is strictly lower, so ties keep the earlier mode. Example: with chosen 0x3FFF and
    // candidate 0xFF, 0x3FFF & ~0xFF is 0x3F00, which is above 0xFF, so 0xFF wins.
    for (int i = 1; i < 5; ++i)
        if (all[i] < (chosen & ~all[i]))
            chosen = all[i];

    // shift ends one below chosen's highest bit. For example, 0xFF (bit 7) doubles 7 times before
    // passing 0x3FFF, giving 6. A value above 0x3FFF leaves 13, which selects mode A.
    int shift = 13;
    for (std::int32_t value = chosen; value <= 0x3FFF; value <<= 1)
        --shift;
    mShift = static_cast<std::int16_t>(shift);

    int mode = VorcModeA;
    if (shift != 13) {
        for (int i = 0; i < 5; ++i) {
            // mode ends up A to F; G is never chosen here, though its coder is in the table.
            if (all[i] == chosen) {
                mode = VorcModeB + i;
                break;
            }
        }
    }
    // range() reads the mMask and mOffset set here, so this must come after the shift is chosen
    // and before any half is coded.
    cmp_prp(bits);

    unsigned char h1[8];
    unsigned char h2[8];
    typedef int (compressor::*CCoder)(short*, unsigned char*, int, int);
    static CCoder const coders[7] = {&compressor::cmp_a, &compressor::cmp_b, &compressor::cmp_c, &compressor::cmp_d,
                                     &compressor::cmp_e, &compressor::cmp_f, &compressor::cmp_g};
    CCoder const coder = coders[mode];
    // The first half's reconstructed x7 predicts the second half, as in expand. mHalfReconstructed
    // is copied out between the two calls because the second call overwrites it.
    int const first = (this->*coder)(in, h1, prev, bits);
    std::memcpy(mReconstructed, mHalfReconstructed, sizeof mHalfReconstructed);
    int const second = (this->*coder)(in + 8, h2, first, bits);
    std::memcpy(mReconstructed + 8, mHalfReconstructed, sizeof mHalfReconstructed);

    int const code = VorcEncodeBlockCode(mode, shift, bits);
    // CodeHalf left the header bits zero. The code's high nibble goes into h1's first byte and its
    // low nibble into h2's, where expand reads them back.
    h1[0] = static_cast<unsigned char>(h1[0] | (code & 0xF0));
    h2[0] = static_cast<unsigned char>(h2[0] | ((code & 0x0F) << 4));

    unsigned char block[16];
    JoinHalves(h1, h2, block, bits);
    // The block is built in a 16-byte local, and exactly 2 * bits bytes of it are copied to out.
    std::memcpy(out, block, static_cast<size_t>(2 * bits));
    return second;
}

// ---------------------------------------------------------------- decoder

void expander::exp_prp(int bits)
{
    int const k = mShift - bits + 4;
    // For a negative step exponent the field is scaled down (see DecodeHalf)
    // and carries no offset.
    mMask = k >= 0 ? MaskOf(k) : -1;
    mOffset = OffsetOf(k);
}

int expander::DecodeHalf(int mode, unsigned char const* in, short* out, int p, int bits)
{
    // Reads all eight fields first, from x7 down to x0. It then rebuilds them in kLevelOrder so
    // each residual's neighbours already exist, mirroring CodeHalf, with sums in 64 bits.
    CVorcHalfLayout const layout = VorcHalfLayout(mode, bits, mShift);
    int const k = mShift - bits + 4;
    CBitReader reader(in);
    reader.Take(layout.headerBits);
    std::int32_t field[8] = {};
    for (int index : kFieldOrder)
        field[index] = reader.TakeSigned(layout.width[index]);

    // field * 2^kk; a negative exponent shifts the other way (rounding
    // towards minus infinity), never by a negative amount.
    auto scale = [](std::int64_t value, int kk) -> std::int64_t {
        // Example of a negative exponent: field -5 with kk = -2 gives -5 >> 2 = -2.
        return kk >= 0 ? value * (std::int64_t(1) << kk) : value >> (-kk);
    };

    std::int64_t reconstructed[8] = {};
    for (int index : kLevelOrder) {
        if (layout.raw[index]) {
            int const kk = layout.fine[index] ? k - 1 : k;
            reconstructed[index] = scale(field[index], kk) + OffsetOf(kk);
        } else {
            std::int64_t const left = kLeft[index] < 0 ? static_cast<std::int64_t>(p) : reconstructed[kLeft[index]];
            std::int64_t const right = reconstructed[kRight[index]];
            reconstructed[index] = scale(field[index], k) + OffsetOf(k) + Mean64(left, right);
        }
    }
    // Only in modes D, E and F, and only for x2 and x4, is the value limited at 32767 before
    // reduction. No sample is limited at the low end.
    bool const limits = mode == VorcModeD || mode == VorcModeE || mode == VorcModeF;
    for (int index = 0; index < 8; ++index) {
        std::int64_t value = reconstructed[index];
        if (limits && (index == 2 || index == 4) && value >= 32768)
            value = 32767;
        // The stored sample is the low 16 bits of the reconstruction, so an unlimited 32768
        // becomes -32768.
        out[index] = static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
    }
    // The unreduced x7 is returned, so the next half and the next block predict from the full
    // value.
    return static_cast<int>(reconstructed[7]);
}

int expander::exp_a(unsigned char* in, short* out, int p, int bits) { return DecodeHalf(VorcModeA, in, out, p, bits); }
int expander::exp_b(unsigned char* in, short* out, int p, int bits) { return DecodeHalf(VorcModeB, in, out, p, bits); }
int expander::exp_c(unsigned char* in, short* out, int p, int bits) { return DecodeHalf(VorcModeC, in, out, p, bits); }
int expander::exp_d(unsigned char* in, short* out, int p, int bits) { return DecodeHalf(VorcModeD, in, out, p, bits); }
int expander::exp_e(unsigned char* in, short* out, int p, int bits) { return DecodeHalf(VorcModeE, in, out, p, bits); }
int expander::exp_f(unsigned char* in, short* out, int p, int bits) { return DecodeHalf(VorcModeF, in, out, p, bits); }
int expander::exp_g(unsigned char* in, short* out, int p, int bits) { return DecodeHalf(VorcModeG, in, out, p, bits); }

int expander::expand(unsigned char* in, short* out, int prev, int bits)
{
    if (!IsSupportedBits(bits)) {
        std::memset(out, 0, 16 * sizeof(short));
        return 0;
    }
    unsigned char block[16];
    // Only 2 * bits bytes are read from in; they are placed in a 16-byte local for splitting.
    std::memcpy(block, in, static_cast<size_t>(2 * bits));
    unsigned char h1[8];
    unsigned char h2[8];
    SplitHalves(block, h1, h2, bits);
    // The block code is rebuilt from the top nibbles of the halves' first bytes. Bits below each
    // header may be field bits, and the per-case masks in VorcDecodeBlockCode account for this.
    int const code = (h1[0] & 0xF0) | (h2[0] >> 4);
    int mode = VorcModeA;
    int shift = 13;
    VorcDecodeBlockCode(code, bits, mode, shift);
    mShift = static_cast<std::int16_t>(shift);
    // mShift must be set before exp_prp and the half decoders run, since both read it.
    exp_prp(bits);

    typedef int (expander::*CDecoder)(unsigned char*, short*, int, int);
    static CDecoder const decoders[7] = {&expander::exp_a, &expander::exp_b, &expander::exp_c, &expander::exp_d,
                                         &expander::exp_e, &expander::exp_f, &expander::exp_g};
    CDecoder const decoder = decoders[mode];
    int const first = (this->*decoder)(h1, out, prev, bits);
    // The first half's reconstructed x7 is the second half's predictor.
    return (this->*decoder)(h2, out + 8, first, bits);
}

} // namespace Private
} // namespace SL
