#pragma once

#include <cstdint>
#include <vector>

namespace AudioHardware {

// What the I/O thread of a device measured during its last run, for the
// playback benchmark; read after the run stopped.
struct CAlsaRunStatistics {
    std::uint64_t mCycles = 0;
    std::uint64_t mUnderruns = 0;          // underruns (overruns when recording) recovered
    std::uint32_t mPeriodFrames = 0;       // negotiated
    std::uint32_t mBufferFrames = 0;       // negotiated
    std::uint32_t mCycleFrames = 0;        // frames per I/O procedure call
    std::uint32_t mQueuedAhead = 0;        // frames an output's PCM held ahead of the run's first frame
    double mSampleRate = 0.0;              // negotiated
    std::vector<std::uint32_t> mProcNanoseconds; // time of each I/O procedure call (the first 2^20), when asked for
};

} // namespace AudioHardware
