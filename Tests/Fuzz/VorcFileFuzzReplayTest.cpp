// Replays the generated seeds of the VorcFile fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/VorcFileFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(VorcFileFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("VorcFile.py", LLVMFuzzerTestOneInput);
}
