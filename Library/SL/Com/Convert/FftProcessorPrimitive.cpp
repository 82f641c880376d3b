#include "SL/Com/Convert/FftProcessorPrimitive.h"

#include "GT/Com/Progress.h"
#include "SL/Com/Convert/FftRotatorTable.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace SL {

namespace {

#if defined(__GNUC__)
// Two doubles side by side, for the vector unit of whatever processor the
// build is for.
typedef double CPair __attribute__((vector_size(16)));

inline CPair LoadPair(double const* p) {
    CPair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePair(double* p, CPair v) {
    std::memcpy(p, &v, sizeof v);
}

// a := a + w b, b := a - w b, on one complex value each.
inline void Butterfly(double* a, double* b, double const* w) {
    CPair const vb = LoadPair(b);
    CPair const swapped = __builtin_shufflevector(vb, vb, 1, 0);
    CPair const t = LoadPair(w) * vb + LoadPair(w + 2) * swapped;
    CPair const va = LoadPair(a);
    StorePair(b, va - t);
    StorePair(a, va + t);
}
#else
inline void Butterfly(double* a, double* b, double const* w) {
    double const tr = w[0] * b[0] + w[2] * b[1];
    double const ti = w[1] * b[1] + w[3] * b[0];
    double const ar = a[0];
    double const ai = a[1];
    b[0] = ar - tr;
    b[1] = ai - ti;
    a[0] = ar + tr;
    a[1] = ai + ti;
}
#endif

#if defined(__GNUC__)
// The inverse's butterfly with the conjugate factor: (wr, wr) b - (-wi, wi) b'.
inline void ConjugateButterfly(double* a, double* b, double const* w) {
    CPair const vb = LoadPair(b);
    CPair const swapped = __builtin_shufflevector(vb, vb, 1, 0);
    CPair const t = LoadPair(w) * vb - LoadPair(w + 2) * swapped;
    CPair const va = LoadPair(a);
    StorePair(b, va - t);
    StorePair(a, va + t);
}

// a := a + b, b := (a - b) w.
inline void FrequencyButterfly(double* a, double* b, double const* w) {
    CPair const va = LoadPair(a);
    CPair const vb = LoadPair(b);
    CPair const d = va - vb;
    CPair const swapped = __builtin_shufflevector(d, d, 1, 0);
    StorePair(a, va + vb);
    StorePair(b, LoadPair(w) * d + LoadPair(w + 2) * swapped);
}
#else
inline void ConjugateButterfly(double* a, double* b, double const* w) {
    double const tr = w[0] * b[0] - w[2] * b[1];
    double const ti = w[1] * b[1] - w[3] * b[0];
    double const ar = a[0];
    double const ai = a[1];
    b[0] = ar - tr;
    b[1] = ai - ti;
    a[0] = ar + tr;
    a[1] = ai + ti;
}

inline void FrequencyButterfly(double* a, double* b, double const* w) {
    double const dr = a[0] - b[0];
    double const di = a[1] - b[1];
    a[0] += b[0];
    a[1] += b[1];
    b[0] = w[0] * dr + w[2] * di;
    b[1] = w[1] * di + w[3] * dr;
}
#endif

#if defined(__GNUC__) && defined(__x86_64__) && !defined(QX_NO_RUNTIME_DISPATCH)
#define QX_FFT_AVX2 1
// (QX_NO_RUNTIME_DISPATCH leaves only the portable path, to test it on a
// processor that has the unit.)
// The butterflies of one group of the unordered transforms two at a time on
// the 256-bit unit with fused multiply-adds, for processors that have both
// (chosen at run time). Each value goes through the operations of the
// two-wide butterflies, a product and the sum it feeds rounded once.
typedef double CQuad __attribute__((vector_size(32)));

__attribute__((target("avx2,fma"))) void AvxFrequencyGroup(double* za, double* zb, double const* factors, std::size_t half) {
    for (std::size_t j = 0; j < half; j += 2u) {
        CQuad a;
        CQuad b;
        CQuad w1;
        CQuad w2;
        __builtin_memcpy(&a, za + 2u * j, sizeof a);
        __builtin_memcpy(&b, zb + 2u * j, sizeof b);
        __builtin_memcpy(&w1, factors + 4u * j, sizeof w1);
        __builtin_memcpy(&w2, factors + 4u * j + 4u, sizeof w2);
        CQuad const d = a - b;
        CQuad const swapped = __builtin_shufflevector(d, d, 1, 0, 3, 2);
        CQuad const sum = a + b;
        CQuad const product = w1 * d + w2 * swapped;
        __builtin_memcpy(za + 2u * j, &sum, sizeof sum);
        __builtin_memcpy(zb + 2u * j, &product, sizeof product);
    }
}

__attribute__((target("avx2,fma"))) void AvxTimeGroup(double* za, double* zb, double const* factors, std::size_t half) {
    for (std::size_t j = 0; j < half; j += 2u) {
        CQuad a;
        CQuad b;
        CQuad w1;
        CQuad w2;
        __builtin_memcpy(&a, za + 2u * j, sizeof a);
        __builtin_memcpy(&b, zb + 2u * j, sizeof b);
        __builtin_memcpy(&w1, factors + 4u * j, sizeof w1);
        __builtin_memcpy(&w2, factors + 4u * j + 4u, sizeof w2);
        CQuad const swapped = __builtin_shufflevector(b, b, 1, 0, 3, 2);
        CQuad const t = w1 * b - w2 * swapped;
        CQuad const difference = a - t;
        CQuad const sum = a + t;
        __builtin_memcpy(zb + 2u * j, &difference, sizeof difference);
        __builtin_memcpy(za + 2u * j, &sum, sizeof sum);
    }
}

// Factors k and k + stride of the table (k = the first's index) spread into
// the stored form of two butterflies: (wr, wr, wr', wr') and
// (-wi, wi, -wi', wi').
struct CFactorPair {
    CQuad mReal;
    CQuad mImaginary;
};

__attribute__((always_inline, target("avx2,fma"))) inline CFactorPair SpreadFactors(
    double const* table, std::size_t k, std::size_t stride) {
    double const* const t0 = table + 2u * k;
    double const* const t1 = t0 + 2u * stride;
    CFactorPair const pair = {{t0[0], t0[0], t1[0], t1[0]}, {-t0[1], t0[1], -t1[1], t1[1]}};
    return pair;
}

// The same two groups with the factors taken from the rotator table at the
// given stride (spans too long to keep their own copy of the factors): factor
// j is table[j * stride], spread into the stored form on the way.
__attribute__((target("avx2,fma"))) void AvxFrequencyGroupStrided(
    double* za, double* zb, double const* table, std::size_t stride, std::size_t half) {
    for (std::size_t j = 0; j < half; j += 2u) {
        CFactorPair const w = SpreadFactors(table, j * stride, stride);
        CQuad const w1 = w.mReal;
        CQuad const w2 = w.mImaginary;
        CQuad a;
        CQuad b;
        __builtin_memcpy(&a, za + 2u * j, sizeof a);
        __builtin_memcpy(&b, zb + 2u * j, sizeof b);
        CQuad const d = a - b;
        CQuad const swapped = __builtin_shufflevector(d, d, 1, 0, 3, 2);
        CQuad const sum = a + b;
        CQuad const product = w1 * d + w2 * swapped;
        __builtin_memcpy(za + 2u * j, &sum, sizeof sum);
        __builtin_memcpy(zb + 2u * j, &product, sizeof product);
    }
}

__attribute__((target("avx2,fma"))) void AvxTimeGroupStrided(
    double* za, double* zb, double const* table, std::size_t stride, std::size_t half) {
    for (std::size_t j = 0; j < half; j += 2u) {
        CFactorPair const w = SpreadFactors(table, j * stride, stride);
        CQuad const w1 = w.mReal;
        CQuad const w2 = w.mImaginary;
        CQuad a;
        CQuad b;
        __builtin_memcpy(&a, za + 2u * j, sizeof a);
        __builtin_memcpy(&b, zb + 2u * j, sizeof b);
        CQuad const swapped = __builtin_shufflevector(b, b, 1, 0, 3, 2);
        CQuad const t = w1 * b - w2 * swapped;
        CQuad const difference = a - t;
        CQuad const sum = a + t;
        __builtin_memcpy(zb + 2u * j, &difference, sizeof difference);
        __builtin_memcpy(za + 2u * j, &sum, sizeof sum);
    }
}

// Two stages fused (spans m and m / 2 of one sub-transform of length m),
// for the spans whose data does not stay in the cache: each value is loaded
// and stored once for the two stages. Values j, j + q, j + 2q and j + 3q
// (q = m / 4) go through exactly the butterflies of the two separate passes:
// the forward transform takes span m first, the inverse span m / 2 first.
// table is the rotator table, s the stride of span m in it.
__attribute__((target("avx2,fma"))) void AvxFusedFrequency(double* z, double const* table, std::size_t s, std::size_t q) {
    for (std::size_t j = 0; j < q; j += 2u) {
        double* const pa = z + 2u * j;
        double* const pb = pa + 2u * q;
        double* const pc = pb + 2u * q;
        double* const pd = pc + 2u * q;
        CFactorPair const u = SpreadFactors(table, j * s, s);
        CFactorPair const v = SpreadFactors(table, (j + q) * s, s);
        CFactorPair const x = SpreadFactors(table, 2u * j * s, 2u * s);
        CQuad const uw1 = u.mReal;
        CQuad const uw2 = u.mImaginary;
        CQuad const vw1 = v.mReal;
        CQuad const vw2 = v.mImaginary;
        CQuad const xw1 = x.mReal;
        CQuad const xw2 = x.mImaginary;
        CQuad a;
        CQuad b;
        CQuad c;
        CQuad d;
        __builtin_memcpy(&a, pa, sizeof a);
        __builtin_memcpy(&b, pb, sizeof b);
        __builtin_memcpy(&c, pc, sizeof c);
        __builtin_memcpy(&d, pd, sizeof d);
        // Span m: (a, c) by factor j, (b, d) by factor j + q.
        CQuad const ac = a - c;
        CQuad const bd = b - d;
        CQuad const acs = __builtin_shufflevector(ac, ac, 1, 0, 3, 2);
        CQuad const bds = __builtin_shufflevector(bd, bd, 1, 0, 3, 2);
        CQuad const a1 = a + c;
        CQuad const c1 = uw1 * ac + uw2 * acs;
        CQuad const b1 = b + d;
        CQuad const d1 = vw1 * bd + vw2 * bds;
        // Span m / 2: (a, b) and (c, d), both by factor j of that span.
        CQuad const ab = a1 - b1;
        CQuad const cd = c1 - d1;
        CQuad const abs = __builtin_shufflevector(ab, ab, 1, 0, 3, 2);
        CQuad const cds = __builtin_shufflevector(cd, cd, 1, 0, 3, 2);
        CQuad const a2 = a1 + b1;
        CQuad const b2 = xw1 * ab + xw2 * abs;
        CQuad const c2 = c1 + d1;
        CQuad const d2 = xw1 * cd + xw2 * cds;
        __builtin_memcpy(pa, &a2, sizeof a2);
        __builtin_memcpy(pb, &b2, sizeof b2);
        __builtin_memcpy(pc, &c2, sizeof c2);
        __builtin_memcpy(pd, &d2, sizeof d2);
    }
}

__attribute__((target("avx2,fma"))) void AvxFusedTime(double* z, double const* table, std::size_t s, std::size_t q) {
    for (std::size_t j = 0; j < q; j += 2u) {
        double* const pa = z + 2u * j;
        double* const pb = pa + 2u * q;
        double* const pc = pb + 2u * q;
        double* const pd = pc + 2u * q;
        CFactorPair const u = SpreadFactors(table, j * s, s);
        CFactorPair const v = SpreadFactors(table, (j + q) * s, s);
        CFactorPair const x = SpreadFactors(table, 2u * j * s, 2u * s);
        CQuad const uw1 = u.mReal;
        CQuad const uw2 = u.mImaginary;
        CQuad const vw1 = v.mReal;
        CQuad const vw2 = v.mImaginary;
        CQuad const xw1 = x.mReal;
        CQuad const xw2 = x.mImaginary;
        CQuad a;
        CQuad b;
        CQuad c;
        CQuad d;
        __builtin_memcpy(&a, pa, sizeof a);
        __builtin_memcpy(&b, pb, sizeof b);
        __builtin_memcpy(&c, pc, sizeof c);
        __builtin_memcpy(&d, pd, sizeof d);
        // Span m / 2: (a, b) and (c, d), both by factor j of that span.
        CQuad const bs = __builtin_shufflevector(b, b, 1, 0, 3, 2);
        CQuad const ds = __builtin_shufflevector(d, d, 1, 0, 3, 2);
        CQuad const tb = xw1 * b - xw2 * bs;
        CQuad const td = xw1 * d - xw2 * ds;
        CQuad const b1 = a - tb;
        CQuad const a1 = a + tb;
        CQuad const d1 = c - td;
        CQuad const c1 = c + td;
        // Span m: (a, c) by factor j, (b, d) by factor j + q.
        CQuad const c1s = __builtin_shufflevector(c1, c1, 1, 0, 3, 2);
        CQuad const d1s = __builtin_shufflevector(d1, d1, 1, 0, 3, 2);
        CQuad const tc = uw1 * c1 - uw2 * c1s;
        CQuad const tdd = vw1 * d1 - vw2 * d1s;
        CQuad const c2 = a1 - tc;
        CQuad const a2 = a1 + tc;
        CQuad const d2 = b1 - tdd;
        CQuad const b2 = b1 + tdd;
        __builtin_memcpy(pa, &a2, sizeof a2);
        __builtin_memcpy(pb, &b2, sizeof b2);
        __builtin_memcpy(pc, &c2, sizeof c2);
        __builtin_memcpy(pd, &d2, sizeof d2);
    }
}

bool HasVectorUnit() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

// Sub-transforms up to this many complex values (16 KiB) run all their
// stages while they stay in the first-level cache.
std::size_t const kCachedLength = ConvertDetail::kStoredSpanLength;

bool IsPowerOfTwo(std::size_t n) {
    return n != 0u && (n & (n - 1u)) == 0u;
}

} // namespace

CFftProcessorPrimitive::CFftProcessorPrimitive() : mRotatorTable(), mProgress(&GT::IProgress::NullProgress()) {}

CFftProcessorPrimitive::CFftProcessorPrimitive(GT::IProgress& progress) : mRotatorTable(), mProgress(&progress) {}

void CFftProcessorPrimitive::MakeRotatorTable(std::int32_t length) {
    if (length < 2) {
        mRotatorTable.clear();
        return;
    }
    std::size_t const half = static_cast<std::size_t>(length) / 2u;
    if (mRotatorTable.size() == half) {
        return;
    }
    mRotatorTable.resize(half);
    if (half == 1u) {
        // Length 2: the quarter-turn half of the table does not exist.
        mRotatorTable[0] = std::complex<double>(1.0, 0.0);
        return;
    }
    std::size_t const quarter = half / 2u;
    double const theta = 2.0 * 3.14159265358979323846 / static_cast<double>(length);
    double const c = std::cos(theta);
    double const s = std::sin(theta);
    double re = 1.0;
    double im = 0.0;
    for (std::size_t k = 0; k < quarter; ++k) {
        mRotatorTable[k] = std::complex<double>(re, im);
        mRotatorTable[k + quarter] = std::complex<double>(im, -re);
        double const re2 = re * c + im * s;
        im = im * c - re * s;
        re = re2;
    }
}

void CFftProcessorPrimitive::ReverseBit(CComplexVector& z) {
    std::size_t const n = z.size();
    if (n < 2u) {
        return;
    }
    // r runs through the bit-reversed indices by a reversed carry.
    std::size_t r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (r < i) {
            std::swap(z[i], z[r]);
        }
        r = NextReversedIndex(r, n);
    }
}

