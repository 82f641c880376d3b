/*
 * Tests CEnvelope, an x-keyed sorted set of points that also carries a name, caption, text, active
 * flag, curve type and wave format. They also test CEnvelopeSelector, which reads and sets the
 * points' selection flags in the envelope it is built on. Xs and WithPoints let each check build
 * an envelope and compare its x values directly. The tests cover ordering and duplicate keys,
 * points whose x is NaN, a location derived from the points, equality, copies, copying parts by
 * CEntityId, and selection by index, x range and box, including extraction into a new envelope.
 */
#include "SL/Com/Model/Envelope.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using SL::CEnvelope;
using SL::CEnvelopePoint;
using SL::CEnvelopeSelector;

std::vector<double> Xs(CEnvelope const& envelope)
{
    std::vector<double> xs;
    // The cast picks the point container base, so the range-for walks the points in x order.
    for (CEnvelopePoint const& point : static_cast<CEnvelope::CPoints const&>(envelope)) {
        xs.push_back(point.mX);
    }
    return xs;
}

CEnvelope WithPoints(std::vector<CEnvelopePoint> const& points)
{
    // AmplitudeEnvelope format, so these envelopes differ in format from the None ones.
    CEnvelope envelope(SL::CWaveFormat::AmplitudeEnvelope);
    envelope.insert(points.begin(), points.end());
    return envelope;
}

TEST(Envelope, NewEnvelope)
{
    CEnvelope const envelope(SL::CWaveFormat::None);
    EXPECT_EQ(envelope.size(), 0u);
    EXPECT_EQ(envelope.GetCurveType().GetValue(), SL::CEnvelopeCurveType::eLinear);
    EXPECT_EQ(envelope.GetFormat().GetValue(), SL::CWaveFormat::eNone);
    EXPECT_EQ(envelope.GetLocation(), GT::CRange<std::int32_t>(0, 0));
    EXPECT_FALSE(envelope.IsNull());
    EXPECT_TRUE(envelope.HasNormalized());
}

TEST(Envelope, PointsStaySortedAndUnique)
{
    CEnvelope envelope(SL::CWaveFormat::None);
    EXPECT_TRUE(envelope.insert(CEnvelopePoint(3, 30)).second);
    EXPECT_TRUE(envelope.insert(CEnvelopePoint(1, 10)).second);
    EXPECT_TRUE(envelope.insert(CEnvelopePoint(2, 20)).second);
    // A repeated x is refused: the returned iterator points at the stored point, whose y stays 20.
    auto const again = envelope.insert(CEnvelopePoint(2, 99));
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->mY, 20.0);
    EXPECT_EQ(Xs(envelope), std::vector<double>({1, 2, 3}));
    // Lookup compares only x: 1.5 lands before the point at 2.
    EXPECT_EQ(envelope.lower_bound(CEnvelopePoint(1.5, 0))->mX, 2.0);

    envelope.SetLocation(GT::CRange<std::int32_t>(5, 9)); // follows the points: nothing to set
    EXPECT_EQ(envelope.GetLocation(), GT::CRange<std::int32_t>(1, 3));

    CEnvelope truncated = WithPoints({CEnvelopePoint(-1.7, 0), CEnvelopePoint(10.9, 0)});
    // Location is the first and last x, cut toward zero to integers: -1.7 gives -1 and 10.9 gives
    // 10.
    EXPECT_EQ(truncated.GetLocation(), GT::CRange<std::int32_t>(-1, 10));
    CEnvelope far = WithPoints({CEnvelopePoint(-1e12, 0), CEnvelopePoint(1e12, 0)});
    // x values beyond the 32-bit range are clamped to its ends.
    EXPECT_EQ(far.GetLocation(), GT::CRange<std::int32_t>(-2147483647 - 1, 2147483647));
}

// A point whose x is not a number sorts after every other and counts as one
// key; it must neither stand for an unrelated x nor block later points.
TEST(Envelope, PointWithoutNumericXSortsLast)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    CEnvelope first(SL::CWaveFormat::None);
    EXPECT_TRUE(first.insert(CEnvelopePoint(nan, 0)).second);
    EXPECT_TRUE(first.insert(CEnvelopePoint(2, 20)).second);
    EXPECT_TRUE(first.insert(CEnvelopePoint(1, 10)).second);
    // A second NaN x counts as the same key as the first, so it is refused.
    EXPECT_FALSE(first.insert(CEnvelopePoint(nan, 5)).second);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].mX, 1.0);
    EXPECT_EQ(first[1].mX, 2.0);
    EXPECT_TRUE(std::isnan(first[2].mX));

    CEnvelope later = WithPoints({CEnvelopePoint(1, 10), CEnvelopePoint(2, 20)});
    auto const added = later.insert(CEnvelopePoint(nan, 0));
    EXPECT_TRUE(added.second);
    EXPECT_EQ(later.size(), 3u);
    EXPECT_EQ(later[0].mY, 10.0); // x = 1 was not taken for the same key
    EXPECT_TRUE(later.insert(CEnvelopePoint(3, 30)).second);
    EXPECT_EQ(later[2].mX, 3.0);

    CEnvelopeSelector selector(later);
    selector.Select(GT::CRange<double>(0.0, 10.0), true);
    // The range selects the points at x 1, 2 and 3 (indices 0 to 2). The NaN point, now at index
    // 3, falls outside it.
    EXPECT_EQ(selector.GetSelected(true), std::vector<int>({0, 1, 2}));
}

