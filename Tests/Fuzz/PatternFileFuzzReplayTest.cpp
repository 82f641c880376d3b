// Replays the generated seeds of the PatternFile fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/PatternFileFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(PatternFileFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("PatternFile.py", LLVMFuzzerTestOneInput);
}