void CFftProcessorPrimitive::PrepareUnordered(std::size_t n) {
    if (mTable != nullptr && n <= mTableLength) {
        return;
    }
#if defined(QX_FFT_AVX2)
    static bool const avx2 = HasVectorUnit();
    mAvx2 = avx2;
#endif
    std::size_t const stored = static_cast<std::size_t>(ConvertDetail::kStoredRotatorLength);
    std::size_t const shortStored = static_cast<std::size_t>(ConvertDetail::kShortRotatorLength);
    // The shortest stored table that serves the length; every one holds the
    // same factors, so which one serves changes no value.
    if (n <= shortStored) {
        mTable = ConvertDetail::StoredRotatorTable(ConvertDetail::kShortRotatorLength);
        mTableLength = shortStored;
    } else if (n <= stored) {
        mTable = ConvertDetail::StoredRotatorTable(ConvertDetail::kStoredRotatorLength);
        mTableLength = stored;
    } else {
        // Built as MakeRotatorTable builds it, apart from the table of the
        // ordered transforms.
        mUnorderedTable.swap(mRotatorTable);
        MakeRotatorTable(static_cast<std::int32_t>(n));
        mUnorderedTable.swap(mRotatorTable);
        mTable = reinterpret_cast<double const*>(mUnorderedTable.data());
        mTableLength = n;
    }
    // Only the spans that run inside the cache keep their own copy of the
    // factors; longer ones read the table (their passes wait on memory
    // anyway), which keeps the working memory small. The stored tables'
    // copies are stored too.
    if (mTableLength <= stored) {
        mSpanFactorData = ConvertDetail::StoredSpanFactors();
    } else {
        std::size_t const longest = mTableLength < kCachedLength ? mTableLength : kCachedLength;
        mSpanFactors.assign(4u * static_cast<std::size_t>(ConvertDetail::kStoredSpanLength), 0.0);
        ConvertDetail::FillSpanFactors(mSpanFactors.data(), mTable, mTableLength, longest);
        mSpanFactorData = mSpanFactors.data();
    }
}

