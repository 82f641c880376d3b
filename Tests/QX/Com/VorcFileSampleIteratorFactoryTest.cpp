/*
 * Tests the factory that turns one or two sample files into a 16-bit, 44100 Hz sample stream with
 * one channel per file, and back. When it reads, it takes the frame count from the first file's
 * byte size and the lofi flag, and gives no iterator when a file is missing or more frames are
 * asked for than that size allows. When it writes, it interleaves channels in the order of the
 * paths and pads each file to whole 16-byte blocks. A round trip must decode each channel as a
 * lone decode of its file would.
 */
#include "QX/Com/VorcFileSampleIteratorFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "QX/Com/Qx310CardSupport.h"
#include "SL/Com/File/AudioFixtureSupport.h"

using QX::CVorcFileSampleIteratorFactory;
using QxTest::CSamples;

namespace {

// All streams built here are 16-bit integer, so ReadAll casts to this one typed interface.
typedef SL::ITypedInputSampleIterator<SL::CBitDepth::eInteger16> CTypedInput;

CSamples ReadAll(boost::shared_ptr<SL::IInputSampleIterator> const& input)
{
    // A reference dynamic_cast throws std::bad_cast if the iterator is of another bit depth, which
    // ends the test with an error instead of a quiet empty read.
    CTypedInput& typed = dynamic_cast<CTypedInput&>(*input);
    CSamples samples;
    while (typed.HasNext()) {
        samples.push_back(typed.Get());
        typed.Next();
    }
    return samples;
}

// A file of 2000 bytes: 125 blocks at 8 bits per sample, 250 at 4.
TEST(VorcFileSampleIteratorFactory, FrameCountFollowsTheFirstFileAndTheWidth)
{
    QxTest::CTempFolder folder;
    std::string const path = folder.File("SMP0000L.QXD");
    QxTest::WriteBytes(path, std::string(2000, '\0'));
    CVorcFileSampleIteratorFactory factory;

    struct {
        bool lofi;
        std::int32_t frames;
        // Worked from the 2000 bytes: without lofi the limit is 2000 frames and with it 4000. -1
        // asks for that whole count, 2001 and 4002 exceed it, and 0 gives an empty stream.
        std::int32_t expected;   // -1: no iterator
    } const cases[] = {
        {false, -1, 2000}, {true, -1, 4000}, {false, 2000, 2000}, {false, 2001, -1},
        {true, 4000, 4000}, {true, 4002, -1}, {false, 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "lofi " << c.lofi << " frames " << c.frames);
        auto const input = factory.CreateInput({path}, c.lofi, c.frames);
        if (c.expected < 0) {
            EXPECT_FALSE(input);
            continue;
        }
        ASSERT_TRUE(input);
        SL::CSampleAttribute const& attribute = input->GetAttribute();
        EXPECT_EQ(c.expected, attribute.mFrameCount);
        EXPECT_EQ(1, attribute.mChannelCount);
        EXPECT_EQ(44100.0, attribute.mSampleRate);
        EXPECT_EQ(SL::CBitDepth::eInteger16, attribute.mBitDepth.GetValue());
        // The count the attribute claims must match what the iterator actually yields.
        EXPECT_EQ(static_cast<std::size_t>(c.expected), ReadAll(input).size());
    }
    // A missing file refuses the whole input, whether it is the only path or the second.
    EXPECT_FALSE(factory.CreateInput({folder.File("missing")}, false, -1));
    EXPECT_FALSE(factory.CreateInput({path, folder.File("missing")}, false, -1));
}

// Two files make one interleaved stream, left first; each channel decodes as
// the file on its own does, and close to the samples coded.
TEST(VorcFileSampleIteratorFactory, StereoOutputThenInputRoundTrip)
{
    QxTest::CTempFolder folder;
    std::string const left = folder.File("L.QXD");
    std::string const right = folder.File("R.QXD");
    // 1007 frames leave a last block of 15 samples, so the zero padding is exercised.
    int const frames = 1000 + 7;   // not a multiple of 16
    CSamples const l = QxTest::TestTone(frames, 0.01, 12000, 1);
    CSamples const r = QxTest::TestTone(frames, 0.003, 8000, 2);

    auto const output = CVorcFileSampleIteratorFactory().CreateOutput({left, right});
    ASSERT_TRUE(output);
    EXPECT_EQ(2, output->GetAttribute().mChannelCount);
    for (int i = 0; i < frames; ++i) {
        for (short value : {l[static_cast<std::size_t>(i)], r[static_cast<std::size_t>(i)]}) {
            ASSERT_TRUE(output->HasNext());
            output->Set(value);
            output->Next();
        }
    }
    ASSERT_TRUE(output->Finalize());
    // Each file ends with exactly one zero-padded block of 16 bytes.
    std::size_t const blocks = (frames + 15) / 16;
    EXPECT_EQ(blocks * 16, QxTest::ReadBytes(left).size());
    EXPECT_EQ(blocks * 16, QxTest::ReadBytes(right).size());

    auto const input = CVorcFileSampleIteratorFactory().CreateInput({left, right}, false, frames);
    ASSERT_TRUE(input);
    CSamples const decoded = ReadAll(input);
    // The stream interleaves two channels, so 2014 samples are expected: even indices left, odd
    // right.
    ASSERT_EQ(static_cast<std::size_t>(2 * frames), decoded.size());
    EXPECT_TRUE(input->IsValid());
    CSamples const soloLeft = QxTest::DecodeVorcFile(left, 8, frames);
    CSamples const soloRight = QxTest::DecodeVorcFile(right, 8, frames);
    double error = 0;
    double signal = 0;
    for (int i = 0; i < frames; ++i) {
        std::size_t const f = static_cast<std::size_t>(i);
        ASSERT_EQ(soloLeft[f], decoded[2 * f]) << "frame " << i;
        ASSERT_EQ(soloRight[f], decoded[2 * f + 1]) << "frame " << i;
        error += std::pow(decoded[2 * f] - l[f], 2) + std::pow(decoded[2 * f + 1] - r[f], 2);
        signal += std::pow(l[f], 2) + std::pow(r[f], 2);
    }
    // A signal-to-error ratio above 20 dB means the error energy is under a hundredth of the
    // tones' energy. Swapped or misaligned channels would fall far below it.
    EXPECT_GT(10 * std::log10(signal / error), 20.0) << "the decoded channels are not the coded ones";
}

// Only the first file's size is checked: a shorter right file ends the
// stream where it runs out, and the stream says it failed.
TEST(VorcFileSampleIteratorFactory, ShorterSecondFileEndsTheStreamEarly)
{
    QxTest::CTempFolder folder;
    std::string const left = folder.File("L.QXD");
    std::string const right = folder.File("R.QXD");
    ASSERT_TRUE(QxTest::WriteVorcFile(left, QxTest::TestTone(64, 0.01, 1000, 3), 8));
    ASSERT_TRUE(QxTest::WriteVorcFile(right, QxTest::TestTone(32, 0.01, 1000, 4), 8));

    // Frame count -1 asks for the whole first file, 64 frames, though the right file holds only
    // 32.
    auto const input = CVorcFileSampleIteratorFactory().CreateInput({left, right}, false, -1);
    ASSERT_TRUE(input);
    EXPECT_EQ(64, input->GetAttribute().mFrameCount);
    CSamples const decoded = ReadAll(input);
    // Reading stops once the right file runs dry, so fewer than 128 samples arrive but at least
    // the 64 that fit before it.
    EXPECT_LT(decoded.size(), 128u);
    EXPECT_GE(decoded.size(), 64u);
    EXPECT_FALSE(input->IsValid());
}

TEST(VorcFileSampleIteratorFactory, OutputFailsWhenAFileCannotBeCreated)
{
    QxTest::CTempFolder folder;
    std::string const first = folder.File("L.QXD");
    // The second path's parent folders don't exist, so creating that file fails after the first
    // was opened.
    EXPECT_FALSE(CVorcFileSampleIteratorFactory().CreateOutput({first, folder.File("no/such/folder/R.QXD")}));
    // The file opened before the failure stays, empty.
    EXPECT_EQ("", QxTest::ReadBytes(first));
    EXPECT_TRUE(std::ifstream(first).good());
}

} // namespace
