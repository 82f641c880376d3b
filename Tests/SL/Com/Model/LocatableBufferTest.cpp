/*
 * Tests CLocatableBuffer<T>, a contiguous array labelled with a frame range [begin, end), where
 * At(frame) maps a frame to a pointer into the array. SetLocation relabels the frames and resizes
 * the array at its end, keeping the leading elements. The tests also show that the const accessors
 * go through the virtual non-const ones. Swap and PolymorphicSwap through the ILocatableBuffer
 * interface exchange arrays and locations, and the Create factories always make plain buffers.
 */
#include "SL/Com/Model/LocatableBuffer.h"

#include <complex>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

namespace {

using SL::CLocatableBuffer;
typedef GT::CRange<std::int32_t> CFrames;

template <typename T>
std::vector<T> Elements(CLocatableBuffer<T> const& buffer)
{
    // Copies the elements in frame order so that whole buffers can be compared.
    return std::vector<T>(buffer.begin(), buffer.end());
}

TEST(LocatableBuffer, Construction)
{
    CLocatableBuffer<double> const empty;
    EXPECT_EQ(empty.GetLocation(), CFrames(0, 0));
    EXPECT_EQ(empty.GetSize(), 0u);
    // An empty buffer gives null for Begin, End and At.
    EXPECT_EQ(empty.Begin(), nullptr);
    EXPECT_EQ(empty.End(), nullptr);
    EXPECT_EQ(empty.At(0), nullptr);

    CLocatableBuffer<short> const at7(CFrames(7, 7));
    EXPECT_EQ(at7.GetLocation(), CFrames(7, 7));
    EXPECT_EQ(at7.GetSize(), 0u);

    CLocatableBuffer<short> const negative(CFrames(-3, 2));
    EXPECT_EQ(negative.GetLocation(), CFrames(-3, 2));
    // A range may start below zero; the five frames from -3 to 1 are zero-filled.
    EXPECT_EQ(Elements(negative), std::vector<short>(5, 0));
    EXPECT_EQ(*negative.At(-3), 0);

    double const source[] = {1.5, 2.5, 3.5, 4.5};
    // Only end - begin = 3 elements are read from the source, so 4.5 is never copied.
    CLocatableBuffer<double> const copied(source, CFrames(10, 13));
    EXPECT_EQ(Elements(copied), std::vector<double>({1.5, 2.5, 3.5}));
    EXPECT_EQ(*copied.At(12), 3.5);

    // A reversed range holds nothing.
    CLocatableBuffer<float> const reversed(CFrames(5, 2));
    EXPECT_EQ(reversed.GetSize(), 0u);
    // The range collapses onto its begin, (5, 5), holding nothing.
    EXPECT_EQ(reversed.GetLocation(), CFrames(5, 5));
}

TEST(LocatableBuffer, SetLocationRelabelsFramesAndResizesAtTheEnd)
{
    std::int32_t const samples[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CLocatableBuffer<std::int32_t> moved(samples, CFrames(100, 110));
    // Relabeling keeps the contents, so frame 105 now addresses element 0.
    moved.SetLocation(CFrames(105, 115));
    EXPECT_EQ(moved.GetLocation(), CFrames(105, 115));
    EXPECT_EQ(Elements(moved), std::vector<std::int32_t>(samples, samples + 10));
    EXPECT_EQ(*moved.At(105), 0);
    moved.SetLocation(CFrames(100, 105));
    EXPECT_EQ(Elements(moved), std::vector<std::int32_t>({0, 1, 2, 3, 4}));

    unsigned char const bytes[] = {200, 201, 202, 203};
    CLocatableBuffer<unsigned char> grown(bytes, CFrames(0, 4));
    // Growing appends zero-filled elements after the existing ones.
    grown.SetLocation(CFrames(0, 6));
    EXPECT_EQ(Elements(grown), std::vector<unsigned char>({200, 201, 202, 203, 0, 0}));

    CLocatableBuffer<std::int32_t> shrunk(samples, CFrames(0, 10));
    shrunk.SetLocation(CFrames(0, 3));
    EXPECT_EQ(Elements(shrunk), std::vector<std::int32_t>({0, 1, 2}));
    // An empty range at 3 empties the array and keeps that location.
    shrunk.SetLocation(CFrames(3, 3));
    EXPECT_EQ(shrunk.GetSize(), 0u);
    EXPECT_EQ(shrunk.GetLocation(), CFrames(3, 3));

    // A reversed range is refused.
    CLocatableBuffer<std::int32_t> kept(samples, CFrames(0, 2));
    kept.SetLocation(CFrames(4, 1));
    EXPECT_EQ(kept.GetLocation(), CFrames(0, 2));
    EXPECT_EQ(Elements(kept), std::vector<std::int32_t>({0, 1}));
}

TEST(LocatableBuffer, FrameAddressing)
{
    CLocatableBuffer<double> buffer(CFrames(20, 25));
    EXPECT_EQ(buffer.At(20), buffer.Begin());
    // At(end) equals End, one past the last element, so At accepts the closed range [begin, end].
    EXPECT_EQ(buffer.At(25), buffer.End());
    EXPECT_EQ(buffer.End() - buffer.Begin(), 5);
    *buffer.At(22) = 7.0;
    CLocatableBuffer<double> const& constant = buffer;
    EXPECT_EQ(*constant.At(22), 7.0);
    EXPECT_EQ(constant.Begin(), buffer.Begin());
    // Frames outside [begin, end] give no pointer.
    EXPECT_EQ(buffer.At(19), nullptr);
    EXPECT_EQ(buffer.At(26), nullptr);
}

// Overrides the non-const operations; the const ones follow.
class CShiftedBuffer : public CLocatableBuffer<double> {
public:
    explicit CShiftedBuffer(CFrames const& frames) : CLocatableBuffer<double>(frames) {}
    using CLocatableBuffer<double>::Begin;
    // Shifts the non-const Begin by one element to show which overload the const calls reach.
    double* Begin() override { return CLocatableBuffer<double>::Begin() + 1; }
};

TEST(LocatableBuffer, ConstOperationsCallTheVirtualOnes)
{
    CShiftedBuffer buffer(CFrames(0, 3));
    CShiftedBuffer const& constant = buffer;
    // The const Begin also returns data() + 1, so it calls the overridden non-const Begin.
    EXPECT_EQ(constant.Begin(), buffer.data() + 1);
}

TEST(LocatableBuffer, SwapAndPolymorphicSwap)
{
    double const ab[] = {1, 2};
    double const cde[] = {7, 8, 9};
    CLocatableBuffer<double> first(ab, CFrames(0, 2));
    CLocatableBuffer<double> second(cde, CFrames(50, 53));
    double const* const secondData = second.Begin();
    first.Swap(second);
    EXPECT_EQ(first.GetLocation(), CFrames(50, 53));
    EXPECT_EQ(Elements(first), std::vector<double>({7, 8, 9}));
    EXPECT_EQ(first.Begin(), secondData); // exchanged, not copied
    EXPECT_EQ(second.GetLocation(), CFrames(0, 2));
    EXPECT_EQ(Elements(second), std::vector<double>({1, 2}));

    SL::ILocatableBuffer<double>& facet = second;
    // Through the interface, the swap exchanges the arrays and locations back.
    facet.PolymorphicSwap(first);
    EXPECT_EQ(Elements(second), std::vector<double>({7, 8, 9}));

    // Only the array part of a derived object is exchanged.
    CShiftedBuffer derived(CFrames(5, 6));
    // The derived object's location is exchanged like any other buffer's.
    facet.PolymorphicSwap(derived);
    EXPECT_EQ(derived.GetLocation(), CFrames(50, 53));
    EXPECT_EQ(second.GetLocation(), CFrames(5, 6));

    class COther : public SL::ILocatableBuffer<double> {
    public:
        void SetLocation(CFrames const&) override {}
        CFrames GetLocation() const override { return CFrames(); }
        void PolymorphicSwap(SL::ILocatableBuffer<double>&) override {}
        double* Begin() override { return nullptr; }
        double const* Begin() const override { return nullptr; }
        double* End() override { return nullptr; }
        double const* End() const override { return nullptr; }
        double* At(std::int32_t) override { return nullptr; }
        double const* At(std::int32_t) const override { return nullptr; }
        std::size_t GetSize() const override { return 0; }
        boost::shared_ptr<SL::ILocatableBuffer<double>> Create(CFrames const&) const override { return {}; }
        boost::shared_ptr<SL::ILocatableBuffer<double>> Create(double const*, CFrames const&) const override
        {
            return {};
        }
    } other;
    // A target that is not a CLocatableBuffer<double> throws std::bad_cast and leaves second
    // unchanged.
    EXPECT_THROW(facet.PolymorphicSwap(other), std::bad_cast);
    EXPECT_EQ(second.GetLocation(), CFrames(5, 6));
}

TEST(LocatableBuffer, CreateMakesPlainIndependentArrays)
{
    CShiftedBuffer derived(CFrames(0, 2));
    // Even from a derived buffer, Create returns a plain CLocatableBuffer<double>, zero-filled
    // over the new range.
    boost::shared_ptr<SL::ILocatableBuffer<double>> const made = derived.Create(CFrames(3, 6));
    SL::ILocatableBuffer<double> const& madeObject = *made;
    EXPECT_EQ(typeid(madeObject), typeid(CLocatableBuffer<double>));
    EXPECT_EQ(made->GetLocation(), CFrames(3, 6));
    EXPECT_EQ(made->GetSize(), 3u);
    EXPECT_EQ(*made->At(5), 0.0);

    std::complex<float> const values[] = {{1, 2}, {3, 4}};
    CLocatableBuffer<std::complex<float>> const complex;
    // Create from a pointer copies end - begin = 2 values into frames -1 and 0.
    boost::shared_ptr<SL::ILocatableBuffer<std::complex<float>>> const copy = complex.Create(values, CFrames(-1, 1));
    EXPECT_EQ(*copy->At(0), std::complex<float>(3, 4));
}

} // namespace