void ConvertDetail::FillSpanFactors(double* out, double const* table, std::size_t tableLength, std::size_t longest) {
    for (std::size_t m = 2; m <= longest; m <<= 1) {
        std::size_t const stride = tableLength / m;
        double* const factors = out + 4u * (m / 2u - 1u);
        for (std::size_t j = 0; j < m / 2u; ++j) {
            double const wr = table[2u * j * stride];
            double const wi = table[2u * j * stride + 1u];
            // Factors j and j + 1 (j even) share eight values:
            // (wr_j, wr_j, wr_j+1, wr_j+1, -wi_j, wi_j, -wi_j+1, wi_j+1).
            double* const pair = factors + 4u * (j & ~std::size_t(1));
            std::size_t const lane = 2u * (j & 1u);
            pair[lane] = wr;
            pair[lane + 1u] = wr;
            pair[4u + lane] = -wi;
            pair[4u + lane + 1u] = wi;
        }
    }
}

std::size_t CFftProcessorPrimitive::ReversedIndex(std::size_t k, std::size_t n) {
    std::size_t r = 0;
    for (std::size_t bit = n >> 1; bit != 0u; bit >>= 1, k >>= 1) {
        r |= (k & 1u) * bit;
    }
    return r;
}

template <bool Inverse>
void CFftProcessorPrimitive::UnorderedPass(double* data, std::size_t n, std::size_t span) const {
    std::size_t const half = span / 2u;
    bool const copied = span <= kCachedLength;
    double const* const factors = copied ? mSpanFactorData + 4u * (half - 1u) : nullptr;
    double const* const table = mTable;
    std::size_t const stride = mTableLength / span;
    for (std::size_t g = 0; g < n; g += span) {
        double* const za = data + 2u * g;
        double* const zb = za + 2u * half;
        if (half == 1u) {
            // The one factor is 1.
            double const ar = za[0];
            double const ai = za[1];
            za[0] = ar + zb[0];
            za[1] = ai + zb[1];
            zb[0] = ar - zb[0];
            zb[1] = ai - zb[1];
            continue;
        }
#if defined(QX_FFT_AVX2)
        if (mAvx2) {
            if (!copied) {
                if (Inverse) {
                    AvxTimeGroupStrided(za, zb, table, stride, half);
                } else {
                    AvxFrequencyGroupStrided(za, zb, table, stride, half);
                }
            } else if (Inverse) {
                AvxTimeGroup(za, zb, factors, half);
            } else {
                AvxFrequencyGroup(za, zb, factors, half);
            }
            continue;
        }
#endif
        // Two factors at a time, as they are stored.
        for (std::size_t j = 0; j < half; j += 2u) {
            double first[4];
            double second[4];
            if (copied) {
                double const* const pair = factors + 4u * j;
                first[0] = pair[0];
                first[1] = pair[1];
                first[2] = pair[4];
                first[3] = pair[5];
                second[0] = pair[2];
                second[1] = pair[3];
                second[2] = pair[6];
                second[3] = pair[7];
            } else {
                double const* const t0 = table + 2u * j * stride;
                double const* const t1 = t0 + 2u * stride;
                first[0] = t0[0];
                first[1] = t0[0];
                first[2] = -t0[1];
                first[3] = t0[1];
                second[0] = t1[0];
                second[1] = t1[0];
                second[2] = -t1[1];
                second[3] = t1[1];
            }
            if (Inverse) {
                ConjugateButterfly(za + 2u * j, zb + 2u * j, first);
                ConjugateButterfly(za + 2u * j + 2u, zb + 2u * j + 2u, second);
            } else {
                FrequencyButterfly(za + 2u * j, zb + 2u * j, first);
                FrequencyButterfly(za + 2u * j + 2u, zb + 2u * j + 2u, second);
            }
        }
    }
}

