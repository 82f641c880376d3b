/*
 * Designs Kaiser-window low-pass FIR tables and serves two fixed ones. Each constructor fixes two
 * of length, transition width and attenuation, and derives the third from the Kaiser length
 * formula. Generate computes the windowed-sinc half response. GenerateTable mirrors it into a
 * symmetric CFirFilterTable. The fixed tables are built at static initialisation and handed out by
 * id.
 */
#include "SL/Com/Convert/FirFilter.h"

#include <cmath>
#include <limits>

namespace SL {

namespace {

double const kPi = 3.14159265358979323846;

// Attenuation in dB from the width in the length formula of the Kaiser design.
double const kAttenuationOffset = 7.95;
double const kAttenuationSlope = 14.36;

// A count in double turned into a tap count: non-numbers and values below one
// give one tap, values beyond the 32-bit range the largest count, so a
// degenerate width never reaches an undefined conversion.
std::uint32_t ToLength(double value) {
    if (!(value >= 1.0)) {
        return 1u;
    }
    if (value >= 4294967295.0) {
        return 4294967295u;
    }
    return static_cast<std::uint32_t>(value);
}

// Odd lengths only: length - 1 rounded down to an even number, plus one. A
// length of 0 counts as 1 rather than wrapping round.
std::uint32_t ToOddLength(std::uint32_t length) {
    if (length == 0u) {
        return 1u;
    }
    // Example: length 8 gives 7 rounded down to 6, plus one, so 7; length 9 stays 9.
    return ((length - 1u) & ~std::uint32_t(1u)) + 1u;
}

// Below 21 dB, beta is 0, so every window value is I0(0)/I0(0) = 1: a plain truncated sinc.
double KaiserBeta(double attenuation) {
    if (attenuation > 50.0) {
        return 0.1102 * (attenuation - 8.7);
    }
    if (attenuation >= 21.0) {
        return 0.5842 * std::pow(attenuation - 21.0, 0.4) + 0.07886 * (attenuation - 21.0);
    }
    return 0.0;
}

} // namespace

CFirFilterTableGenerator::CFirFilterTableGenerator(double width, double level, double cutoff)
    : mLength(1u), mAttenuation(-level), mTransitionWidth(width), mCutoff(cutoff) {
    // Example: level -60 and width 0.05 give (60 - 7.95) / 0.718 = 72.49, plus 1.5 = 73.99,
    // floored to 73. A zero width gives infinity, which ToLength caps at the largest count.
    double const length =
        std::floor((mAttenuation - kAttenuationOffset) / (kAttenuationSlope * width) + 1.5);
    // Or-ing in one rounds an even count up (72 becomes 73), whereas ToOddLength rounds down; the
    // capped maximum is already odd.
    mLength = ToLength(length) | 1u;
}

CFirFilterTableGenerator::CFirFilterTableGenerator(double level, std::uint32_t length, double cutoff)
    : mLength(ToOddLength(length)), mAttenuation(-level), mTransitionWidth(0.0), mCutoff(cutoff) {
    if (mLength > 1u) {
        // The length formula solved for the width. Example: level -60 and 73 taps give 52.05 /
        // (14.36 * 72), about 0.0503.
        mTransitionWidth =
            (mAttenuation - kAttenuationOffset) / (kAttenuationSlope * static_cast<double>(mLength - 1u));
    } else {
        // One tap has no transition band to speak of.
        mTransitionWidth = std::numeric_limits<double>::infinity();
    }
}

CFirFilterTableGenerator::CFirFilterTableGenerator(std::uint32_t length, double width, double cutoff)
    : mLength(ToOddLength(length)), mAttenuation(0.0), mTransitionWidth(width), mCutoff(cutoff) {
    // A requested length of 0 has already become 1, so mLength - 1 cannot wrap; one tap gives 7.95
    // dB.
    mAttenuation = kAttenuationSlope * width * static_cast<double>(mLength - 1u) + kAttenuationOffset;
}

// Polynomial approximation in two ranges split at 3.75. Both branches depend only on |x| (the
// first squares x), so the result is even.
double CFirFilterTableGenerator::ModifiedBesselFunctionI0(double x) {
    double const ax = std::fabs(x);
    if (ax < 3.75) {
        double t = x / 3.75;
        t *= t;
        return 1.0 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
    }
    double const t = 3.75 / ax;
    return (std::exp(ax) / std::sqrt(ax)) *
           (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 +
            t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377))))))));
}

