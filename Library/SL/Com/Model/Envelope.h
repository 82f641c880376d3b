#pragma once

// Envelopes: a curve given by points (x, y) kept sorted by x, with a kind
// (one of the envelope kinds of CWaveFormat, or NONE) and a curve type that
// says how the points are joined. Each point carries a selection flag that an
// editor sets through CEnvelopeSelector.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "GT/Com/Numeric.h"
#include "GT/Com/Progress.h"
#include "SL/Com/Model/Entity.h"
#include "SL/Com/Model/EntityId.h"
#include "SL/Com/Model/SampleAttribute.h"

namespace SL {

class CEnvelopePoint {
public:
    // Orders points by x alone. An x that is not a number sorts after every
    // number (and all of them count as one key), so the order stays strict
    // and weak: with a plain < such a point would compare equal to every
    // other, and once it stood first in the list no later point could be
    // inserted.
    struct FLessX {
        bool operator()(CEnvelopePoint const& a, CEnvelopePoint const& b) const
        {
            if (std::isnan(b.mX)) {
                return !std::isnan(a.mX);
            }
            return a.mX < b.mX;
        }
    };

    CEnvelopePoint() : mX(0.0), mY(0.0), mSelected(false) {}
    CEnvelopePoint(double x, double y, bool selected = false) : mX(x), mY(y), mSelected(selected) {}

    // x and y; the selection flag is not compared.
    bool operator==(CEnvelopePoint const& other) const { return mX == other.mX && mY == other.mY; }
    bool operator!=(CEnvelopePoint const& other) const { return !(*this == other); }

    double mX;
    double mY;
    bool mSelected;
};

// A vector kept sorted by the comparator; an element whose key is already
// present is not inserted again.
template <typename T, typename Less>
class CVectorSet {
public:
    typedef std::vector<T> CVector;
    typedef typename CVector::iterator iterator;
    typedef typename CVector::const_iterator const_iterator;
    typedef typename CVector::size_type size_type;
    typedef T value_type;

    iterator begin() { return mElements.begin(); }
    iterator end() { return mElements.end(); }
    const_iterator begin() const { return mElements.begin(); }
    const_iterator end() const { return mElements.end(); }
    size_type size() const { return mElements.size(); }
    bool empty() const { return mElements.empty(); }
    T& operator[](size_type index) { return mElements[index]; }
    T const& operator[](size_type index) const { return mElements[index]; }
    void clear() { mElements.clear(); }

    // The first element that is not less than key.
    iterator lower_bound(T const& key) { return std::lower_bound(mElements.begin(), mElements.end(), key, Less()); }
    const_iterator lower_bound(T const& key) const
    {
        return std::lower_bound(mElements.begin(), mElements.end(), key, Less());
    }

    // Inserts at the lower bound unless an element with an equal key is
    // there, which then stays unchanged (inserted = false).
    std::pair<iterator, bool> insert(T const& value)
    {
        iterator const position = lower_bound(value);
        if (position != mElements.end() && !Less()(value, *position)) {
            return std::pair<iterator, bool>(position, false);
        }
        return std::pair<iterator, bool>(mElements.insert(position, value), true);
    }

    template <typename Iterator>
    void insert(Iterator first, Iterator last)
    {
        for (; first != last; ++first) {
            insert(*first);
        }
    }

    void swap(CVectorSet& other) { mElements.swap(other.mElements); }

private:
    CVector mElements;
};

class IEnvelope : public IEntity, public virtual ILocatable2D, public GT::INullable {
public:
    typedef CEnvelopeCurveType CCurveType;

    // Attribute bits of an envelope, above the entity bits.
    enum EAttributes {
        ePointAttribute = 0x10,
        eSelectionAttribute = 0x20,
    };

    virtual ~IEnvelope() {}
    virtual IEnvelope* Clone() const = 0;

    // Copies the entity fields, the kind and the curve type when id names
    // envelope 0 (or every envelope) with any attribute but the points and
    // the selection, or is IEntity::sCopyAll.
    virtual void CopyAttribute(IEnvelope const& source, CEntityId const& id);
    using IEntity::CopyAttribute;

    // An envelope's location follows from its points: nothing to set.
    virtual void SetLocation(GT::CRange<std::int32_t> const&) {}

    virtual CWaveFormat GetFormat() const = 0;
    virtual void SetCurveType(CCurveType curveType) = 0;
    virtual CCurveType GetCurveType() const = 0;
    virtual void SetFormat(CWaveFormat format) = 0;

    // The entity texts, then "(Point)" and "(Selection)".
    static std::string ToString(int attributes);
};

// The attribute block of an envelope.
class AEnvelope {
public:
    explicit AEnvelope(CWaveFormat const& format = CWaveFormat::None)
        : mFormat(format), mCurveType(CEnvelopeCurveType::eLinear)
    {
    }
    AEnvelope(AEnvelope const& other) : mFormat(other.mFormat), mCurveType(other.mCurveType) {}
    AEnvelope& operator=(AEnvelope const& other)
    {
        AEnvelope copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(AEnvelope& other)
    {
        CWaveFormat const format(mFormat);
        mFormat = other.mFormat;
        other.mFormat = format;
        CEnvelopeCurveType const curveType(mCurveType);
        mCurveType = other.mCurveType;
        other.mCurveType = curveType;
    }
    bool operator==(AEnvelope const& other) const
    {
        return mFormat.GetValue() == other.mFormat.GetValue() && mCurveType.GetValue() == other.mCurveType.GetValue();
    }
    bool operator!=(AEnvelope const& other) const { return !(*this == other); }

    CWaveFormat mFormat;
    CEnvelopeCurveType mCurveType;
};

class CEnvelope : public IEnvelope, public CVectorSet<CEnvelopePoint, CEnvelopePoint::FLessX> {
public:
    typedef CVectorSet<CEnvelopePoint, CEnvelopePoint::FLessX> CPoints;

