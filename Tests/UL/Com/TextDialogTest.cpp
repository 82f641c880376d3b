/*
 * Tests the text dialog through a scripted alert presenter that SetUp installs for each test.
 * CScriptedPresenter records what each alert was asked to show and the top cursor request at that
 * moment, then either answers a chosen item number or throws. Ask turns that item into a result
 * for the dialog type. The string lists are reset first, since the heading comes from them.
 */
#include "UL/Com/TextDialog.h"

#include <string>

#include <gtest/gtest.h>

#include "UL/Com/Cursor.h"
#include "UL/Com/StringList.h"

namespace {

class CScriptedPresenter : public UL::IAlertPresenter {
public:
    std::int32_t Alert(UL::ITextDialog::EIcon icon, std::string const& heading, std::string const& text,
        CButtons const& buttons) override
    {
        mIcon = icon;
        mHeading = heading;
        mText = text;
        mButtons = buttons;
        // -1 means no cursor request was pending when the alert came up; the initial -2 means no
        // alert came at all.
        mTopType = UL::Cursor()->GetRequests().empty() ? -1 : UL::Cursor()->GetRequests().back().mType;
        // Throwing lets a test check the answer Ask gives when the alert fails.
        if (mThrow)
            throw std::runtime_error("no display");
        return mItem;
    }
    std::int32_t mItem = 1;
    bool mThrow = false;
    UL::ITextDialog::EIcon mIcon = UL::ITextDialog::IconNote;
    std::string mHeading;
    std::string mText;
    CButtons mButtons;
    std::int32_t mTopType = -2;
};

class TextDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UL::CStringLists::ResetToDefaults();
        mPresenter.reset(new CScriptedPresenter);
        UL::SetAlertPresenter(mPresenter);
    }
    void TearDown() override { UL::SetAlertPresenter(boost::shared_ptr<UL::IAlertPresenter>()); }

    boost::shared_ptr<CScriptedPresenter> mPresenter;
};

TEST_F(TextDialogTest, EveryButtonOfEveryTypeMapsToItsResult)
{
    using D = UL::ITextDialog;
    struct {
        D::EType type;
        std::int32_t item;
        std::int32_t result;
    } const cases[] = {
        {D::TypeOk, 1, D::ResultOk},
        {D::TypeOk, -1, D::ResultCancel},
        {D::TypeOkCancel, 1, D::ResultOk},
        {D::TypeOkCancel, 2, D::ResultCancel},
        {D::TypeOkCancel, -1, D::ResultCancel},
        {D::TypeYesNo, 1, D::ResultYes},
        {D::TypeYesNo, 2, D::ResultNo},
        {D::TypeYesNo, -1, D::ResultCancel},
        {D::TypeYesNoCancel, 1, D::ResultYes},
        {D::TypeYesNoCancel, 2, D::ResultCancel},
        {D::TypeYesNoCancel, 3, D::ResultNo},
        {D::TypeYesNoCancel, 7, D::ResultOk},
    };
    // Item 1 is the default button, and -1 gives Cancel for each type tried. For yes-no-cancel,
    // item 2 is Cancel and 3 is No, and an item the type does not use, such as 7, gives Ok.
    for (auto const& c : cases) {
        mPresenter->mItem = c.item;
        UL::CTextDialog dialog;
        EXPECT_EQ(c.result, dialog.Ask(c.type, D::IconCaution, std::string("text")))
            << "type " << c.type << " item " << c.item;
    }
}

TEST_F(TextDialogTest, ButtonTextsPutCancelOrNoOnTheDismissingSecondItem)
{
    using D = UL::ITextDialog;
    // The dismissing button goes in mCancel: No for yes-no, Cancel for yes-no-cancel with No moved
    // to mOther, and nothing for a lone OK.
    auto const yesNo = UL::CTextDialog::ButtonTexts(D::TypeYesNo);
    EXPECT_EQ("Yes", yesNo.mDefault);
    EXPECT_EQ("No", yesNo.mCancel);
    auto const three = UL::CTextDialog::ButtonTexts(D::TypeYesNoCancel);
    EXPECT_EQ("Cancel", three.mCancel);
    EXPECT_EQ("No", three.mOther);
    auto const ok = UL::CTextDialog::ButtonTexts(D::TypeOk);
    EXPECT_EQ("OK", ok.mDefault);
    EXPECT_TRUE(ok.mCancel.empty());
}

TEST_F(TextDialogTest, BoxThatCannotBeShownAnswersCancel)
{
    UL::CTextDialog dialog;
    mPresenter->mThrow = true;
    // A presenter that throws gives Cancel, and so does having no presenter at all.
    EXPECT_EQ(UL::ITextDialog::ResultCancel, dialog.Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconNote, "x"));
    UL::SetAlertPresenter(boost::shared_ptr<UL::IAlertPresenter>());
    EXPECT_EQ(UL::ITextDialog::ResultCancel,
        dialog.Ask(UL::ITextDialog::TypeYesNo, UL::ITextDialog::IconNote, std::string("x")));
}

TEST_F(TextDialogTest, FormattingOverloadAndHeading)
{
    UL::CTextDialog dialog;
    // The printf-style overload formats the text; the heading is string 1 of list 200.
    dialog.Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconStop, "Pad %d of %s", 3, "A");
    EXPECT_EQ("Pad 3 of A", mPresenter->mText);
    EXPECT_EQ(UL::GetIndString(200, 1), mPresenter->mHeading);
    EXPECT_FALSE(mPresenter->mHeading.empty());

    // A null format gives empty text.
    dialog.Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconStop, static_cast<char const*>(nullptr));
    EXPECT_EQ("", mPresenter->mText);

    std::string const long_(600, 'x');
    dialog.Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconStop, "%s", long_.c_str());
    // 600 characters come out as 508 bytes, so the formatted text is limited.
    EXPECT_EQ(508u, mPresenter->mText.size());
}

TEST_F(TextDialogTest, ArrowShowsAboveTheBusyCursorWhileTheBoxIsUp)
{
    // The busy cursor request lives for the whole test.
    UL::CWaitCursor busy;
    UL::CTextDialog dialog;
    dialog.Ask(UL::ITextDialog::TypeOk, UL::ITextDialog::IconNote, std::string("x"));
    // While the alert is up, an arrow request sits above the busy one; afterwards only the busy
    // request is left.
    EXPECT_EQ(UL::ICursor::TypeArrow, mPresenter->mTopType);
    EXPECT_EQ(UL::ICursor::TypeBusy, UL::Cursor()->GetRequests().back().mType);
    EXPECT_EQ(1u, UL::Cursor()->GetRequests().size());
}

TEST(ATextDialogTest, BaseShowsNothingAndAnswersOk)
{
    // A subclass that overrides nothing.
    class CPlain : public UL::ATextDialog {
    } plain;
    // The base shows nothing and answers Ok whatever the type.
    EXPECT_EQ(UL::ITextDialog::ResultOk, plain.Ask(UL::ITextDialog::TypeYesNo, UL::ITextDialog::IconNote, "x"));
}

} // namespace
