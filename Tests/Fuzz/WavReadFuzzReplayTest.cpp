// Replays the generated seeds of the WavRead fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/WavReadFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(WavReadFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("WavRead.py", LLVMFuzzerTestOneInput);
}
