// Replays the generated seeds of the VorcBlock fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/VorcBlockFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(VorcBlockFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("VorcBlock.py", LLVMFuzzerTestOneInput);
}