template <bool Inverse>
void CFftProcessorPrimitive::FusedPass(double* data, std::size_t n) const {
#if defined(QX_FFT_AVX2)
    if (mAvx2) {
        double const* const table = mTable;
        std::size_t const s = mTableLength / n;
        std::size_t const q = n / 4u;
        if (Inverse) {
            AvxFusedTime(data, table, s, q);
        } else {
            AvxFusedFrequency(data, table, s, q);
        }
        return;
    }
#endif
    // The two passes one after the other, with the same butterflies.
    if (Inverse) {
        UnorderedPass<true>(data, n, n / 2u);
        UnorderedPass<true>(data, n, n);
    } else {
        UnorderedPass<false>(data, n, n);
        UnorderedPass<false>(data, n, n / 2u);
    }
}

void CFftProcessorPrimitive::Decimate(double* data, std::size_t n) const {
    if (n <= kCachedLength) {
        for (std::size_t m = n; m >= 2u; m >>= 1) {
            UnorderedPass<false>(data, n, m);
        }
        return;
    }
    if (n / 2u > kCachedLength) {
        // Spans n and n / 2 in one go, then the four quarters.
        FusedPass<false>(data, n);
        for (std::size_t k = 0; k < 4u; ++k) {
            Decimate(data + k * (n / 2u), n / 4u);
        }
        return;
    }
    UnorderedPass<false>(data, n, n);
    Decimate(data, n / 2u);
    Decimate(data + n, n / 2u);
}

