// The export save dialog on its own (no command of the window opens it): the
// stored name and format, the extension following the format pop-up, and the
// path of a file that does not exist yet.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <memory>

#include "GT/Linux/FileSystem.h"
#include "GT/Linux/IniProfile.h"
#include "GT/Linux/ScratchFolderSupport.h"
#include "Linux/AppTestSupport.h"
#include "Linux/Source/FileDesignator.h"
#include "QX/Com/Domain.h"

namespace {

class FileDesignatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTest::TestApplication();
        mDomain.reset(new QX::CDomain(QX::eTargetQx310mk));
        GT::RemoveFile(GT::CIniProfile::GetFileName());
    }

    // Runs the dialog: the name and format offered, then the pop-up set to
    // the format and the name field read, then Return or Escape.
    void Run(CFileDesignator& designator, std::int32_t format, bool confirm, std::string& offered,
        std::int32_t& offeredFormat, std::string& renamed)
    {
        // The arguments given by value are copied: the dialog runs after Run.
        AppTest::WhenModal<QFileDialog>([&, format, confirm](QFileDialog* dialog) {
            dialog->setDirectory(QString::fromStdString(mScratch.Path()));
            AppTest::ProcessEvents();
            offered = designator.GetEditFileName();
            offeredFormat = designator.GetItemValue(CFileDesignator::kItemFormatPopup);
            designator.SetItemValue(CFileDesignator::kItemFormatPopup, format);
            designator.SimulateItemHit(CFileDesignator::kItemFormatPopup);
            renamed = designator.GetEditFileName();
            QLineEdit* const name = dialog->findChild<QLineEdit*>("fileNameEdit");
            AppTest::PressKey(name, confirm ? Qt::Key_Return : Qt::Key_Escape);
        });
    }

    std::unique_ptr<QX::CDomain> mDomain;
    GTTest::CScratchFolder mScratch;
};

TEST_F(FileDesignatorTest, OffersTheStoredNameAndFormatAndKeepsTheExtensionInStep)
{
    std::string offered;
    std::int32_t format = 0;
    std::string renamed;
    {
        CFileDesignator designator(mDomain.get());
        Run(designator, 1, false, offered, format, renamed);
        EXPECT_FALSE(designator.AskDesignateFile());
    }
    // Cancelled: nothing stored.
    EXPECT_EQ("", GT::CIniProfile().Read("ExportFileName", std::string()));

    {
        CFileDesignator designator(mDomain.get());
        Run(designator, 2, true, offered, format, renamed);
        ASSERT_TRUE(designator.AskDesignateFile());
        EXPECT_EQ("Untitled.aif", offered);
        EXPECT_EQ(1, format);
        EXPECT_EQ("Untitled.wav", renamed);
        EXPECT_FALSE(designator.IsAiffChosen());
        GT::FSSpec spec;
        ASSERT_TRUE(designator.GetFileSpec(spec));
        std::string path;
        ASSERT_TRUE(FSSpecToPath(spec, path));
        EXPECT_EQ(GT::ToAbsoluteName(mScratch.Path()) + "/Untitled.wav", path);
        EXPECT_FALSE(GT::IsFileValid(path));
    }
    EXPECT_EQ("Untitled.wav", GT::CIniProfile().Read("ExportFileName", std::string()));
    EXPECT_EQ(2, GT::CIniProfile().Read("ExportFileType", std::int32_t(0)));

    // The next dialog offers them; choosing the format already chosen
    // renames nothing.
    {
        CFileDesignator designator(mDomain.get());
        Run(designator, 2, false, offered, format, renamed);
        EXPECT_FALSE(designator.AskDesignateFile());
        EXPECT_EQ("Untitled.wav", offered);
        EXPECT_EQ(2, format);
        EXPECT_EQ("Untitled.wav", renamed);
    }

    // Any stored type but 1 reads as WAV.
    GT::CIniProfile().Write("ExportFileType", std::int32_t(7));
    GT::CIniProfile().Write("ExportFileName", std::string("Take"));
    {
        CFileDesignator designator(mDomain.get());
        Run(designator, 1, false, offered, format, renamed);
        designator.AskDesignateFile();
        EXPECT_EQ(2, format);
        EXPECT_EQ("Take.aif", renamed);
    }
}

TEST_F(FileDesignatorTest, PathsOfItemsInExistingFoldersOnly)
{
    std::string path;
    GT::FSSpec spec;
    spec.mPath = mScratch / "Lüfter 1.aif";
    EXPECT_TRUE(FSSpecToPath(spec, path));
    EXPECT_EQ(spec.mPath, path);
    spec.mPath = mScratch / "missing/Kick.wav";
    EXPECT_FALSE(FSSpecToPath(spec, path));
    EXPECT_EQ("", path);
}

} // namespace
