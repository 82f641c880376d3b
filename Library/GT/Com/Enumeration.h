#pragma once

// Named enumerations: small value classes whose value is always one of the ids
// of their class's name table, built from the value or from the name.
//
// A class T derives from CEnumeration<T> and supplies its table by defining
// the specialisation of CEnumeration<T>::sNames, which builds the table on
// first use (so nothing that can throw runs before main):
//
//     // Foo.h
//     class CFoo : public GT::CEnumeration<CFoo> { ... };
//     template <> GT::CStringTable const& GT::CEnumeration<CFoo>::sNames();
//
//     // Foo.cpp
//     template <> GT::CStringTable const& GT::CEnumeration<CFoo>::sNames()
//     {
//         static GT::CStringTable const sTable(kEntries, kCount, GT::CStringTable::Entry(-1, ""));
//         return sTable;
//     }

#include <memory>
#include <string>

#include "GT/Com/Iterator.h"
#include "GT/Com/Numeric.h"
#include "GT/Com/StringTable.h"

namespace GT {

template <typename T>
class IEnumeration : public IRangedNumber<T> {
public:
    using IRangedNumber<T>::Create;
    virtual ~IEnumeration() {}
    // A new enumeration of the same class holding the value of the name.
    virtual std::unique_ptr<IRangedNumber<T>> Create(std::string const& name) const = 0;
};

// The bounded, iterable range of values of a name table. It does not own the
// table.
class CEnumerationDescription : public IRangedNumberDescription<int> {
public:
    // Visits the ids of the real entries in table order, never the fallback.
    class CIterator : public IIterator<int> {
    public:
        explicit CIterator(CStringTable const& table) : mTable(table), mIndex(0) {}
        bool HasNext() override { return mIndex < mTable.GetCount(); }
        // Past the end it answers the fallback's id and stays there.
        int Next() override
        {
            if (!HasNext()) {
                return mTable.GetEntry(mTable.GetCount()).first;
            }
            return mTable.GetEntry(mIndex++).first;
        }

    private:
        CStringTable const& mTable;
        int mIndex;
    };

    explicit CEnumerationDescription(CStringTable const& table) : mTable(table) {}

    // The first entry's id; 0 when the table holds only the fallback.
    int GetLowerBound() const override { return mTable.GetCount() < 1 ? 0 : mTable.GetEntry(0).first; }
    // The last real entry's id; 0 when the table holds only the fallback.
    int GetUpperBound() const override
    {
        return mTable.GetCount() < 1 ? 0 : mTable.GetEntry(mTable.GetCount() - 1).first;
    }
    int GetResolution() const override { return 1; }
    std::unique_ptr<IIterator<int>> Instances() const override
    {
        return std::unique_ptr<IIterator<int>>(new CIterator(mTable));
    }
    std::string ToString(int value) const override { return mTable.ToString(value); }

private:
    CStringTable const& mTable;
};

template <typename T>
class CEnumeration : public IEnumeration<int> {
public:
    typedef IRangedNumber<int>::CError CError;

    // The first entry's id; not checked.
    CEnumeration() : mValue(Description().GetLowerBound()) {}
    // Throws CError {lower bound, upper bound} when value is not in the table.
    explicit CEnumeration(int value) : mValue(value) { Check(value); }
    // The id of the name; throws CError for an unknown or empty name.
    explicit CEnumeration(std::string const& name) : mValue(sNames().ToId(name)) { Check(mValue); }
    CEnumeration(CEnumeration const& other) : IEnumeration<int>(), mValue(other.mValue) {}
    CEnumeration& operator=(CEnumeration const& other)
    {
        mValue = other.mValue;
        return *this;
    }
    virtual ~CEnumeration() {}

    std::unique_ptr<IRangedNumber<int>> Create(int value) const override
    {
        return std::unique_ptr<IRangedNumber<int>>(new CEnumeration<T>(value));
    }

    std::unique_ptr<IRangedNumber<int>> Create(std::string const& name) const override
    {
        return std::unique_ptr<IRangedNumber<int>>(new CEnumeration<T>(name));
    }

    // Copies the value of another enumeration of the same class; anything
    // else changes nothing.
    IRangedNumber<int>& Assign(IRangedNumber<int> const& other) override
    {
        CEnumeration<T> const* const same = dynamic_cast<CEnumeration<T> const*>(&other);
        if (same != nullptr && same != this) {
            mValue = same->mValue;
        }
        return *this;
    }

    int GetValue() const override { return mValue; }
    std::string ToString() const override { return sNames().ToString(mValue); }
    IRangedNumberDescription<int> const& GetDescription() const override { return Description(); }
    // True when the table names the value.
    bool Verify(int value) const override { return IsInTable(value); }

    bool operator==(CEnumeration const& other) const { return mValue == other.mValue; }
    bool operator!=(CEnumeration const& other) const { return mValue != other.mValue; }

    // The class's name table, ending with the fallback (-1, empty name);
    // defined by each T.
    static CStringTable const& sNames();

protected:
    static CEnumerationDescription const& Description()
    {
        static CEnumerationDescription const sDescription(sNames());
        return sDescription;
    }

    static bool IsInTable(int value) { return !sNames().ToString(value).empty(); }

    static void Check(int value)
    {
        if (!IsInTable(value)) {
            throw CError(Description().GetLowerBound(), Description().GetUpperBound());
        }
    }

    int mValue;
};

} // namespace GT
