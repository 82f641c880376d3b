#pragma once

#include <cstddef>
#include <cstdint>

namespace SL {
namespace ConvertDetail {

// The rotator table of the transforms the converter runs (its windows of
// 57344 + 2 x 4096 frames), kept in the program so that no conversion builds
// it and its half megabyte is read straight from the program's image.
// Shorter transforms use every (65536 / n)-th factor; those of up to 16384
// values find theirs in a copy of every fourth factor, a quarter of the
// memory to go through.
std::int32_t const kStoredRotatorLength = 65536;
std::int32_t const kShortRotatorLength = 16384;

// For kStoredRotatorLength: its N / 2 factors e^(-2 pi i k / N) as (re, im)
// pairs, bit for bit what CFftProcessorPrimitive::MakeRotatorTable builds for
// that length (a test holds them to it; Benchmarks/MakeRotatorTable writes the
// file anew). For kShortRotatorLength: factor k is factor 4 k of that table,
// the same bits. Null for other lengths.
double const* StoredRotatorTable(std::int32_t length);

// The factors of the spans that the unordered transforms run inside the
// cache (2, 4, ..., up to kStoredSpanLength), span m's m / 2 factors
// e^(-2 pi i j / m) from index 4 (m / 2 - 1) on, two by two as
// (wr, wr, wr', wr', -wi, wi, -wi', wi'): FillSpanFactors' layout, from a
// table of tableLength / 2 factors (as above) at the stride of each span.
// out has room for 4 kStoredSpanLength values, which start cleared.
std::int32_t const kStoredSpanLength = 1024;
void FillSpanFactors(double* out, double const* table, std::size_t tableLength, std::size_t longest);
// The same filled from the stored table, kept in the program (the stored
// tables hold the same factors, so every one gives these).
double const* StoredSpanFactors();

} // namespace ConvertDetail
} // namespace SL
