// The file dialogs' common parts: byte sizes with thousands separators, and
// where and how large the import chooser and the QX-310 folder chooser open.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "Linux/AppTestSupport.h"
#include "Linux/FakeVolumeSourceSupport.h"
#include "Linux/Source/FileChooser.h"
#include "Linux/Source/FileDialogBase.h"
#include "QX/Com/ControllerQx310mk.h"
#include "QX/Com/Domain.h"
#include "QX/Com/Model.h"
#include "UL/Linux/DirectoryDialog.h"

namespace {

TEST(FileDialogBaseTest, ByteSizesGetAThousandsSeparator)
{
    struct {
        std::uint64_t mValue;
        char const* mText;
    } const cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {65536, "65,536"},
        {1234567, "1,234,567"},
        {100000000, "100,000,000"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.mText, CFileDialogBase::GetByteSizeStr(c.mValue)) << c.mValue;
    }
}

// What a user sees of an open file dialog's listing.
struct CListing {
    std::string mFolder;
    int mRowsShown = 0;
    int mRows = 0;
    bool mWholeCells = false;  // no name, size or type elided or cut by the view's edge
    int mSidebarItems = 0;
    bool mSidebarShown = false;
    bool mSidebarWhole = false;  // every place's name shown whole
};

// Reads the listing once the folder's rows have arrived and settled (or
// after 10 s).
CListing ReadListing(QFileDialog* dialog, int expectedRows)
{
    QTreeView* const view = dialog->findChild<QTreeView*>("treeView");
    QListView* const sidebar = dialog->findChild<QListView*>("sidebar");
    CListing listing;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        AppTest::ProcessEvents();
        listing.mFolder = dialog->directory().absolutePath().toStdString();
        QModelIndex const root = view->rootIndex();
        listing.mRows = view->model()->rowCount(root);
        int const rowHeight = listing.mRows > 0 ? view->sizeHintForRow(0) : 0;
        listing.mRowsShown = rowHeight > 0 ? view->viewport()->height() / rowHeight : 0;
        listing.mWholeCells = listing.mRows > 0;
        for (int row = 0; row < listing.mRows; ++row) {
            for (int column = 0; column < 3; ++column) {
                QModelIndex const cell = view->model()->index(row, column, root);
                int const width = view->header()->sectionSize(column);
                bool const whole = view->sizeHintForIndex(cell).width() <= width &&
                    view->header()->sectionViewportPosition(column) + width <= view->viewport()->width();
                listing.mWholeCells = listing.mWholeCells && whole;
            }
        }
        listing.mSidebarItems = sidebar->model()->rowCount();
        listing.mSidebarShown = sidebar->isVisible() && sidebar->width() > 0;
        listing.mSidebarWhole = listing.mSidebarShown;
        for (int row = 0; row < listing.mSidebarItems; ++row) {
            QModelIndex const place = sidebar->model()->index(row, 0);
            listing.mSidebarWhole = listing.mSidebarWhole &&
                static_cast<QAbstractItemView const*>(sidebar)->sizeHintForIndex(place).width() <=
                    sidebar->viewport()->width();
        }
    } while (expectedRows > 0 && (listing.mRows < expectedRows || !listing.mWholeCells || listing.mRowsShown < 15) &&
        std::chrono::steady_clock::now() < deadline);
    return listing;
}

class FileDialogPlacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTest::TestApplication();
        // Qt's file dialogs keep the last folder and the columns' widths in
        // the settings folder, which outlives a run: every run starts as the
        // program's first, before any file dialog has been opened.
        if (char const* const settings = std::getenv("XDG_CONFIG_HOME"))
            QFile::remove(QString::fromUtf8(settings) + "/QtProject.conf");
        mDomain.reset(new QX::CDomain(QX::eTargetQx310mk));
        mModel.reset(new QX::CModel(QX::eTargetQx310mk));
        mController.reset(new QX::CControllerQx310mk(mModel.get(), mDomain->mPlayer.get(), mDomain.get()));
        mCard = mSource->Mount("CARD", mScratch.Path());
        ASSERT_TRUE(GT::MakeDirectory(mHome, false));
        ASSERT_TRUE(GT::MakeDirectory(mSounds, false));
        ASSERT_TRUE(GT::MakeDirectory(mSounds + "/Old QX-310 card", false));
        // Samples of a few hundred KiB with names as long as users give them.
        for (int i = 1; i <= 20; ++i) {
            QFile file(QString::fromStdString(mSounds + "/Long sample name of a kick drum " + std::to_string(i) + ".wav"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(352800 + i));
        }
    }

    // Opens the import chooser and reads its listing; with a file name, goes
    // to the sounds and chooses it, else cancels.
    CListing OpenChooser(std::string const& choose)
    {
        CListing listing;
        AppTest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            listing = ReadListing(dialog, 0);
            if (choose.empty()) {
                dialog->reject();
                return;
            }
            // A place with a long name, as a user adds one to the side panel.
            dialog->setSidebarUrls(dialog->sidebarUrls()
                << QUrl::fromLocalFile(QString::fromStdString(mSounds + "/Old QX-310 card")));
            dialog->setDirectory(QString::fromStdString(mSounds));
            listing = ReadListing(dialog, 21);
            // Typed into the name field, as a user would.
            QLineEdit* const name = dialog->findChild<QLineEdit*>("fileNameEdit");
            AppTest::TypeText(name, choose);
            AppTest::PressKey(name, Qt::Key_Return);
        });
        CFileChooser chooser(*mController, *mDomain->mPlayer, mSource.Volumes().GetSource(), mCard);
        chooser.AskOpenFile(LFileTypeList());
        return listing;
    }

    // Opens the folder chooser with nothing stored and reads where it opens;
    // with a folder, chooses it, else looks at the sounds and cancels, which
    // chooses nothing.
    std::string OpenFolderChooser(std::string const& choose = std::string())
    {
        std::string folder;
        AppTest::WhenModal<QFileDialog>([this, &folder, choose](QFileDialog* dialog) {
            folder = dialog->directory().absolutePath().toStdString();
            if (choose.empty()) {
                dialog->setDirectory(QString::fromStdString(mSounds));
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(choose));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        std::string path;
        UL::CDirectoryDialog().Ask("", "Select QX-310 Card", path);
        return folder;
    }

    GTTest::CScratchFolder mScratch;
    std::string const mHome = mScratch / "home";
    std::string const mSounds = mScratch / "sounds";
    GTTest::CScopedEnvironment mHomeVariable{"HOME", mHome.c_str()};
    AppTest::CScopedFakeVolumeSource mSource;
    VolumeRefNum mCard = 0;
    std::unique_ptr<QX::CDomain> mDomain;
    std::unique_ptr<QX::CModel> mModel;
    std::unique_ptr<QX::CControllerQx310mk> mController;
};

// Before anything is chosen both choosers open in the home folder (each the
// first file dialog of the program, as neither may lean on the other);
// afterwards in the folder of the file or folder chosen last. The chooser
// shows at least 15 whole rows, and its side panel keeps its places.
TEST_F(FileDialogPlacesTest, ChoosersOpenWhereTheLastChoiceWasAndShowFifteenWholeRows)
{
    EXPECT_EQ(mHome, OpenFolderChooser());
    EXPECT_EQ(mHome, OpenChooser("").mFolder);

    CListing const listing = OpenChooser("Long sample name of a kick drum 7.wav");
    EXPECT_EQ(mSounds, listing.mFolder);
    EXPECT_EQ(21, listing.mRows);
    EXPECT_GE(listing.mRowsShown, 15);
    EXPECT_TRUE(listing.mWholeCells);
    EXPECT_TRUE(listing.mSidebarShown);
    EXPECT_TRUE(listing.mSidebarWhole);
    EXPECT_GE(listing.mSidebarItems, 1);
    EXPECT_EQ(static_cast<int>(QFileDialog().sidebarUrls().size()), listing.mSidebarItems);

    EXPECT_EQ(mSounds, OpenChooser("").mFolder);
    EXPECT_EQ(mSounds, OpenFolderChooser());

    std::string const cards = mHome + "/Cards";
    ASSERT_TRUE(GT::MakeDirectory(cards, false));
    ASSERT_TRUE(GT::MakeDirectory(cards + "/QX-310", false));
    OpenFolderChooser(cards + "/QX-310");
    EXPECT_EQ(cards, OpenChooser("").mFolder);
    EXPECT_EQ(cards, OpenFolderChooser());
}

} // namespace
