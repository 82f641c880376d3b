#include "QX/Com/SampleIteratorLofiDecorator.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <vector>

using QX::CSampleIteratorLofiDecorator;

namespace {

// A 16-bit stream over a vector that answers Get() past its end with a
// marker, counting those calls, and that can fail after some samples.
template <int N>
class CSource : public SL::ITypedInputSampleIterator<N> {
public:
    typedef typename SL::CSampleIteratorValue<N>::Type T;

    CSource(std::vector<T> const& values, int channels, std::size_t failAfter = SIZE_MAX)
        : mValues(values), mFailAfter(failAfter),
          mAttribute(SL::CBitDepth(N), 44100.0, channels, static_cast<std::int32_t>(values.size() / channels),
                     GT::CEndianness::sPlatform)
    {
    }
    bool HasNext() override { return mIndex < mValues.size() && mIndex < mFailAfter; }
    void Next() override { ++mIndex; }
    SL::CSampleAttribute const& GetAttribute() const override { return mAttribute; }
    bool IsValid() const override { return mIndex < mFailAfter; }
    std::int64_t ToCurrentFrame(std::int64_t count) const override { return count * 10; }
    T Get() override
    {
        if (mIndex >= mValues.size()) {
            ++mGetsPastEnd;
            return T(-1);
        }
        return mValues[mIndex];
    }
    void SetLocation(std::int32_t frame) override
    {
        mIndex = static_cast<std::size_t>(frame) * static_cast<std::size_t>(mAttribute.mChannelCount);
    }
    std::int32_t GetLocation() const override
    {
        return static_cast<std::int32_t>(mIndex / static_cast<std::size_t>(mAttribute.mChannelCount));
    }
    std::int32_t TellLocation(std::int32_t delta) const override { return GetLocation() + delta; }

    std::size_t mIndex = 0;
    int mGetsPastEnd = 0;

private:
    std::vector<T> mValues;
    std::size_t mFailAfter;
    SL::CSampleAttribute mAttribute;
};

typedef CSource<SL::CBitDepth::eInteger16> CShortSource;

std::vector<short> Drain(CSampleIteratorLofiDecorator& lofi)
{
    std::vector<short> out;
    while (lofi.HasNext()) {
        out.push_back(lofi.Get());
        lofi.Next();
    }
    return out;
}

TEST(SampleIteratorLofiDecorator, HoldsTheFirstFrameOfEveryFour)
{
    struct {
        int channels;
        std::vector<short> in;
        std::vector<short> out;
    } const cases[] = {
        // mono s0 .. s7 (and a ninth sample that starts a new group)
        {1, {10, 11, 12, 13, 14, 15, 16, 17, 18}, {10, 10, 10, 10, 14, 14, 14, 14, 18}},
        // stereo L0 R0 .. L4 R4
        {2, {1, -1, 2, -2, 3, -3, 4, -4, 5, -5}, {1, -1, 1, -1, 1, -1, 1, -1, 5, -5}},
        // three channels, one group and one frame
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 13, 14, 15}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.channels);
        auto const source = boost::make_shared<CShortSource>(c.in, c.channels);
        CSampleIteratorLofiDecorator lofi(source);
        EXPECT_EQ(c.channels, lofi.GetAttribute().mChannelCount);
        EXPECT_EQ(source->GetAttribute().mFrameCount, lofi.GetAttribute().mFrameCount);
        EXPECT_EQ(c.out, Drain(lofi));
        EXPECT_TRUE(lofi.IsValid());
    }
}

// After the last sample the decorator asks the source once more; that value
// is never handed out.
TEST(SampleIteratorLofiDecorator, TheReadPastTheEndIsNeverDelivered)
{
    auto const source = boost::make_shared<CShortSource>(std::vector<short>{7, 8, 9, 10}, 1);
    CSampleIteratorLofiDecorator lofi(source);
    EXPECT_EQ((std::vector<short>{7, 7, 7, 7}), Drain(lofi));
    // Frame 4 would start a group: the source is read past its end once.
    EXPECT_EQ(1, source->mGetsPastEnd);
    auto const longer = boost::make_shared<CShortSource>(std::vector<short>{7, 8, 9, 10, 11}, 1);
    CSampleIteratorLofiDecorator lofi2(longer);
    EXPECT_EQ((std::vector<short>{7, 7, 7, 7, 11}), Drain(lofi2));
}

TEST(SampleIteratorLofiDecorator, ForwardsLocationValidityAndFrameMapping)
{
    auto const source = boost::make_shared<CShortSource>(std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8}, 1, 6);
    CSampleIteratorLofiDecorator lofi(source);
    EXPECT_EQ(30, lofi.ToCurrentFrame(3));
    lofi.Next();   // counter 1: held 1
    lofi.SetLocation(5);
    EXPECT_EQ(5, source->GetLocation());
    EXPECT_EQ(5, lofi.GetLocation());
    EXPECT_EQ(7, lofi.TellLocation(2));
    // The hold goes on by the old counter: frame 5 is still inside the group.
    EXPECT_EQ(1, lofi.Get());
    lofi.Next();   // counter 2
    lofi.Next();   // counter 3
    EXPECT_EQ(1, lofi.Get());
    // The source fails after 6 samples: the decorator says so unchanged.
    EXPECT_FALSE(lofi.HasNext());
    EXPECT_FALSE(lofi.IsValid());
}

TEST(SampleIteratorLofiDecorator, ASourceOfAnotherFormatReadsAsEnded)
{
    auto const source = boost::make_shared<CSource<SL::CBitDepth::eFloat32>>(std::vector<float>{0.5f, 0.25f}, 1);
    CSampleIteratorLofiDecorator lofi(source);
    EXPECT_FALSE(lofi.HasNext());
    EXPECT_FALSE(lofi.IsValid());
    EXPECT_EQ(0, lofi.Get());
}

} // namespace
