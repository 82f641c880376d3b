#pragma once

#include <cstddef>
#include <cstdint>

namespace SL {
namespace ConvertDetail {

// The rotator table of the transforms the converter runs (its windows of
// 57344 + 2 x 4096 frames), kept in the program so that no conversion builds
// it and its half megabyte is read straight from the program's image.
// Shorter transforms use every (65536 / n)-th factor.
std::int32_t const kStoredRotatorLength = 65536;

// The kStoredRotatorLength / 2 factors e^(-2 pi i k / N) as (re, im) pairs,
// bit for bit what CFftProcessorPrimitive::MakeRotatorTable builds for that
// length (a test holds them to it; Benchmarks/MakeRotatorTable writes the file
// anew).
double const* StoredRotatorTable();

} // namespace ConvertDetail
} // namespace SL
