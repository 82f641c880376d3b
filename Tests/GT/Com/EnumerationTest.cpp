/*
 * Exercises the CEnumeration template through three test classes, each given its names table by
 * specializing sNames. One has four ids out of order and with a gap, one has a single id, and one
 * holds only the fallback entry. The tests build values by id and by name and reach them through
 * the IRangedNumber and IEnumeration interfaces. They check that ids or names missing from the
 * table throw CError carrying the description's bounds. Further tests cover Create, Assign across
 * classes, the shared description object and its iterator in table order, and
 * CEnumerationDescription built over a table that belongs to no enumeration class.
 */
#include "GT/Com/Enumeration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Ids deliberately out of numeric order, with a gap, so that the bounds are
// table positions rather than extremes.
class CColour : public GT::CEnumeration<CColour> {
public:
    CColour() {}
    explicit CColour(int value) : GT::CEnumeration<CColour>(value) {}
    explicit CColour(std::string const& name) : GT::CEnumeration<CColour>(name) {}
};

// A second enumeration whose only id, 5, also occurs in CColour, so Assign between the two classes
// can be checked for ignoring the other class even when the id would be valid there.
class COther : public GT::CEnumeration<COther> {
public:
    explicit COther(int value) : GT::CEnumeration<COther>(value) {}
};

// Only the fallback.
class CNothing : public GT::CEnumeration<CNothing> {
public:
    // Only a default constructor, since no id or name can be valid for this class.
    CNothing() {}
};

} // namespace

// Specializing sNames is how each enumeration class supplies its table. The function-local statics
// are built on the first call, and the returned reference is shared by every instance.
template <>
GT::CStringTable const& GT::CEnumeration<CColour>::sNames()
{
    static GT::CStringTable::Entry const entries[] = {
        GT::CStringTable::Entry(5, "RED"),
        GT::CStringTable::Entry(2, "GREEN"),
        GT::CStringTable::Entry(9, "BLUE"),
        GT::CStringTable::Entry(7, "VIOLET"),
    };
    // The count 4 must match the array length. The last argument is the fallback entry (id -1,
    // empty name), which the tests show is not itself an accepted value.
    static GT::CStringTable const table(entries, 4, GT::CStringTable::Entry(-1, ""));
    return table;
}

template <>
GT::CStringTable const& GT::CEnumeration<COther>::sNames()
{
    static GT::CStringTable const table({GT::CStringTable::Entry(5, "FIVE")}, GT::CStringTable::Entry(-1, ""));
    return table;
}

template <>
GT::CStringTable const& GT::CEnumeration<CNothing>::sNames()
{
    // An empty vector leaves only the fallback; the tests expect both bounds and the default value
    // to be 0 then.
    static GT::CStringTable const table(std::vector<GT::CStringTable::Entry>(), GT::CStringTable::Entry(-1, ""));
    return table;
}

