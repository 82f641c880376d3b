// Replays the generated seeds of the MakerChunk fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/MakerChunkFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(MakerChunkFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("MakerChunk.py", LLVMFuzzerTestOneInput);
}