std::vector<double> CFirFilterTableGenerator::Generate() const {
    // Example: 73 taps give half 36 and 37 entries, centre first.
    std::uint32_t const half = (mLength - 1u) / 2u;
    std::vector<double> h(static_cast<std::size_t>(half) + 1u, 0.0);
    double const beta = KaiserBeta(mAttenuation);
    double const omega = 2.0 * kPi * mCutoff;
    // The centre tap is the sinc's limit at zero, sin(omega i) / (i pi) as i goes to 0, which is 2
    // * cutoff.
    h[0] = omega / kPi;
    if (half == 0u) {
        return h;
    }
    double const i0Beta = ModifiedBesselFunctionI0(beta);
    // Squared in 64 bits, because half may exceed 65535 and the product would overflow 32 bits.
    double const half2 = static_cast<double>(static_cast<std::int64_t>(half) * static_cast<std::int64_t>(half));
    for (std::uint32_t i = 1u; i <= half; ++i) {
        double const di = static_cast<double>(i);
        double const r = 1.0 - di * di / half2;
        // The clamp keeps sqrt's argument non-negative at the outermost tap, where r is 0.
        double const window = ModifiedBesselFunctionI0(beta * std::sqrt(r > 0.0 ? r : 0.0)) / i0Beta;
        h[i] = window * std::sin(omega * di) / (di * kPi);
    }
    return h;
}

CFirFilterTable CFirFilterTableGenerator::GenerateTable() const {
    std::vector<double> const h = Generate();
    std::size_t const n = h.size();
    // Example: n = 37 gives 73 entries, with the centre h[0] at index 36 and each side mirrored
    // outward.
    std::vector<double> table(2u * n - 1u);
    for (std::size_t i = 0; i < n; ++i) {
        table[n - 1u - i] = h[i];
        table[n - 1u + i] = h[i];
    }
    // The right reach is n - 1, so the left reach, size - right - 1, is equal to it.
    return CFirFilterTable(table, static_cast<std::int32_t>((2u * n - 1u) / 2u));
}

namespace {

double const nKtChip[19] = {
    1, -2, 5, -11, 25, -65, 176, -460, 9981, 32767, 9981, -460, 176, -65, 25, -11, 5, -2, 1,
};

double const nReverseKtChip[31] = {
    -1, 1, -2, 5, -9, 17, -33, 63, -124, 246, -493, 1008, -2130, 4751, -11659, 32767,
    -11659, 4751, -2130, 1008, -493, 246, -124, 63, -33, 17, -9, 5, -2, 1, -1,
};

} // namespace

// 19 entries with a right reach of 9, so the left reach is also 9 and the centre value sits at
// index 9. The 31-entry table below has a reach of 15 on each side.
CFirFilterTable const CStaticFirFilterTableGenerator::sKtChip(
    std::vector<double>(nKtChip, nKtChip + 19), 9);
CFirFilterTable const CStaticFirFilterTableGenerator::sReverseKtChip(
    std::vector<double>(nReverseKtChip, nReverseKtChip + 31), 15);

CFirFilterTable const& CStaticFirFilterTableGenerator::GetFilterTable(std::int32_t id) {
    switch (id) {
    case 0:
        return sKtChip;
    case 1:
        return sReverseKtChip;
    default: {
        // Function-static: made once, on the first such request, thread-safely.
        static CFirFilterTable const sEmpty;
        return sEmpty;
    }
    }
}

} // namespace SL
