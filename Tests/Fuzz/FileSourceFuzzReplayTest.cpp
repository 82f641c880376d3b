// Replays the generated seeds of the FileSource fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/FileSourceFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(FileSourceFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    QxTest::ReplaySeeds("FileSource.py", LLVMFuzzerTestOneInput);
}
