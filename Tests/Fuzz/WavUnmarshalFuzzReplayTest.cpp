// Replays the generated seeds of the WavUnmarshal fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/WavUnmarshalFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(WavUnmarshalFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("WavRead.py", LLVMFuzzerTestOneInput);
}
