// Replays the generated seeds of the AiffUnmarshal fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/AiffUnmarshalFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(AiffUnmarshalFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("AiffRead.py", LLVMFuzzerTestOneInput);
}