TEST(Envelope, EqualityCopiesAndClone)
{
    CEnvelope a = WithPoints({CEnvelopePoint(0, 1, true), CEnvelopePoint(1, 2)});
    CEnvelope b = WithPoints({CEnvelopePoint(0, 1), CEnvelopePoint(1, 2, true)});
    EXPECT_TRUE(a == b); // selection flags are not compared
    b[1].mY = 3;
    EXPECT_FALSE(a == b);
    b[1].mY = 2;
    b.SetCurveType(SL::CEnvelopeCurveType::Spline);
    // Equals also compares the curve type, which differs here.
    EXPECT_FALSE(a.Equals(b));

    a.SetName("name");
    a.SetActive(true);
    a.SetCurveType(SL::CEnvelopeCurveType::Log);
    // Passing false copies every field and the format but no points.
    CEnvelope const withoutPoints(a, false);
    EXPECT_EQ(withoutPoints.size(), 0u);
    EXPECT_EQ(withoutPoints.GetName(), "name");
    EXPECT_TRUE(withoutPoints.IsActive());
    EXPECT_EQ(withoutPoints.GetFormat().GetValue(), SL::CWaveFormat::eAmplitudeEnvelope);
    EXPECT_EQ(withoutPoints.GetCurveType().GetValue(), SL::CEnvelopeCurveType::eLog);

    std::unique_ptr<SL::IEnvelope> const clone(a.Clone());
    EXPECT_TRUE(clone->Equals(a));
    a.SetName("other"); // deep copy
    EXPECT_FALSE(clone->Equals(a));

    CEnvelope assigned(SL::CWaveFormat::None);
    assigned = a;
    EXPECT_TRUE(assigned == a);
    // ToString names the bits of a mask, here the point and selection attributes.
    EXPECT_EQ(SL::IEnvelope::ToString(0x30), "(Point)(Selection)");
}

TEST(Envelope, CopyAttributeByIdentifier)
{
    CEnvelope source = WithPoints({CEnvelopePoint(0, 1, true), CEnvelopePoint(5, 2)});
    source.SetName("src");
    source.SetCurveType(SL::CEnvelopeCurveType::Spline);

    // Everything: points kept, selection cleared.
    CEnvelope all(SL::CWaveFormat::None);
    // Copying everything brings the points and fields but clears the selection flags.
    all.CopyAttribute(source, SL::IEntity::sCopyAll);
    EXPECT_TRUE(all == source);
    EXPECT_FALSE(CEnvelopeSelector(all).IsSelected());

    // Fields only.
    SL::CEntityId fields;
    // Mask 0x2 on Envelope(0) copies only the named fields, such as name and curve type, and
    // leaves the points alone.
    fields.Set<2>(0).Attribute(0x2);
    CEnvelope named = WithPoints({CEnvelopePoint(9, 9)});
    named.CopyAttribute(source, fields);
    EXPECT_EQ(named.GetName(), "src");
    EXPECT_EQ(named.GetCurveType().GetValue(), SL::CEnvelopeCurveType::eSpline);
    EXPECT_EQ(Xs(named), std::vector<double>({9}));

    // Points with their selection; the fields stay.
    SL::CEntityId points;
    // Mask 0x30 copies the points together with their selection flags.
    points.Set<2>(0).Attribute(0x30);
    CEnvelope pointsOnly(SL::CWaveFormat::None);
    pointsOnly.CopyAttribute(source, points);
    EXPECT_EQ(pointsOnly.GetName(), "");
    EXPECT_EQ(Xs(pointsOnly), std::vector<double>({0, 5}));
    EXPECT_TRUE(CEnvelopeSelector(pointsOnly).IsSelected(0));

    // Another envelope's index copies nothing.
    SL::CEntityId other;
    other.Set<2>(1);
    CEnvelope untouched(SL::CWaveFormat::None);
    untouched.CopyAttribute(source, other);
    EXPECT_TRUE(untouched == CEnvelope(SL::CWaveFormat::None));

    // Copying from itself keeps its points.
    source.CopyAttribute(source, SL::IEntity::sCopyAll);
    EXPECT_EQ(Xs(source), std::vector<double>({0, 5}));
}

