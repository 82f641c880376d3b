/*
 * Tests state bitmaps, pictures holding a strip of equal cells, against a fake picture loader that
 * SetUp installs for each test. CFakeLoader serves pictures of given sizes by full path, records
 * every path asked for, and returns null for unknown paths. Each CFakePicture it makes writes its
 * Draw calls into the loader's shared copy list, so a test can read which part of the picture was
 * drawn where. The tests check cell sizes and source points for each layout, missing and unloaded
 * pictures, and a state count of zero.
 */
#include "UL/Com/StateBitmap.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records one Draw call: where it went, how much was copied and from where in the picture.
struct CCopy {
    GT::CPointT<std::int32_t> destination;
    GT::CSizeT<std::int32_t> size;
    GT::CPointT<std::int32_t> source;
};

class CFakePicture : public UL::IPicture {
public:
    CFakePicture(GT::CSizeT<std::int32_t> size, std::vector<CCopy>& copies) : mSize(size), mCopies(copies) {}
    GT::CSizeT<std::int32_t> GetSize() const override { return mSize; }
    void Draw(UL::ADrawInfo const&, GT::CPointT<std::int32_t> const& destination, GT::CSizeT<std::int32_t> const& size,
        GT::CPointT<std::int32_t> const& source) const override
    {
        mCopies.push_back(CCopy{destination, size, source});
    }

private:
    GT::CSizeT<std::int32_t> mSize;
    std::vector<CCopy>& mCopies;
};

class CFakeLoader : public UL::IPictureLoader {
public:
    boost::shared_ptr<UL::IPicture> Load(std::string const& path) override
    {
        mPaths.push_back(path);
        auto const found = mFiles.find(path);
        if (found == mFiles.end())
            return boost::shared_ptr<UL::IPicture>();
        // The picture keeps a reference to mCopies, so the loader must outlive it.
        return boost::shared_ptr<UL::IPicture>(new CFakePicture(found->second, mCopies));
    }
    std::map<std::string, GT::CSizeT<std::int32_t>> mFiles;
    std::vector<std::string> mPaths;
    std::vector<CCopy> mCopies;
};

class CNoRegion : public UL::ADrawInfo {
public:
    // Answers false for every rectangle; the layout test still expects each DrawState to make one
    // copy.
    bool IntersectsDrawRegion(GT::CRectT<std::int32_t> const&) const override { return false; }
};

class StateBitmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mLoader.reset(new CFakeLoader);
        UL::SetPictureLoader(mLoader);
    }
    // Removes the global loader so later tests start without this one.
    void TearDown() override { UL::SetPictureLoader(boost::shared_ptr<UL::IPictureLoader>()); }
    boost::shared_ptr<CFakeLoader> mLoader;
};

TEST_F(StateBitmapTest, CellsAndSourcesForEveryLayout)
{
    struct {
        std::int32_t count;
        bool horizontal;
        bool doubled;
        GT::CSizeT<std::int32_t> picture;
        GT::CSizeT<std::int32_t> cell;
        std::int32_t state;
        GT::CPointT<std::int32_t> source;
    } const cases[] = {
        {64, false, false, {640, 480}, {640, 7}, 3, {0, 21}},
        {4, true, true, {400, 100}, {100, 50}, 3, {300, 0}},
        {4, true, false, {400, 100}, {100, 100}, 2, {200, 0}},
        {5, false, true, {60, 100}, {30, 20}, 4, {0, 80}},
    };
    UL::CStateBitmapFactory factory("/res/Bitmap/");
    CNoRegion info;
    // The cell divides the picture along the strip's direction by the state count, truncating, and
    // doubled halves the other side. In the first case 480 / 64 = 7 rows high, so state 3 starts
    // at y 21. In the second, 400 / 4 = 100 wide and 100 / 2 = 50 high, so state 3 is at x 300. In
    // the last, 100 / 5 = 20 high and 60 / 2 = 30 wide, so state 4 is at y 80.
    for (auto const& c : cases) {
        mLoader->mFiles["/res/Bitmap/Pads.bmp"] = c.picture;
        mLoader->mCopies.clear();
        // The factory joins its directory, the name and .bmp into the path that Create asks the
        // loader for.
        boost::shared_ptr<UL::AStateBitmap> bitmap = factory.Create("Pads", c.count, c.horizontal, c.doubled);
        ASSERT_TRUE(bitmap->Create(factory.GetDirectoryPathName()));
        EXPECT_EQ(c.cell, bitmap->GetStateSize());
        EXPECT_EQ(c.picture, bitmap->GetSize());
        bitmap->DrawState(info, GT::CPointT<std::int32_t>(7, 9), c.state);
        // Each draw copies exactly one cell, of the cell's size, from the state's source to the
        // given point.
        ASSERT_EQ(1u, mLoader->mCopies.size());
        EXPECT_EQ(c.source, mLoader->mCopies[0].source);
        EXPECT_EQ(c.cell, mLoader->mCopies[0].size);
        EXPECT_EQ(GT::CPointT<std::int32_t>(7, 9), mLoader->mCopies[0].destination);
    }
    EXPECT_EQ("/res/Bitmap/Pads.bmp", mLoader->mPaths.back());
}

TEST_F(StateBitmapTest, MissingFileLeavesTheBitmapUnloadedAndSilent)
{
    UL::CStateBitmapFactory factory("/res/Bitmap/");
    boost::shared_ptr<UL::AStateBitmap> bitmap = factory.Create("Background", 1, false, false);
    // The loader answers null for an unknown path, so Create fails, the cell size is 0 by 0 and
    // drawing copies nothing.
    EXPECT_FALSE(bitmap->Create(factory.GetDirectoryPathName()));
    EXPECT_EQ(GT::CSizeT<std::int32_t>(0, 0), bitmap->GetStateSize());
    CNoRegion info;
    bitmap->DrawState(info, GT::CPointT<std::int32_t>(), 0);
    EXPECT_TRUE(mLoader->mCopies.empty());

    // Loaded once, then unloaded: the sizes stay, drawing stops.
    mLoader->mFiles["/res/Bitmap/Background.bmp"] = GT::CSizeT<std::int32_t>(300, 200);
    ASSERT_TRUE(bitmap->Create(factory.GetDirectoryPathName()));
    bitmap->Destroy();
    EXPECT_EQ(GT::CSizeT<std::int32_t>(300, 200), bitmap->GetStateSize());
    bitmap->DrawState(info, GT::CPointT<std::int32_t>(), 0);
    EXPECT_TRUE(mLoader->mCopies.empty());

    // No loader at all: nothing loads.
    UL::SetPictureLoader(boost::shared_ptr<UL::IPictureLoader>());
    // With no loader installed, Create fails even for a path it loaded before.
    EXPECT_FALSE(bitmap->Create(factory.GetDirectoryPathName()));
}

TEST_F(StateBitmapTest, ZeroStateCountGivesAnEmptyCellInsteadOfDividingByZero)
{
    mLoader->mFiles["/b/X.bmp"] = GT::CSizeT<std::int32_t>(10, 10);
    UL::CStateBitmap bitmap("X", 0, false, false);
    EXPECT_TRUE(bitmap.Create("/b/"));
    // The height of 10 divided among zero states gives a cell 0 high rather than a fault; the
    // width stays 10.
    EXPECT_EQ(GT::CSizeT<std::int32_t>(10, 0), bitmap.GetStateSize());
}

} // namespace
