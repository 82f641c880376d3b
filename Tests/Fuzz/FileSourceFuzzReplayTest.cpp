// Replays the generated seeds of the FileSource fuzz harness, and deterministic
// mutations of them, through the harness's own entry point.
#include "../../Fuzz/FileSourceFuzz.cpp"

#include <gtest/gtest.h>

#include "SL/Com/File/AudioFixtureSupport.h"

TEST(FileSourceFuzzReplay, SeedsAndTheirMutationsRunClean)
{
    std::vector<QxTest::CBytes> const seeds =
        QxTest::GenerateSeeds(std::string(QX_SOURCE_DIR) + "/Fuzz/seeds/FileSource.py");
    ASSERT_FALSE(seeds.empty());
    std::size_t runs = 0;
    for (QxTest::CBytes const& seed : seeds) {
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(seed.data(), seed.size()));
        ++runs;
        for (QxTest::CBytes const& mutation : QxTest::MutationsOf(seed)) {
            EXPECT_EQ(0, LLVMFuzzerTestOneInput(mutation.data(), mutation.size()));
            ++runs;
        }
    }
    EXPECT_GT(runs, seeds.size());
}