TEST(EnvelopeSelector, SelectByIndexRangeAndBox)
{
    CEnvelope envelope = WithPoints({CEnvelopePoint(0, 0), CEnvelopePoint(1, 2), CEnvelopePoint(2, 4),
        CEnvelopePoint(3, 6)});
    CEnvelopeSelector selector(envelope);
    EXPECT_FALSE(selector.IsSelected());

    // The x range behaves as half-open, so [1, 3) picks x = 1 and x = 2. A reversed range selects
    // nothing.
    selector.Select(GT::CRange<double>(1, 3), true);
    EXPECT_EQ(selector.GetSelected(true), std::vector<int>({1, 2}));
    selector.SelectAll(false);
    selector.Select(GT::CRange<double>(3, 1), true);
    EXPECT_FALSE(selector.IsSelected());

    // Out-of-range indices such as 7 and -1 are ignored, and IsSelected(7) is false.
    selector.Select(7, true);
    selector.Select(-1, true);
    EXPECT_FALSE(selector.IsSelected());
    EXPECT_FALSE(selector.IsSelected(7));
    selector.Select(2, true);
    selector.Select(0, true);
    EXPECT_EQ(selector.GetSelected(true), std::vector<int>({0, 2}));
    EXPECT_EQ(selector.GetSelected(false), std::vector<int>({1, 3}));

    selector.SelectAll(false);
    // Invalid indices in the list are skipped, and the valid ones end up in ascending order.
    selector.Select(std::vector<int>({3, 9, -2, 1}), true);
    EXPECT_EQ(selector.GetSelected(true), std::vector<int>({1, 3}));

    // Corners (2, 5) and (0, 1): 0 <= x < 2 and 1 <= y < 5.
    selector.SelectAll(false);
    selector.Select(SL::CRange2D<double>(2, 5, 0, 1), true);
    EXPECT_EQ(selector.GetSelected(true), std::vector<int>({1}));

    // Union merges two sorted lists into one sorted list without repeats.
    EXPECT_EQ(CEnvelopeSelector::Union({1, 3, 5}, {2, 3}), std::vector<int>({1, 2, 3, 5}));
    EXPECT_EQ(CEnvelopeSelector::Union({}, {4}), std::vector<int>({4}));

    CEnvelope second(SL::CWaveFormat::None);
    CEnvelopeSelector other(second);
    // Selectors compare equal when they work on the same envelope, and Swap exchanges those
    // envelopes.
    EXPECT_FALSE(selector == other);
    EXPECT_TRUE(selector == CEnvelopeSelector(envelope));
    other.Swap(selector);
    EXPECT_TRUE(other == CEnvelopeSelector(envelope));
}

TEST(EnvelopeSelector, ExtractSelected)
{
    CEnvelope envelope = WithPoints({CEnvelopePoint(0, 1, true), CEnvelopePoint(1, 2), CEnvelopePoint(2, 3, true)});
    envelope.SetName("n");
    envelope.SetCaption("c");
    envelope.SetText("t");
    envelope.SetActive(true);
    envelope.SetCurveType(SL::CEnvelopeCurveType::Log);
    // ExtractSelected(true) builds a new envelope holding the selected points, which stay
    // selected, and copies every field and the format. ExtractSelected(false) takes the unselected
    // points instead.
    std::unique_ptr<CEnvelope> const extracted = CEnvelopeSelector(envelope).ExtractSelected(true);
    EXPECT_EQ(extracted->GetFormat().GetValue(), SL::CWaveFormat::eAmplitudeEnvelope);
    EXPECT_EQ(Xs(*extracted), std::vector<double>({0, 2}));
    EXPECT_EQ(CEnvelopeSelector(*extracted).GetSelected(true), std::vector<int>({0, 1}));
    EXPECT_EQ(extracted->GetName(), "n");
    EXPECT_EQ(extracted->GetCaption(), "c");
    EXPECT_EQ(extracted->GetText(), "t");
    EXPECT_TRUE(extracted->IsActive());
    EXPECT_EQ(extracted->GetCurveType().GetValue(), SL::CEnvelopeCurveType::eLog);

    std::unique_ptr<CEnvelope> const rest = CEnvelopeSelector(envelope).ExtractSelected(false);
    EXPECT_EQ(Xs(*rest), std::vector<double>({1}));
}

} // namespace
