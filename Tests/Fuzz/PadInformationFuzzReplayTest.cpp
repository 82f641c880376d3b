// Replays the generated seeds of the PadInformation fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/PadInformationFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(PadInformationFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("PadInformation.py", LLVMFuzzerTestOneInput);
}
