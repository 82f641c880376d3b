#pragma once

#include <cstdint>
#include <vector>

namespace SL {
namespace ConvertDetail {

// The interpolator's kernel tables: the fractions in (0, 1) are cut into
// kInterpolatorPieceCount equal pieces, and within each piece every tap's
// kernel is a polynomial of degree kInterpolatorDegree in the position
// u in [-1, 1) across the piece. Per piece, per power of u from the highest
// down, the T taps' coefficients lie side by side:
//   table[(piece * (degree + 1) + (degree - power)) * T + tap].
// Over a piece of length h a polynomial of degree n misses a function by
// about |f^(n+1)| (h/2)^(n+1) / ((n+1)! 2^n); the kernel's derivatives stay
// below pi^(n+1), so with 128 pieces and degree 5 the miss is near 1e-17,
// below the rounding of the values themselves.
std::int32_t const kInterpolatorPieceCount = 128;
std::int32_t const kInterpolatorDegree = 5;

// The table for T taps fitted in extended precision: the polynomial through
// the kernel's values at the Chebyshev points of each piece. Empty for no
// taps. Costs tens of milliseconds for 64 taps.
std::vector<double> FitInterpolatorTable(std::int32_t tapCount);

// The same table kept in the program for the tap count conversions use (64),
// so that no conversion pays for the fitting; null for other tap counts. The
// values are FitInterpolatorTable's, bit for bit (a test holds them to it;
// Benchmarks/MakeInterpolatorTable writes the file anew).
double const* StoredInterpolatorTable(std::int32_t tapCount);

} // namespace ConvertDetail
} // namespace SL