void CFftProcessorPrimitive::Assemble(double* data, std::size_t n) const {
    if (n <= kCachedLength) {
        for (std::size_t m = 2; m <= n; m <<= 1) {
            UnorderedPass<true>(data, n, m);
        }
        return;
    }
    if (n / 2u > kCachedLength) {
        for (std::size_t k = 0; k < 4u; ++k) {
            Assemble(data + k * (n / 2u), n / 4u);
        }
        FusedPass<true>(data, n);
        return;
    }
    Assemble(data, n / 2u);
    Assemble(data + n, n / 2u);
    UnorderedPass<true>(data, n, n);
}

void CFftProcessorPrimitive::UnorderedFft(CComplexVector& z) {
    UnorderedFft(reinterpret_cast<double*>(z.data()), z.size());
}

void CFftProcessorPrimitive::UnorderedIfftUnscaled(CComplexVector& z) {
    UnorderedIfftUnscaled(reinterpret_cast<double*>(z.data()), z.size());
}

void CFftProcessorPrimitive::UnorderedFft(double* z, std::size_t n) {
    if (n < 4u || !IsPowerOfTwo(n) || n > (std::size_t(1) << 30)) {
        return;
    }
    PrepareUnordered(n);
    Decimate(z, n);
}

void CFftProcessorPrimitive::UnorderedIfftUnscaled(double* z, std::size_t n) {
    if (n < 4u || !IsPowerOfTwo(n) || n > (std::size_t(1) << 30)) {
        return;
    }
    PrepareUnordered(n);
    Assemble(z, n);
}

