// Replays the generated seeds of the SampleHeaderPeek fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/SampleHeaderPeekFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(SampleHeaderPeekFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("SampleHeaderPeek.py", LLVMFuzzerTestOneInput);
}
