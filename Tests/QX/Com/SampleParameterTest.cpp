/*
 * Pins the tempo computed from a sample length, and the defaults and validity rules of the sample
 * parameter.
 */
#include <gtest/gtest.h>

#include "QX/Com/SampleParameter.h"

namespace {

using QX::CSampleParameter;

TEST(SampleParameterTest, ComputeBpmOfKnownLengths)
{
    struct Row {
        std::int32_t frames;
        std::int32_t bpm;
    } const rows[] = {
        {0, 1020},        {3043, 1086},  {4410, 1500},  {22050, 1200},  {44100, 1200},    {66150, 800},
        {88200, 1200},    {110250, 960}, {132300, 800}, {441000, 960},  {1323000, 1120},
    };
    // Zero frames gives 1020, the same value as the default tempos; 22050, 44100 and 88200 frames
    // all give 1200.
    for (Row const& row : rows) {
        EXPECT_EQ(row.bpm, CSampleParameter::ComputeBpm(row.frames)) << row.frames << " frames";
    }
}

TEST(SampleParameterTest, ComputeBpmStaysInRangeForAnyLength)
{
    // Lengths from one frame to past the 32-bit product bounds never divide by
    // zero and give a tempo.
    for (std::int32_t frames : {1, 2, 100, 1023, 88199, 88201, 10000000, 2147483647}) {
        // Only a positive result is required here; the exact tempo is not checked.
        std::int32_t const bpm = CSampleParameter::ComputeBpm(frames);
        EXPECT_GT(bpm, 0) << frames;
    }
}

TEST(SampleParameterTest, DefaultAndValidity)
{
    CSampleParameter const empty;
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(127, empty.mLevel);
    EXPECT_EQ(1020, empty.mTempo1);
    EXPECT_EQ(1020, empty.mTempo2);
    EXPECT_EQ(0u, empty.mFileType);

    struct Row {
        char const* what;
        void (*change)(CSampleParameter&);
        bool valid;
    } const rows[] = {
        {"tempo2 399", [](CSampleParameter& p) { p.mTempo2 = 399; }, false},
        {"tempo2 2001", [](CSampleParameter& p) { p.mTempo2 = 2001; }, false},
        {"level 128", [](CSampleParameter& p) { p.mLevel = 128; }, false},
        {"level -1", [](CSampleParameter& p) { p.mLevel = -1; }, false},
        {"tempo1 0", [](CSampleParameter& p) { p.mTempo1 = 0; }, true},
        {"file type 3", [](CSampleParameter& p) { p.mFileType = 3; }, false},
        {"selector 3", [](CSampleParameter& p) { p.mSelector = 3; }, false},
        {"negative start", [](CSampleParameter& p) { p.mStart = -1; }, false},
        {"start after end", [](CSampleParameter& p) { p.mStart = 10; }, true},
    };
    // Each row changes one field of a default parameter: 399 and 2001 fall outside the second
    // tempo's range and 128 and -1 outside the level's, while a zero first tempo and a start past
    // the default end are still accepted.
    for (Row const& row : rows) {
        CSampleParameter p;
        row.change(p);
        EXPECT_EQ(row.valid, p.IsValid()) << row.what;
    }
}

} // namespace
