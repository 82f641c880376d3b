#include "SL/Com/Convert/FirInterpolator.h"

#include "SL/Com/Convert/FirInterpolatorTable.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace SL {

namespace {

#if defined(__GNUC__)
// Two doubles side by side; the compiler maps them onto the vector unit of
// whatever processor it builds for.
typedef double CPair __attribute__((vector_size(16)));

inline CPair LoadPair(double const* p) {
    CPair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePair(double* p, CPair v) {
    std::memcpy(p, &v, sizeof v);
}

// Horner's rule over the remaining D powers of a pair of taps, written out
// by the compiler: w u + a[stride], then on with the next power.
template <int D>
struct CPairHorner {
    static CPair Evaluate(double const* a, std::int32_t stride, CPair u, CPair w) {
        return CPairHorner<D - 1>::Evaluate(a + stride, stride, u, w * u + LoadPair(a + stride));
    }
};

template <>
struct CPairHorner<0> {
    static CPair Evaluate(double const*, std::int32_t, CPair, CPair w) { return w; }
};
#endif

// The shared kernel tables (see FirInterpolatorTable.h).
std::int32_t const kPieceCount = ConvertDetail::kInterpolatorPieceCount;
std::int32_t const kDegree = ConvertDetail::kInterpolatorDegree;
// Tables are kept for tap counts up to this (64 KiB of coefficients per tap
// at most 4 MiB in all); larger counts evaluate the formula.
std::int32_t const kLargestTableTapCount = 64;

#if defined(__GNUC__) && defined(__x86_64__) && !defined(QX_NO_RUNTIME_DISPATCH)
#define QX_INTERPOLATOR_AVX2 1
// (QX_NO_RUNTIME_DISPATCH leaves only the portable path, to test it on a
// processor that has the unit.)
// The table's sums with four taps to a vector, for processors that have the
// 256-bit unit and fused multiply-adds; chosen at run time, so the build
// still runs on any x86-64. Each product and the sum it feeds are one
// rounding here (the portable path rounds twice, so its values may differ in
// the last bit). block: the piece's coefficients, highest power first, t taps
// to a power; x and y point at the first tap's samples (y may be null). Every
// value is made by the same operations in the same order whichever of the two
// forms makes it, so that a value does not depend on its neighbours.
static_assert(kDegree >= 1 && kDegree <= 5, "the Horner steps below are written out up to degree 5");
typedef double CQuad __attribute__((vector_size(32)));
#define QX_LOAD(v, p) __builtin_memcpy(&(v), (p), sizeof(CQuad))
#define QX_BROADCAST(v, s) (v) = CQuad{(s), (s), (s), (s)}

// One value; answers how many taps it summed (a multiple of four), the
// caller adds the rest.
__attribute__((target("avx2,fma"))) std::int32_t AvxInterpolate(double const* block, std::int32_t t, double u,
    double const* x, double const* y, double& first, double& second) {
    CQuad vU;
    QX_BROADCAST(vU, u);
    CQuad ax = {0.0, 0.0, 0.0, 0.0};
    CQuad ay = ax;
    std::int32_t i = 0;
    for (; i + 4 <= t; i += 4) {
        double const* const a = block + i;
        CQuad w;
        CQuad c;
        QX_LOAD(w, a);
        for (std::int32_t d = 1; d <= kDegree; ++d) {
            QX_LOAD(c, a + d * t);
            w = w * vU + c;
        }
        CQuad s;
        QX_LOAD(s, x + i);
        ax += w * s;
        if (y != nullptr) {
            QX_LOAD(s, y + i);
            ay += w * s;
        }
    }
    first = (ax[0] + ax[1]) + (ax[2] + ax[3]);
    second = (ay[0] + ay[1]) + (ay[2] + ay[3]);
    return i;
}

// Three values of one piece at once, each coefficient loaded once for the
// three; t must be a multiple of four and y given.
__attribute__((target("avx2,fma"))) void AvxInterpolateThree(double const* block, std::int32_t t, double const* u,
    double const* const* x, double const* const* y, double* first, double* second) {
    CQuad u0;
    CQuad u1;
    CQuad u2;
    QX_BROADCAST(u0, u[0]);
    QX_BROADCAST(u1, u[1]);
    QX_BROADCAST(u2, u[2]);
    CQuad ax0 = {0.0, 0.0, 0.0, 0.0};
    CQuad ax1 = ax0;
    CQuad ax2 = ax0;
    CQuad ay0 = ax0;
    CQuad ay1 = ax0;
    CQuad ay2 = ax0;
    std::int32_t i = 0;
    // Eight taps a step: the six Horner chains of two quads side by side, so
    // that they overlap; each lane still sums its taps in order.
    for (; i + 8 <= t; i += 8) {
        double const* const a = block + i;
        CQuad c;
        CQuad d;
        QX_LOAD(c, a);
        QX_LOAD(d, a + 4);
        CQuad w0 = c;
        CQuad w1 = c;
        CQuad w2 = c;
        CQuad v0 = d;
        CQuad v1 = d;
        CQuad v2 = d;
#define QX_STEP8(k)                                                                                                     \
    QX_LOAD(c, a + (k) * t);                                                                                           \
    QX_LOAD(d, a + (k) * t + 4);                                                                                       \
    w0 = w0 * u0 + c;                                                                                                  \
    v0 = v0 * u0 + d;                                                                                                  \
    w1 = w1 * u1 + c;                                                                                                  \
    v1 = v1 * u1 + d;                                                                                                  \
    w2 = w2 * u2 + c;                                                                                                  \
    v2 = v2 * u2 + d;
        QX_STEP8(1)
        if (kDegree >= 2) {
            QX_STEP8(2)
        }
        if (kDegree >= 3) {
            QX_STEP8(3)
        }
        if (kDegree >= 4) {
            QX_STEP8(4)
        }
        if (kDegree >= 5) {
            QX_STEP8(5)
        }
#undef QX_STEP8
        CQuad s;
        QX_LOAD(s, x[0] + i);
        ax0 += w0 * s;
        QX_LOAD(s, x[0] + i + 4);
        ax0 += v0 * s;
        QX_LOAD(s, y[0] + i);
        ay0 += w0 * s;
        QX_LOAD(s, y[0] + i + 4);
        ay0 += v0 * s;
        QX_LOAD(s, x[1] + i);
        ax1 += w1 * s;
        QX_LOAD(s, x[1] + i + 4);
        ax1 += v1 * s;
        QX_LOAD(s, y[1] + i);
        ay1 += w1 * s;
        QX_LOAD(s, y[1] + i + 4);
        ay1 += v1 * s;
        QX_LOAD(s, x[2] + i);
        ax2 += w2 * s;
        QX_LOAD(s, x[2] + i + 4);
        ax2 += v2 * s;
        QX_LOAD(s, y[2] + i);
        ay2 += w2 * s;
        QX_LOAD(s, y[2] + i + 4);
        ay2 += v2 * s;
    }
    for (; i + 4 <= t; i += 4) {
        double const* const a = block + i;
        CQuad c;
        QX_LOAD(c, a);
        CQuad w0 = c;
        CQuad w1 = c;
        CQuad w2 = c;
#define QX_STEP(d)                                                                                                      \
    QX_LOAD(c, a + (d) * t);                                                                                           \
    w0 = w0 * u0 + c;                                                                                                  \
    w1 = w1 * u1 + c;                                                                                                  \
    w2 = w2 * u2 + c;
        // Written out; the steps beyond the degree fall away at compile time.
        QX_STEP(1)
        if (kDegree >= 2) {
            QX_STEP(2)
        }
        if (kDegree >= 3) {
            QX_STEP(3)
        }
        if (kDegree >= 4) {
            QX_STEP(4)
        }
        if (kDegree >= 5) {
            QX_STEP(5)
        }
#undef QX_STEP
        CQuad s;
        QX_LOAD(s, x[0] + i);
        ax0 += w0 * s;
        QX_LOAD(s, y[0] + i);
        ay0 += w0 * s;
        QX_LOAD(s, x[1] + i);
        ax1 += w1 * s;
        QX_LOAD(s, y[1] + i);
        ay1 += w1 * s;
        QX_LOAD(s, x[2] + i);
        ax2 += w2 * s;
        QX_LOAD(s, y[2] + i);
        ay2 += w2 * s;
    }
    first[0] = (ax0[0] + ax0[1]) + (ax0[2] + ax0[3]);
    second[0] = (ay0[0] + ay0[1]) + (ay0[2] + ay0[3]);
    first[1] = (ax1[0] + ax1[1]) + (ax1[2] + ax1[3]);
    second[1] = (ay1[0] + ay1[1]) + (ay1[2] + ay1[3]);
    first[2] = (ax2[0] + ax2[1]) + (ax2[2] + ax2[3]);
    second[2] = (ay2[0] + ay2[1]) + (ay2[2] + ay2[3]);
}
#undef QX_BROADCAST
#undef QX_LOAD
#endif

// The kernel at distance d, in extended precision for fitting the tables.
long double LongKernel(long double d, std::int32_t tapCount) {
    long double const pi = 3.14159265358979323846264338327950288L;
    return 0.5L * (1.0L + std::cos(2.0L * pi * d / static_cast<long double>(tapCount))) * std::sin(pi * d) / (pi * d);
}

// inverse[p][m]: the coefficient of u^p of the polynomial that is 1 at
// node m and 0 at the others, by Gauss-Jordan elimination.
void InvertVandermonde(long double const* nodes, long double (*inverse)[kDegree + 1]) {
    std::int32_t const n = kDegree + 1;
    long double a[kDegree + 1][2 * (kDegree + 1)];
    for (std::int32_t m = 0; m < n; ++m) {
        long double power = 1.0L;
        for (std::int32_t p = 0; p < n; ++p) {
            a[m][p] = power;
            a[m][n + p] = (m == p) ? 1.0L : 0.0L;
            power *= nodes[m];
        }
    }
    for (std::int32_t col = 0; col < n; ++col) {
        std::int32_t pivot = col;
        for (std::int32_t r = col + 1; r < n; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        for (std::int32_t k = 0; k < 2 * n; ++k) {
            std::swap(a[col][k], a[pivot][k]);
        }
        long double const scale = a[col][col];
        for (std::int32_t k = 0; k < 2 * n; ++k) {
            a[col][k] /= scale;
        }
        for (std::int32_t r = 0; r < n; ++r) {
            if (r != col) {
                long double const f = a[r][col];
                for (std::int32_t k = 0; k < 2 * n; ++k) {
                    a[r][k] -= f * a[col][k];
                }
            }
        }
    }
    // a now holds V^-1 on the right, V[m][p] = node_m^p: a polynomial's
    // powers are V^-1 times its values at the nodes.
    for (std::int32_t p = 0; p < n; ++p) {
        for (std::int32_t m = 0; m < n; ++m) {
            inverse[p][m] = a[p][n + m];
        }
    }
}

} // namespace

namespace ConvertDetail {

std::vector<double> FitInterpolatorTable(std::int32_t tapCount) {
    std::vector<double> coefficients;
    if (tapCount <= 0) {
        return coefficients;
    }
    std::int32_t const n = kDegree + 1;
    // The polynomial through the values at the Chebyshev points of the
    // piece, which is within a small factor of the best one; its powers
    // of u by the inverse of the Vandermonde matrix of those points.
    long double const pi = 3.14159265358979323846264338327950288L;
    long double nodes[kDegree + 1];
    for (std::int32_t m = 0; m < n; ++m) {
        nodes[m] = std::cos(pi * (2.0L * m + 1.0L) / (2.0L * n));
    }
    long double inverse[kDegree + 1][kDegree + 1];
    InvertVandermonde(nodes, inverse);
    coefficients.assign(static_cast<std::size_t>(kPieceCount) * n * tapCount, 0.0);
    std::int32_t const k0 = -(tapCount / 2 - 1);
    for (std::int32_t piece = 0; piece < kPieceCount; ++piece) {
        double* const block = coefficients.data() + static_cast<std::size_t>(piece) * n * tapCount;
        for (std::int32_t i = 0; i < tapCount; ++i) {
            long double values[kDegree + 1];
            for (std::int32_t m = 0; m < n; ++m) {
                long double const c = (piece + 0.5L + 0.5L * nodes[m]) / kPieceCount;
                values[m] = LongKernel(static_cast<long double>(k0 + i) - c, tapCount);
            }
            for (std::int32_t power = 0; power < n; ++power) {
                long double a = 0.0L;
                for (std::int32_t m = 0; m < n; ++m) {
                    a += inverse[power][m] * values[m];
                }
                block[static_cast<std::size_t>(kDegree - power) * tapCount + i] = static_cast<double>(a);
            }
        }
    }
    return coefficients;
}

} // namespace ConvertDetail

// Per piece, per power of the position u in [-1, 1) within the piece from the
// highest down, the T taps' coefficients side by side.
class CFirInterpolator::CPhaseTable {
public:
    explicit CPhaseTable(std::int32_t tapCount)
        : mTapCount(tapCount), mFitted(), mCoefficients(ConvertDetail::StoredInterpolatorTable(tapCount)),
          mAvx2(false) {
#if defined(QX_INTERPOLATOR_AVX2)
        __builtin_cpu_init();
        mAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
        if (mCoefficients == nullptr) {
            mFitted = ConvertDetail::FitInterpolatorTable(tapCount);
            mCoefficients = mFitted.data();
        }
    }

    // w[i] for the fraction c in (0, 1).
    void Weights(double c, double* w) const {
        double u = 0.0;
        double const* const block = Piece(c, u);
        std::int32_t const t = mTapCount;
        // Horner's rule power by power across all taps, so that the taps'
        // chains of products and sums overlap rather than wait on each other.
        std::memcpy(w, block, static_cast<std::size_t>(t) * sizeof(double));
        for (std::int32_t d = 1; d <= kDegree; ++d) {
            double const* const a = block + static_cast<std::size_t>(d) * t;
            std::int32_t i = 0;
#if defined(__GNUC__)
            CPair const vU = {u, u};
            for (; i + 2 <= t; i += 2) {
                StorePair(w + i, LoadPair(w + i) * vU + LoadPair(a + i));
            }
#endif
            for (; i < t; ++i) {
                w[i] = w[i] * u + a[i];
            }
        }
    }

    // The values at the fraction c in (0, 1) of x and, when y is given, of y;
    // both point at their first tap's sample.
    void Interpolate(double const* x, double const* y, double c, double& first, double& second) const {
        double u = 0.0;
        double const* const block = Piece(c, u);
        std::int32_t const t = mTapCount;
        double sx = 0.0;
        double sy = 0.0;
        std::int32_t i = 0;
#if defined(QX_INTERPOLATOR_AVX2)
        if (mAvx2) {
            i = AvxInterpolate(block, t, u, x, y, sx, sy);
        }
#endif
#if defined(__GNUC__)
        // Four taps a step, each pair of taps Horner's rule in registers,
        // two running sums per sequence so that the steps overlap.
        CPair const vU = {u, u};
        CPair x0 = {0.0, 0.0};
        CPair x1 = x0;
        CPair y0 = x0;
        CPair y1 = x0;
        for (; i + 4 <= t; i += 4) {
            double const* const a = block + i;
            CPair const w0 = CPairHorner<kDegree>::Evaluate(a, t, vU, LoadPair(a));
            CPair const w1 = CPairHorner<kDegree>::Evaluate(a + 2, t, vU, LoadPair(a + 2));
            x0 += w0 * LoadPair(x + i);
            x1 += w1 * LoadPair(x + i + 2);
            if (y != nullptr) {
                y0 += w0 * LoadPair(y + i);
                y1 += w1 * LoadPair(y + i + 2);
            }
        }
        CPair const xs = x0 + x1;
        CPair const ys = y0 + y1;
        sx += xs[0] + xs[1];
        sy += ys[0] + ys[1];
#endif
        for (; i < t; ++i) {
            double const* a = block + i;
            double w = *a;
            for (std::int32_t d = 0; d < kDegree; ++d) {
                a += t;
                w = w * u + *a;
            }
            sx += w * x[i];
            if (y != nullptr) {
                sy += w * y[i];
            }
        }
        first = sx;
        second = sy;
    }

    // Whether InterpolatePairs gains by taking the values piece by piece.
    bool CanGroup() const { return mAvx2 && mTapCount % 4 == 0; }

    // The counting sort's placement: starts[b] where bucket b's values begin
    // in order (kPieceCount + 1 of them, the last the end of the pieces'
    // values), value k of bucket buckets[k] placed after the earlier ones of
    // its bucket. The bucket beyond the pieces follows them.
    static void Place(std::int32_t const* buckets, std::int32_t const* counts, std::int32_t count,
        std::int32_t* starts, std::int32_t* order) {
        starts[0] = 0;
        for (std::int32_t piece = 0; piece < kPieceCount; ++piece) {
            starts[piece + 1] = starts[piece] + counts[piece];
        }
        std::int32_t next[kPieceCount + 1];
        std::copy(starts, starts + kPieceCount + 1, next);
        for (std::int32_t k = 0; k < count; ++k) {
            order[next[buckets[k]]++] = k;
        }
    }

    // The values of the pieces in order[starts[0] .. starts[kPieceCount]),
    // piece by piece and three at a time.
    void EvaluateSorted(double const* x, double const* y, std::int32_t offset, std::int32_t const* positions,
        double const* fractions, std::int32_t const* starts, std::int32_t const* order, double* first,
        double* second) const {
#if defined(QX_INTERPOLATOR_AVX2)
        std::int32_t const t = mTapCount;
        for (std::int32_t piece = 0; piece < kPieceCount; ++piece) {
            std::int32_t k = starts[piece];
            std::int32_t const end = starts[piece + 1];
            for (; k + 3 <= end; k += 3) {
                double u[3];
                double const* xs[3];
                double const* ys[3];
                double firsts[3];
                double seconds[3];
                double const* block = nullptr;
                for (int g = 0; g < 3; ++g) {
                    std::int32_t const index = order[k + g];
                    block = Piece(fractions[index], u[g]);
                    xs[g] = x + (positions[index] + offset);
                    ys[g] = y + (positions[index] + offset);
                }
                AvxInterpolateThree(block, t, u, xs, ys, firsts, seconds);
                for (int g = 0; g < 3; ++g) {
                    std::int32_t const index = order[k + g];
                    first[index] = firsts[g];
                    second[index] = seconds[g];
                }
            }
            for (; k < end; ++k) {
                std::int32_t const index = order[k];
                std::int32_t const at = positions[index] + offset;
                Interpolate(x + at, y + at, fractions[index], first[index], second[index]);
            }
        }
#else
        (void)x;
        (void)y;
        (void)offset;
        (void)positions;
        (void)fractions;
        (void)starts;
        (void)order;
        (void)first;
        (void)second;
#endif
    }

private:
    static std::int32_t PieceIndex(double c) {
        std::int32_t const piece = static_cast<std::int32_t>(c * kPieceCount);
        return piece > kPieceCount - 1 ? kPieceCount - 1 : piece;
    }

    // The coefficients of the piece that holds c, and the position u in
    // [-1, 1) within it.
    double const* Piece(double c, double& u) const {
        // Scaling by a power of two and taking the whole part are exact.
        double const scaled = c * kPieceCount;
        std::int32_t const piece = PieceIndex(c);
        u = 2.0 * (scaled - piece) - 1.0;
        return mCoefficients + static_cast<std::size_t>(piece) * (kDegree + 1) * mTapCount;
    }

    std::int32_t mTapCount;
    // The fitted coefficients of a tap count without a stored table.
    std::vector<double> mFitted;
    // The stored table, or mFitted's values.
    double const* mCoefficients;
    // Whether the processor has the 256-bit vector unit and fused
    // multiply-adds.
    bool mAvx2;
};

std::shared_ptr<CFirInterpolator::CPhaseTable const> CFirInterpolator::SharedPhaseTable(std::int32_t tapCount) {
    if (tapCount <= 0 || tapCount > kLargestTableTapCount) {
        return std::shared_ptr<CPhaseTable const>();
    }
    // Made once per tap count and kept for the run; interpolators are made
    // per block. The 64-tap table is stored in the program; other tap counts
    // pay for their fitting (tens of milliseconds) on first use.
    static std::mutex mutex;
    static std::map<std::int32_t, std::shared_ptr<CPhaseTable const> > tables;
    std::lock_guard<std::mutex> const lock(mutex);
    std::shared_ptr<CPhaseTable const>& table = tables[tapCount];
    if (!table) {
        table = std::make_shared<CPhaseTable const>(tapCount);
    }
    return table;
}

void CFirInterpolator::TableWeights(double c, double* w) const {
    mPhaseTable->Weights(c, w);
}

bool CFirInterpolator::TableInterpolate(double const* x, double c, double& value) const {
    if (!mPhaseTable || !(c > 0.0 && c < 1.0)) {
        return false;
    }
    double unused = 0.0;
    mPhaseTable->Interpolate(x - (mTapCount / 2 - 1), nullptr, c, value, unused);
    return true;
}

void CFirInterpolator::InterpolatePairs(double const* x, double const* y, std::int32_t const* positions,
    double const* fractions, std::int32_t const* buckets, std::int32_t const* counts, std::int32_t count,
    double* first, double* second, std::int32_t* order) const {
    if (!mPhaseTable || !mPhaseTable->CanGroup()) {
        for (std::int32_t k = 0; k < count; ++k) {
            InterpolatePair(x + positions[k], y + positions[k], fractions[k], first[k], second[k]);
        }
        return;
    }
    std::int32_t starts[kPieceCount + 1];
    CPhaseTable::Place(buckets, counts, count, starts, order);
    mPhaseTable->EvaluateSorted(x, y, -(mTapCount / 2 - 1), positions, fractions, starts, order, first, second);
    // The values the table does not hold, one by one.
    for (std::int32_t k = starts[kPieceCount]; k < count; ++k) {
        std::int32_t const index = order[k];
        InterpolatePair(x + positions[index], y + positions[index], fractions[index], first[index], second[index]);
    }
}

bool CFirInterpolator::TableInterpolatePair(
    double const* x, double const* y, double c, double& first, double& second) const {
    if (!mPhaseTable || !(c > 0.0 && c < 1.0)) {
        return false;
    }
    std::int32_t const k0 = -(mTapCount / 2 - 1);
    mPhaseTable->Interpolate(x + k0, y + k0, c, first, second);
    return true;
}

CFirInterpolator::CFirInterpolator(std::int32_t tapCount)
    : mTapCount(tapCount), mPhaseTable(SharedPhaseTable(tapCount)) {
    if (tapCount <= 0) {
        return;
    }
    std::size_t const count = static_cast<std::size_t>(tapCount);
    mTapCos.resize(count);
    mTapSin.resize(count);
    mTapPi.resize(count);
    mTapSign.resize(count);
    std::int32_t const k0 = -(tapCount / 2 - 1);
    for (std::int32_t i = 0; i < tapCount; ++i) {
        double const k = static_cast<double>(k0 + i);
        double const angle = 2.0 * kPi * k / static_cast<double>(tapCount);
        mTapCos[i] = std::cos(angle);
        mTapSin[i] = std::sin(angle);
        mTapPi[i] = k * kPi;
        mTapSign[i] = (i % 2 == 0) ? 1.0 : -1.0;
    }
}

bool CFirInterpolator::MakeWeights(double c, double* w) const {
    if (mTapCount <= 0) {
        return false;
    }
    if (mPhaseTable && c > 0.0 && c < 1.0) {
        TableWeights(c, w);
        return true;
    }
    // Window angle of tap k: 2 pi k / T - phi.
    double const phi = 2.0 * kPi * c / static_cast<double>(mTapCount);
    double const cosPhi = std::cos(phi);
    double const sinPhi = std::sin(phi);
    // sin(pi (k - c)) is +-sin(pi c); taken from the nearer end for accuracy,
    // with the sign of the first tap.
    double h = (c >= 0.5) ? std::sin(kPi - kPi * c) : std::sin(kPi * c);
    if ((mTapCount / 2) % 2 != 0) {
        h = -h;
    }
    double const cPi = c * kPi;
    double const* const tapCos = mTapCos.data();
    double const* const tapSin = mTapSin.data();
    double const* const tapPi = mTapPi.data();
    double const* const tapSign = mTapSign.data();
    std::int32_t i = 0;
#if defined(__GNUC__)
    CPair const vCos = {cosPhi, cosPhi};
    CPair const vSin = {sinPhi, sinPhi};
    CPair const vH = {h, h};
    CPair const vCPi = {cPi, cPi};
    CPair const vOne = {1.0, 1.0};
    CPair const vHalf = {0.5, 0.5};
    for (; i + 2 <= mTapCount; i += 2) {
        CPair const m = LoadPair(tapCos + i) * vCos + LoadPair(tapSin + i) * vSin;
        CPair const sinc = (vH * LoadPair(tapSign + i)) / (LoadPair(tapPi + i) - vCPi);
        StorePair(w + i, vHalf * (m + vOne) * sinc);
    }
#endif
    for (; i < mTapCount; ++i) {
        double const m = tapCos[i] * cosPhi + tapSin[i] * sinPhi;
        w[i] = 0.5 * (m + 1.0) * ((h * tapSign[i]) / (tapPi[i] - cPi));
    }
    return true;
}

CTableFirInterpolator::CTableFirInterpolator(std::int32_t tapCount, std::int32_t phaseCount)
    : mTapCount(tapCount), mPhaseCount(phaseCount), mTable() {
    // Sizes are worked out in 64 bits; a non-positive size leaves the table empty.
    std::int64_t const size = static_cast<std::int64_t>(tapCount) * static_cast<std::int64_t>(phaseCount) / 2;
    if (tapCount <= 0 || phaseCount <= 0 || size <= 0) {
        return;
    }
    double const pi = CFirInterpolator::kPi;
    mTable.assign(static_cast<std::size_t>(size), 0.0);
    mTable[0] = 1.0;
    double const step = 2.0 * pi / static_cast<double>(tapCount);
    double const rc = std::cos(step);
    double const rs = std::sin(step);
    std::int32_t const halfTaps = tapCount / 2;
    for (std::int32_t i = 1; i < phaseCount; ++i) {
        double const x = static_cast<double>(i) / static_cast<double>(phaseCount);
        double m = std::cos(step * x);
        double o = std::sin(step * x);
        double h = std::sin(pi * x);
        for (std::int32_t j = 0; j < halfTaps; ++j) {
            std::int64_t const index = static_cast<std::int64_t>(i) + static_cast<std::int64_t>(j) * phaseCount;
            mTable[static_cast<std::size_t>(index)] = 0.5 * (m + 1.0) * (h / ((x + j) * pi));
            h = -h;
            double const m2 = m * rc - o * rs;
            o = m * rs + o * rc;
            m = m2;
        }
    }
}

} // namespace SL