void CFftProcessorPrimitive::Fft(CComplexVector& z) {
    Transform(z, false);
}

void CFftProcessorPrimitive::Ifft(CComplexVector& z) {
    Transform(z, true);
}

void CFftProcessorPrimitive::Transform(CComplexVector& z, bool inverse) {
    std::size_t const n = z.size();
    // The transform lengths are 32-bit counts; anything else is no transform.
    if (!IsPowerOfTwo(n) || n > (std::size_t(1) << 30)) {
        return;
    }
    MakeRotatorTable(static_cast<std::int32_t>(n));
    ReverseBit(z);
    // Plain arithmetic on the parts: std::complex multiplication carries
    // non-finite handling that is of no use here and costs a call per product.
    double* const data = reinterpret_cast<double*>(z.data());
    std::complex<double> const* const table = mRotatorTable.data();
    double const sign = inverse ? -1.0 : 1.0;
    // The factors of one stage side by side, so that the butterflies run over
    // contiguous memory group after group; every butterfly is the same as in
    // the factor-by-factor order, so the result is too.
    // Per factor w = (wr, wi) the pairs (wr, wr) and (-wi, wi): the product
    // t = w b is then (wr, wr) * (br, bi) + (-wi, wi) * (bi, br), the same
    // two products and one sum per part as written out by hand.
    mStageFactors.resize(2u * n);
    double* const factors = mStageFactors.data();
    for (std::size_t m = 2; m <= n; m <<= 1) {
        if (mProgress->IsCanceled()) {
            return;
        }
        mProgress->Increase();
        std::size_t const half = m / 2u;
        std::size_t const stride = n / m;
        if (m == 2u) {
            // The one factor is 1.
            for (std::size_t g = 0; g < stride; ++g) {
                double* const za = data + 4u * g;
                double const ar = za[0];
                double const ai = za[1];
                double const br = za[2];
                double const bi = za[3];
                za[0] = ar + br;
                za[1] = ai + bi;
                za[2] = ar - br;
                za[3] = ai - bi;
            }
            continue;
        }
        if (m == 4u) {
            // The factors are 1 and -i (i for the inverse): no products.
            for (std::size_t g = 0; g < stride; ++g) {
                double* const z0 = data + 8u * g;
                double const ar = z0[0];
                double const ai = z0[1];
                double const br = z0[4];
                double const bi = z0[5];
                z0[0] = ar + br;
                z0[1] = ai + bi;
                z0[4] = ar - br;
                z0[5] = ai - bi;
                double const cr = z0[2];
                double const ci = z0[3];
                double const tr = inverse ? -z0[7] : z0[7];
                double const ti = inverse ? z0[6] : -z0[6];
                z0[2] = cr + tr;
                z0[3] = ci + ti;
                z0[6] = cr - tr;
                z0[7] = ci - ti;
            }
            continue;
        }
        for (std::size_t j = 0; j < half; ++j) {
            double const wr = table[j * stride].real();
            double const wi = sign * table[j * stride].imag();
            factors[4u * j] = wr;
            factors[4u * j + 1u] = wr;
            factors[4u * j + 2u] = -wi;
            factors[4u * j + 3u] = wi;
        }
        for (std::size_t g = 0; g < stride; ++g) {
            double* const za = data + 2u * g * m;
            double* const zb = za + 2u * half;
            for (std::size_t j = 0; j < half; ++j) {
                Butterfly(za + 2u * j, zb + 2u * j, factors + 4u * j);
            }
        }
    }
    if (inverse) {
        double const scale = static_cast<double>(n);
        for (std::size_t i = 0; i < 2u * n; ++i) {
            data[i] /= scale;
        }
    }
}

} // namespace SL
