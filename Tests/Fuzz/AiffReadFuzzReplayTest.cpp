// Replays the generated seeds of the AiffRead fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/AiffReadFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(AiffReadFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("AiffRead.py", LLVMFuzzerTestOneInput);
}
