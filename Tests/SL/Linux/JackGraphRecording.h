#pragma once

// Reads what the graph recorder (JackGraphRecorder.cpp) wrote: one cycle
// that sounded a line, and now and then the latest cycle it had seen, with
// no sounding frame. Shared by the rig tests and the audition benchmark.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace QxTest {

struct CRecordedCycle {
    std::chrono::steady_clock::time_point mTime; // when the server began the cycle
    unsigned mSounding = 0;                      // its sounding frames
    bool mRepeat = false;                        // equal to the cycle before it
    unsigned mFirstSounding = 0;                 // the index of its first sounding frame
};

// Calls visit with every recorded cycle in the file that came within
// [from, to) (a line still being written is left out).
template <typename TVisit>
void ForRecordedCycles(std::string const& file, std::chrono::steady_clock::time_point from,
                       std::chrono::steady_clock::time_point to, TVisit visit)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        long long nanoseconds = 0;
        unsigned sounding = 0;
        unsigned repeat = 0;
        unsigned first = 0;
        if (std::sscanf(line.c_str(), "%lld %u %u %u", &nanoseconds, &sounding, &repeat, &first) != 4)
            continue;
        CRecordedCycle cycle;
        cycle.mTime = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nanoseconds));
        cycle.mSounding = sounding;
        cycle.mRepeat = repeat != 0;
        cycle.mFirstSounding = first;
        if (cycle.mTime >= from && cycle.mTime < to)
            visit(cycle);
    }
}

// The time stamp of the latest cycle the file accounts for: every sounding
// cycle up to it is in the file.
inline std::chrono::steady_clock::time_point RecordedUntil(std::string const& file)
{
    std::chrono::steady_clock::time_point until;
    ForRecordedCycles(file, std::chrono::steady_clock::time_point::min(), std::chrono::steady_clock::time_point::max(),
                      [&](CRecordedCycle const& cycle) { until = std::max(until, cycle.mTime); });
    return until;
}

} // namespace QxTest
