#include "SL/Com/Convert/FirInterpolator.h"

#include <cstring>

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
#endif

} // namespace

CFirInterpolator::CFirInterpolator(std::int32_t tapCount)
    : mTapCount(tapCount) {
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