    // No points, curve type Linear, then Normalize().
    explicit CEnvelope(CWaveFormat const& format);
    // Copies of both blocks; the points only when withPoints is true. No
    // normalisation.
    CEnvelope(CEnvelope const& other, bool withPoints = true);
    CEnvelope& operator=(CEnvelope const& other);
    virtual ~CEnvelope() {}
    void Swap(CEnvelope& other);

    virtual CEnvelope* Clone() const;
    virtual bool Equals(CObject const& other) const;
    // Equal points (x and y), entity blocks and attribute blocks.
    bool operator==(CEnvelope const& other) const;
    bool operator!=(CEnvelope const& other) const { return !(*this == other); }

    virtual void SetCaption(std::string const& caption);
    virtual std::string const& GetCaption() const;
    virtual void SetText(std::string const& text);
    virtual std::string const& GetText() const;
    virtual void Normalize();
    virtual bool HasNormalized() const;

    // Copies as IEnvelope does, then the points when id names them (or is
    // IEntity::sCopyAll); the selection flags survive only when id names the
    // selection.
    virtual void CopyAttribute(IEnvelope const& source, CEntityId const& id);
    using IEntity::CopyAttribute;

    virtual CWaveFormat GetFormat() const;
    virtual void SetCurveType(CCurveType curveType);
    virtual CCurveType GetCurveType() const;
    virtual void SetFormat(CWaveFormat format);

    virtual void SetActive(bool active);
    virtual bool IsActive() const;
    virtual void SetName(std::string const& name);
    virtual std::string const& GetName() const;

    // {0, 0} without points, else the x of the first and of the last point,
    // each truncated toward zero (and held to the 32-bit range).
    virtual GT::CRange<std::int32_t> GetLocation() const;
    using IEnvelope::SetLocation;
    virtual bool IsNull() const { return false; }

private:
    boost::shared_ptr<AEntity> mEntity;
    boost::shared_ptr<AEnvelope> mEnvelope;
};

// A box given by two corners (x0, y0) and (x1, y1).
template <typename T>
class CRange2D {
public:
    CRange2D() : x0(), y0(), x1(), y1() {}
    CRange2D(T const& px0, T const& py0, T const& px1, T const& py1) : x0(px0), y0(py0), x1(px1), y1(py1) {}

    T x0;
    T y0;
    T x1;
    T y1;
};

// Two values in any order.
template <typename T>
class CInterval {
public:
    CInterval() : mFirst(), mSecond() {}
    CInterval(T const& first, T const& second) : mFirst(first), mSecond(second) {}

    // {smaller, larger}.
    GT::CRange<T> ToRange() const
    {
        return mSecond < mFirst ? GT::CRange<T>(mSecond, mFirst) : GT::CRange<T>(mFirst, mSecond);
    }

    T mFirst;
    T mSecond;
};

// Sets and reads the selection flags of one envelope's points; indexes are
// positions in the sorted point list.
class CEnvelopeSelector {
public:
    explicit CEnvelopeSelector(CEnvelope& envelope) : mEnvelope(&envelope) {}

    // Same envelope.
    bool operator==(CEnvelopeSelector const& other) const { return mEnvelope == other.mEnvelope; }
    bool operator!=(CEnvelopeSelector const& other) const { return !(*this == other); }
    void Swap(CEnvelopeSelector& other) { std::swap(mEnvelope, other.mEnvelope); }

    void SelectAll(bool flag);
    // Whether any point is selected.
    bool IsSelected() const;
    // The point's flag; false for an index outside the points.
    bool IsSelected(int index) const;
    // An index outside the points changes nothing.
    void Select(int index, bool flag);
    void Select(std::vector<int> const& indexes, bool flag);
    // The points with begin <= x < end; nothing when begin is not below end.
    void Select(GT::CRange<double> const& range, bool flag);
    // The points inside [min x, max x) x [min y, max y) of the box.
    void Select(CRange2D<double> const& box, bool flag);

    // Ascending indexes of the points whose flag equals flag.
    std::vector<int> GetSelected(bool flag) const;

    // The sorted union of two ascending index lists.
    static std::vector<int> Union(std::vector<int> const& a, std::vector<int> const& b);

    // A new envelope with the kind, entity fields and curve type of the
    // selected envelope and the points whose flag equals flag.
    std::unique_ptr<CEnvelope> ExtractSelected(bool flag) const;

private:
    // The index range [first, last) of the points with begin <= x < end.
    std::pair<std::size_t, std::size_t> ToIndexRange(double begin, double end) const;

    CEnvelope* mEnvelope;
};

} // namespace SL
