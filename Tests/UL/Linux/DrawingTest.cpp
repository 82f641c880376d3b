// Pictures on Qt: a state bitmap read from a BMP file and drawn cell by cell,
// the drawing information's region, and the bundle icon view.

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "GT/Linux/FileSystem.h"
#include "UL/Com/StateBitmap.h"
#include "UL/Linux/Application.h"
#include "UL/Linux/BundleIconView.h"
#include "UL/Linux/DrawInfo.h"

namespace {

// Builds one QApplication on first call and keeps it for the whole test run. argc and argv are
// static because Qt keeps referring to them for as long as the application lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "DrawingTest";
    static char* argv[] = {name, nullptr};
    static QApplication* sApp = new QApplication(argc, argv);
    return *sApp;
}

std::string PrivateFolder(char const* name)
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Falls back to a path that cannot be created when XDG_RUNTIME_DIR is unset. The mkpath result
    // is ignored, so the first save into the folder fails its ASSERT. The path ends with a slash,
    // so callers append file names to it directly.
    std::string const path = std::string(runtime != nullptr ? runtime : "/nonexistent") + "/" + name + "/";
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

QColor CellColour(int state)
{
    // Hue moves 37 degrees and value 10 per state: state 0 gives hue 0 and value 100, and state 3
    // gives hue 111 and value 130. With saturation 200 no cell is white or black, so the checks
    // can tell cell pixels from the marker and the background.
    return QColor::fromHsv((state * 37) % 360, 200, 100 + state * 10);
}

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before any widget or painter is made. The factories are
        // installed for each test and removed in TearDown, so no test inherits another's.
        App();
        UL::InstallQtFactories();
    }
    void TearDown() override { UL::UninstallQtFactories(); }
};

