/*
 * Implements envelope attribute text, identifier-driven attribute copying, the cloneable envelope
 * value, and the selector that marks, queries and extracts points. A CEnvelope holds an entity
 * block and envelope settings through mEntity and mEnvelope, and its points through the CPoints
 * base. Copying, swapping and comparing therefore handle all three. Normalize and HasNormalized
 * defer to whatever Domain() holds at call time. CopyAttribute tests the identifier against
 * one-node identifiers for envelope 0 to decide among plain fields, points and selection flags.
 * CEnvelopeSelector reads and edits the points of the envelope it points to.
 */
#include "SL/Com/Model/Envelope.h"

#include <algorithm>
#include <limits>

namespace SL {

// ---------------------------------------------------------------------------
// IEnvelope

std::string IEnvelope::ToString(int attributes)
{
    // Entity texts come first, so eName|ePointAttribute gives "(Name)(Point)".
    std::string text = IEntity::ToString(attributes);
    if ((attributes & ePointAttribute) != 0) {
        text += "(Point)";
    }
    if ((attributes & eSelectionAttribute) != 0) {
        text += "(Selection)";
    }
    return text;
}

void IEnvelope::CopyAttribute(IEnvelope const& source, CEntityId const& id)
{
    CEntityId envelope0;
    envelope0.Set<2>(0);
    // Extract keeps only top-level envelope paths that {2,0} includes. Through the index wildcard,
    // Set<2>(-1) passes, but an envelope under a wave does not.
    CEntityId const selection = id == IEntity::sCopyAll ? envelope0 : id.Extract(envelope0);
    if (selection.IsEmpty()) {
        return;
    }
    CEntityId fields;
    fields.Set<2>(0).Attribute(~(ePointAttribute | eSelectionAttribute));
    // The mask holds every bit but point and selection. An identifier naming only ePointAttribute
    // shares no bit with it, so the plain fields are left alone.
    if (!selection.Intersects(fields, false)) {
        return;
    }
    // Entity fields, format and curve type are copied together, not bit by bit.
    IEntity::CopyAttribute(source);
    SetFormat(source.GetFormat());
    SetCurveType(source.GetCurveType());
}

// ---------------------------------------------------------------------------
// CEnvelope

CEnvelope::CEnvelope(CWaveFormat const& format) : mEntity(new AEntity()), mEnvelope(new AEnvelope(format))
{
    // A new envelope is normalized by the domain current at construction.
    Normalize();
}

CEnvelope::CEnvelope(CEnvelope const& other, bool withPoints)
    : ILocatable2D(), IEnvelope(), CPoints(), mEntity(new AEntity(*other.mEntity)),
      mEnvelope(new AEnvelope(*other.mEnvelope))
{
    // Without points the set stays empty; the entity block and settings are copied either way.
    if (withPoints) {
        CPoints::operator=(other);
    }
}

CEnvelope& CEnvelope::operator=(CEnvelope const& other)
{
    // Copy and swap: if building the copy throws, this object is unchanged.
    CEnvelope copy(other, true);
    Swap(copy);
    return *this;
}

void CEnvelope::Swap(CEnvelope& other)
{
    CPoints::swap(other);
    mEntity.swap(other.mEntity);
    mEnvelope.swap(other.mEnvelope);
}

CEnvelope* CEnvelope::Clone() const { return new CEnvelope(*this, true); }

bool CEnvelope::Equals(CObject const& other) const
{
    CEnvelope const* const envelope = dynamic_cast<CEnvelope const*>(&other);
    // Anything that is not a CEnvelope compares unequal instead of failing the cast.
    return envelope != nullptr && *this == *envelope;
}

bool CEnvelope::operator==(CEnvelope const& other) const
{
    CPoints const& mine = *this;
    CPoints const& theirs = other;
    // Sizes are compared first, then points in order, then the entity block and settings.
    return mine.size() == theirs.size() && std::equal(mine.begin(), mine.end(), theirs.begin())
        && *mEntity == *other.mEntity && *mEnvelope == *other.mEnvelope;
}

void CEnvelope::SetCaption(std::string const& caption) { mEntity->mCaption = caption; }
std::string const& CEnvelope::GetCaption() const { return mEntity->mCaption; }
void CEnvelope::SetText(std::string const& text) { mEntity->mText = text; }
std::string const& CEnvelope::GetText() const { return mEntity->mText; }

void CEnvelope::Normalize() { Domain()->EnvelopeDescription().Normalize(*this); }

bool CEnvelope::HasNormalized() const { return Domain()->EnvelopeDescription().HasNormalized(*this); }

void CEnvelope::CopyAttribute(IEnvelope const& source, CEntityId const& id)
{
    IEnvelope::CopyAttribute(source, id);
    // Points and selection flags live in CPoints, so they are copied only from a CEnvelope source.
    CEnvelope const* const envelope = dynamic_cast<CEnvelope const*>(&source);
    if (envelope == nullptr) {
        return;
    }
    if (!(id == IEntity::sCopyAll)) {
        CEntityId points;
        points.Set<2>(0).Attribute(ePointAttribute);
        // Unlike the base, id is tested directly, so Set<2>(-1).Attribute(0) also asks for points.
        if (!id.Intersects(points, false)) {
            return;
        }
    }
    // Clearing before inserting from itself would lose every point.
    if (envelope != this) {
        CPoints::clear();
        CPoints const& sourcePoints = *envelope;
        CPoints::insert(sourcePoints.begin(), sourcePoints.end());
    }
    CEntityId selection;
    selection.Set<2>(0).Attribute(eSelectionAttribute);
    // Without the selection bit, the points here lose their flags, whether copied or, for a
    // self-copy, already present.
    if (!id.Intersects(selection, false)) {
        for (CEnvelopePoint& point : static_cast<CPoints&>(*this)) {
            point.mSelected = false;
        }
    }
}

CWaveFormat CEnvelope::GetFormat() const { return mEnvelope->mFormat; }
void CEnvelope::SetCurveType(CCurveType curveType) { mEnvelope->mCurveType = curveType; }
CEnvelope::CCurveType CEnvelope::GetCurveType() const { return mEnvelope->mCurveType; }
void CEnvelope::SetFormat(CWaveFormat format) { mEnvelope->mFormat = format; }

void CEnvelope::SetActive(bool active) { mEntity->mActive = active; }
bool CEnvelope::IsActive() const { return mEntity->mActive; }
void CEnvelope::SetName(std::string const& name) { mEntity->mName = name; }
std::string const& CEnvelope::GetName() const { return mEntity->mName; }

namespace {

std::int32_t Truncate(double x)
{
    // The x value is held to the int32 limits before becoming an int32, so very large coordinates
    // cannot go out of range.
    return GT::Clip(x, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

} // namespace

GT::CRange<std::int32_t> CEnvelope::GetLocation() const
{
    CPoints const& points = *this;
    if (points.empty()) {
        // No points gives the empty range at 0.
        return GT::CRange<std::int32_t>(0, 0);
    }
    // The range runs from the first point's x to the last point's x in the container's order.
    return GT::CRange<std::int32_t>(Truncate(points[0].mX), Truncate(points[points.size() - 1].mX));
}

// ---------------------------------------------------------------------------
// CEnvelopeSelector

namespace {

bool HasSorted(std::vector<int> const& indexes) { return std::is_sorted(indexes.begin(), indexes.end()); }

} // namespace

void CEnvelopeSelector::SelectAll(bool flag)
{
    CEnvelope::CPoints& points = *mEnvelope;
    for (CEnvelopePoint& point : points) {
        point.mSelected = flag;
    }
}

bool CEnvelopeSelector::IsSelected() const
{
    CEnvelope::CPoints const& points = *mEnvelope;
    return std::any_of(points.begin(), points.end(), [](CEnvelopePoint const& point) { return point.mSelected; });
}

bool CEnvelopeSelector::IsSelected(int index) const
{
    CEnvelope::CPoints const& points = *mEnvelope;
    // An index out of range reads as not selected instead of failing.
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) {
        return false;
    }
    return points[static_cast<std::size_t>(index)].mSelected;
}

void CEnvelopeSelector::Select(int index, bool flag)
{
    CEnvelope::CPoints& points = *mEnvelope;
    // An index out of range is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) {
        return;
    }
    points[static_cast<std::size_t>(index)].mSelected = flag;
}

void CEnvelopeSelector::Select(std::vector<int> const& indexes, bool flag)
{
    for (int index : indexes) {
        Select(index, flag);
    }
}

std::pair<std::size_t, std::size_t> CEnvelopeSelector::ToIndexRange(double begin, double end) const
{
    CEnvelope::CPoints const& points = *mEnvelope;
    // An empty or reversed range gives the empty index range (0, 0).
    if (!(begin < end)) {
        return std::pair<std::size_t, std::size_t>(0, 0);
    }
    // Both bounds come from lower_bound in the points' own order, giving a half-open index range
    // [first, last).
    std::size_t const first = static_cast<std::size_t>(points.lower_bound(CEnvelopePoint(begin, 0.0)) - points.begin());
    std::size_t const last = static_cast<std::size_t>(points.lower_bound(CEnvelopePoint(end, 0.0)) - points.begin());
    return std::pair<std::size_t, std::size_t>(first, last);
}

void CEnvelopeSelector::Select(GT::CRange<double> const& range, bool flag)
{
    CEnvelope::CPoints& points = *mEnvelope;
    std::pair<std::size_t, std::size_t> const indexes = ToIndexRange(range.mBegin, range.mEnd);
    for (std::size_t i = indexes.first; i < indexes.second; ++i) {
        points[i].mSelected = flag;
    }
}

void CEnvelopeSelector::Select(CRange2D<double> const& box, bool flag)
{
    CEnvelope::CPoints& points = *mEnvelope;
    GT::CRange<double> const x = CInterval<double>(box.x0, box.x1).ToRange();
    GT::CRange<double> const y = CInterval<double>(box.y0, box.y1).ToRange();
    std::pair<std::size_t, std::size_t> const indexes = ToIndexRange(x.mBegin, x.mEnd);
    for (std::size_t i = indexes.first; i < indexes.second; ++i) {
        // y is half-open too, so a point exactly at y.mEnd keeps its flag.
        if (y.mBegin <= points[i].mY && points[i].mY < y.mEnd) {
            points[i].mSelected = flag;
        }
    }
}

std::vector<int> CEnvelopeSelector::GetSelected(bool flag) const
{
    CEnvelope::CPoints const& points = *mEnvelope;
    std::vector<int> indexes;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Indexes come out in ascending order.
        if (points[i].mSelected == flag) {
            indexes.push_back(static_cast<int>(i));
        }
    }
    return indexes;
}