namespace {

// The error type thrown for refused ids and names; the tests read its mLowerBound and mUpperBound.
typedef GT::IRangedNumber<int>::CError CError;

TEST(EnumerationTest, EveryIdAndNameOfTheTable)
{
    std::vector<std::pair<int, std::string>> const rows = {{5, "RED"}, {2, "GREEN"}, {9, "BLUE"}, {7, "VIOLET"}};
    for (auto const& row : rows) {
        CColour const byId(row.first);
        EXPECT_EQ(row.second, byId.ToString());
        EXPECT_EQ(row.first, byId.GetValue());
        CColour const byName(row.second);
        EXPECT_EQ(row.first, byName.GetValue());
        GT::IRangedNumber<int> const& facet = byName;
        EXPECT_EQ(row.second, facet.ToString());
        // Verify and ToString are called through the interface reference so the virtual path is
        // exercised, not only the CColour one.
        EXPECT_TRUE(facet.Verify(row.first));
    }
    // The default value is the first entry's id, unchecked.
    EXPECT_EQ(5, CColour().GetValue());
    CColour copy(CColour(9));
    EXPECT_EQ(9, copy.GetValue());
    copy = CColour(2);
    EXPECT_EQ(CColour(2), copy);
    EXPECT_NE(CColour(5), copy);
}

TEST(EnumerationTest, RefusesValuesOutsideTheTable)
{
    // The bounds are the ids at the first and last table positions, 5 and 7, not the smallest id 2
    // and the largest 9.
    GT::IRangedNumberDescription<int> const& description = CColour().GetDescription();
    EXPECT_EQ(5, description.GetLowerBound());
    EXPECT_EQ(7, description.GetUpperBound());
    EXPECT_EQ(1, description.GetResolution());

    // Between the bounds but not in the table, outside them, the fallback id,
    // the 2^31 edges.
    for (int value : {6, 3, 0, 10, -1, INT32_MIN, INT32_MAX}) {
        try {
            CColour const colour(value);
            ADD_FAILURE() << value << " was accepted";
        } catch (CError const& error) {
            EXPECT_EQ(description.GetLowerBound(), error.mLowerBound);
            EXPECT_EQ(description.GetUpperBound(), error.mUpperBound);
        }
        EXPECT_FALSE(CColour().Verify(value));
    }
    // Name lookup is expected to be exact: lower case, a trailing space and the fallback's empty
    // name all fail.
    for (std::string const name : {"", "red", "PURPLE", "RED "}) {
        EXPECT_THROW(CColour const colour(name), CError) << "'" << name << "'";
    }
}

TEST(EnumerationTest, CreateMakesTheTemplateClassAndChecks)
{
    CColour const blue(9);
    // Create makes a new heap object for the given id. The dynamic_cast below checks that it is
    // the CEnumeration base, which need not be a CColour.
    std::unique_ptr<GT::IRangedNumber<int>> const made = blue.Create(2);
    ASSERT_TRUE(made);
    EXPECT_EQ(2, made->GetValue());
    EXPECT_EQ("GREEN", made->ToString());
    EXPECT_NE(nullptr, dynamic_cast<GT::CEnumeration<CColour>*>(made.get()));

    GT::IEnumeration<int> const& facet = blue;
    std::unique_ptr<GT::IRangedNumber<int>> const named = facet.Create(std::string("VIOLET"));
    EXPECT_EQ(7, named->GetValue());

    EXPECT_THROW(blue.Create(4), CError);
    EXPECT_THROW(facet.Create(std::string("")), CError);
}

TEST(EnumerationTest, AssignOnlyFromTheSameClass)
{
    CColour colour(9);
    COther const other(5);
    // Assign returns *this. From COther it leaves the value untouched without throwing. From a
    // CColour, or from a Create result that is only the CEnumeration<CColour> base, it copies the
    // id.
    EXPECT_EQ(&colour, &colour.Assign(other));
    EXPECT_EQ(9, colour.GetValue());
    colour.Assign(colour);
    EXPECT_EQ(9, colour.GetValue());
    colour.Assign(CColour(7));
    EXPECT_EQ(7, colour.GetValue());
    std::unique_ptr<GT::IRangedNumber<int>> const made = colour.Create(2);
    colour.Assign(*made);
    EXPECT_EQ(2, colour.GetValue());
}

TEST(EnumerationTest, DescriptionIteratesInTableOrder)
{
    GT::IRangedNumberDescription<int> const& description = CColour().GetDescription();
    // Every instance hands out the same description object.
    EXPECT_EQ(&description, &CColour(7).GetDescription());
    EXPECT_EQ("BLUE", description.ToString(9));
    // The fallback id maps to the fallback's empty name rather than throwing.
    EXPECT_EQ("", description.ToString(-1));

    std::unique_ptr<GT::IIterator<int>> const it = description.Instances();
    ASSERT_TRUE(it);
    std::vector<int> ids;
    while (it->HasNext()) {
        ids.push_back(it->Next());
    }
    EXPECT_EQ((std::vector<int>{5, 2, 9, 7}), ids);
    EXPECT_FALSE(it->HasNext());
}

TEST(EnumerationTest, TableWithOnlyTheFallback)
{
    CNothing const nothing;
    GT::IRangedNumberDescription<int> const& description = nothing.GetDescription();
    EXPECT_EQ(0, description.GetLowerBound());
    EXPECT_EQ(0, description.GetUpperBound());
    // With only the fallback, the default value is 0, and 0 is then refused with both bounds 0.
    EXPECT_EQ(0, nothing.GetValue());
    EXPECT_FALSE(description.Instances()->HasNext());
    try {
        nothing.Create(0);
        ADD_FAILURE() << "0 was accepted";
    } catch (CError const& error) {
        EXPECT_EQ(0, error.mLowerBound);
        EXPECT_EQ(0, error.mUpperBound);
    }
}

TEST(EnumerationTest, DescriptionOverAnyTable)
{
    GT::CStringTable const table({GT::CStringTable::Entry(3, "C")}, GT::CStringTable::Entry(-1, ""));
    // The description and its iterator both take the table directly.
    GT::CEnumerationDescription const description(table);
    EXPECT_EQ(3, description.GetLowerBound());
    EXPECT_EQ(3, description.GetUpperBound());
    GT::CEnumerationDescription::CIterator it(table);
    EXPECT_TRUE(it.HasNext());
    EXPECT_EQ(3, it.Next());
    EXPECT_FALSE(it.HasNext());
}

} // namespace