TEST_F(DrawingTest, StateBitmapDrawsEachCellFromItsFile)
{
    // Four 6 x 5 cells stacked top to bottom, each of its own colour, with a
    // one-pixel marker at each cell's top left.
    std::string const folder = PrivateFolder("bitmaps");
    // The picture is 20 rows tall, so cell k takes rows 5k to 5k+4.
    QImage picture(6, 20, QImage::Format_RGB32);
    for (int state = 0; state < 4; ++state) {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                picture.setPixelColor(x, state * 5 + y, CellColour(state));
        picture.setPixelColor(0, state * 5, Qt::white);
    }
    // The factory is asked for "Cells" with 4 states. The expected 6 x 5 state size is the
    // picture's height of 20 split into 4.
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "Cells.bmp"), "BMP"));

    UL::CStateBitmapFactory factory(folder);
    boost::shared_ptr<UL::AStateBitmap> bitmap = factory.Create("Cells", 4, false, false);
    ASSERT_TRUE(bitmap->Create(factory.GetDirectoryPathName()));
    EXPECT_EQ(GT::CSizeT<std::int32_t>(6, 5), bitmap->GetStateSize());

    // Cells are drawn at x = state * 10 + 2 and y = 3, so each covers 6 columns and rows 3 to 7,
    // with black columns between cells.
    QImage target(40, 10, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        UL::CDrawInfo const info(&painter, QRegion(target.rect()));
        for (int state = 0; state < 4; ++state)
            bitmap->DrawState(info, GT::CPointT<std::int32_t>(state * 10 + 2, 3), state);
    }
    for (int state = 0; state < 4; ++state) {
        int const left = state * 10 + 2;
        // For state 2, left is 22. The marker is at (22, 3), the cell's last pixel is (27, 7), and
        // both (28, 7) and (22, 8) must stay black.
        EXPECT_EQ(QColor(Qt::white).rgb(), target.pixel(left, 3)) << state;
        EXPECT_EQ(CellColour(state).rgb(), target.pixel(left + 5, 7)) << state;
        EXPECT_EQ(QColor(Qt::black).rgb(), target.pixel(left + 6, 7)) << state;  // nothing beyond the cell
        EXPECT_EQ(QColor(Qt::black).rgb(), target.pixel(left, 8)) << state;
    }

    // A file that is not a picture loads nothing and draws nothing.
    QFile junk(QString::fromStdString(folder + "Junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("BM not really");
    junk.close();
    // The file starts like a bitmap but holds no valid picture.
    boost::shared_ptr<UL::AStateBitmap> broken = factory.Create("Junk", 4, false, false);
    EXPECT_FALSE(broken->Create(factory.GetDirectoryPathName()));
    // After a failed load the state size stays 0 x 0.
    EXPECT_EQ(GT::CSizeT<std::int32_t>(0, 0), broken->GetStateSize());
}

TEST_F(DrawingTest, DrawInfoRegionFollowsTheWindowAndTheClip)
{
    QWidget window;
    window.resize(200, 100);
    GT::CRectT<std::int32_t> const outside(300, 300, 340, 340);
    GT::CRectT<std::int32_t> const inside(10, 10, 20, 20);
    // Rectangles here are left, top, right, bottom. A clip lying wholly outside the 200 x 100
    // window leaves an empty region.
    UL::CDrawInfo const clipped(nullptr, &window, &outside);
    EXPECT_TRUE(clipped.GetRegion().isEmpty());
    EXPECT_FALSE(clipped.IntersectsDrawRegion(inside));
    // With no clip, the region is the whole window. The rectangle starting at x = 200 misses it
    // because the window covers x from 0 to 199.
    UL::CDrawInfo const whole(nullptr, &window, nullptr);
    EXPECT_TRUE(whole.IntersectsDrawRegion(inside));
    EXPECT_FALSE(whole.IntersectsDrawRegion(GT::CRectT<std::int32_t>(200, 0, 210, 10)));  // right edge is outside
    // With no window, the region is empty even when a clip is given.
    UL::CDrawInfo const none(nullptr, nullptr, &inside);
    EXPECT_TRUE(none.GetRegion().isEmpty());
}

TEST_F(DrawingTest, BundleIconViewLoadsTheIcnsNamedPicture)
{
    std::string const folder = PrivateFolder("bundle");
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // PNG data is saved under the .icns name. The view is expected to read the picture whatever
    // the extension says.
    ASSERT_TRUE(icon.save(QString::fromStdString(folder + "App.icns"), "PNG"));
    // The trailing slash that PrivateFolder adds is dropped before the path is stored as the
    // resource directory.
    UL::CBundleIconView::sResourceDirectory = folder.substr(0, folder.size() - 1);

    UL::CBundleIconView view;
    view.resize(64, 64);
    EXPECT_TRUE(view.LoadBundleIcnsFile("App.icns", false));
    EXPECT_TRUE(view.HasIcon());
    EXPECT_TRUE(view.LoadBundleIcnsFile("App.ICNS", true));
    EXPECT_TRUE(view.LoadBundleIcnsFile("App", false));
    // The 64 x 64 view's centre pixel must be red, so the icon is drawn over the middle of the
    // view.
    QImage const shown = view.grab().toImage();
    EXPECT_EQ(QColor(Qt::red).rgb(), shown.pixel(32, 32));

    // Each of these names fails to load and also leaves the view with no icon, even though an icon
    // was loaded before.
    for (char const* name : {".icns", "", "Missing.icns", "../bundle/App.icns"}) {
        EXPECT_FALSE(view.LoadBundleIcnsFile(name, true)) << name;
        EXPECT_FALSE(view.HasIcon());
    }
    EXPECT_FALSE(view.LoadBundleIcnsFile(nullptr, true));
    // The static directory is cleared so later tests do not look in this folder.
    UL::CBundleIconView::sResourceDirectory.clear();
}

TEST_F(DrawingTest, ResourcesBesideTheProgramFitThePadLayout)
{
    // The pad matrix lays 3 rows of 4 pads out with a 5-pixel margin and
    // 10-pixel gaps over the background.
    UL::CStateBitmapFactory factory(GT::GetModuleDirectoryNameX() + "/Bitmap/");
    boost::shared_ptr<UL::AStateBitmap> pads = factory.Create("Pads64", 64, false, false);
    boost::shared_ptr<UL::AStateBitmap> background = factory.Create("Background", 1, false, false);
    ASSERT_TRUE(pads->Create(factory.GetDirectoryPathName()));
    ASSERT_TRUE(background->Create(factory.GetDirectoryPathName()));
    GT::CSizeT<std::int32_t> const cell = pads->GetStateSize();
    EXPECT_EQ(cell.width, cell.height);
    // All 64 states are stacked in one column, so the strip is 64 cells tall.
    EXPECT_EQ(64 * cell.height, pads->GetSize().height);
    // 2 * 5 + 4 * 64 + 3 * 10 = 296 for a 64-pixel cell, and the height works out to 222 the same
    // way.
    EXPECT_EQ(2 * 5 + 4 * cell.width + 3 * 10, background->GetSize().width);
    EXPECT_EQ(2 * 5 + 3 * cell.height + 2 * 10, background->GetSize().height);

    // The four looks of one pad differ, and every cell of a look is drawn.
    QImage const picture(QString::fromStdString(factory.GetDirectoryPathName() + "Pads64.bmp"));
    ASSERT_FALSE(picture.isNull());
    // For a 64-pixel cell this is point (32, 16), inside the pad's body.
    QPoint const middle(cell.width / 2, cell.height / 4);
    QRgb const plain = picture.pixel(middle + QPoint(0, 5 * cell.height));
    // State 5 is pad 6 in the plain group; state 21 is the same pad in the group that holds a
    // sample.
    QRgb const lit = picture.pixel(middle + QPoint(0, (16 + 5) * cell.height));
    EXPECT_NE(plain, lit);
    // Row 1 of state 37, a focused cell, falls inside the focus ring. Row 1 of plain state 5 is
    // still the matrix colour, because a plain pad's edge starts 2 pixels in.
    QRgb const focusedEdge = picture.pixel(QPoint(cell.width / 2, (32 + 5) * cell.height + 1));
    QRgb const plainEdge = picture.pixel(QPoint(cell.width / 2, 5 * cell.height + 1));
    EXPECT_NE(focusedEdge, plainEdge);

    UL::CBundleIconView view;
    EXPECT_TRUE(view.LoadBundleIcnsFile("App.icns", false));
}

} // namespace