std::vector<int> CEnvelopeSelector::Union(std::vector<int> const& a, std::vector<int> const& b)
{
    std::vector<int> sortedA(a);
    std::vector<int> sortedB(b);
    // Copies are sorted only when needed, because set_union needs sorted inputs.
    if (!HasSorted(sortedA)) {
        std::sort(sortedA.begin(), sortedA.end());
    }
    if (!HasSorted(sortedB)) {
        std::sort(sortedB.begin(), sortedB.end());
    }
    std::vector<int> result;
    std::set_union(sortedA.begin(), sortedA.end(), sortedB.begin(), sortedB.end(), std::back_inserter(result));
    // set_union keeps repeats present in both inputs, so {3,1,1} and {1,2} give {1,1,2,3}; unique
    // reduces it to {1,2,3}.
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::unique_ptr<CEnvelope> CEnvelopeSelector::ExtractSelected(bool flag) const
{
    std::unique_ptr<CEnvelope> extracted(new CEnvelope(mEnvelope->GetFormat()));
    CEntityId fields;
    fields.Set<2>(0).Attribute(~(IEnvelope::ePointAttribute | IEnvelope::eSelectionAttribute));
    // The mask leaves out points and selection, so only plain fields, format and curve type are
    // copied here.
    extracted->CopyAttribute(*mEnvelope, fields);
    CEnvelope::CPoints const& points = *mEnvelope;
    for (CEnvelopePoint const& point : points) {
        if (point.mSelected == flag) {
            // Matching points are inserted one by one and keep their own selection flag.
            extracted->CEnvelope::CPoints::insert(point);
        }
    }
    return extracted;
}

} // namespace SL
