/*
 * Gives every text dialog the formatting overload, which builds the text and hands it to the
 * virtual string overload. CTextDialog shows the box through the installed IAlertPresenter. It
 * turns the box type into button labels, takes the heading from string list 200, and keeps the
 * bundle's resources open and the arrow cursor shown while the box is up. It then maps the pressed
 * item back to a result.
 */
#include "UL/Com/TextDialog.h"

#include <cstdarg>

#include "GT/Com/String.h"
#include "GT/Linux/BundleResMap.h"
#include "UL/Com/Cursor.h"
#include "UL/Com/StringList.h"

namespace UL {

std::int32_t ATextDialog::Ask(EType type, EIcon icon, char const* format, ...)
{
    std::string text;
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        text = GT::FormatStringV(format, arguments);
        va_end(arguments);
    }
    // The virtual call lets a derived class's string overload handle formatted texts too.
    return Ask(type, icon, text);
}

std::int32_t ATextDialog::Ask(EType, EIcon, std::string const&)
{
    return ResultOk;
}

namespace {

boost::shared_ptr<IAlertPresenter>& Installed()
{
    static boost::shared_ptr<IAlertPresenter> sPresenter;
    return sPresenter;
}

} // namespace

void SetAlertPresenter(boost::shared_ptr<IAlertPresenter> presenter)
{
    Installed() = presenter;
}

boost::shared_ptr<IAlertPresenter> GetAlertPresenter()
{
    return Installed();
}

CTextDialog::CTextDialog(std::string const& bundleId) : mBundleId(bundleId) {}

IAlertPresenter::CButtons CTextDialog::ButtonTexts(EType type)
{
    IAlertPresenter::CButtons buttons;
    switch (type) {
    case TypeOkCancel:
        buttons.mDefault = "OK";
        buttons.mCancel = "Cancel";
        break;
    case TypeYesNo:
        buttons.mDefault = "Yes";
        buttons.mCancel = "No";
        break;
    case TypeYesNoCancel:
        buttons.mDefault = "Yes";
        buttons.mCancel = "Cancel";
        buttons.mOther = "No";
        break;
    case TypeOk:
    default:
        // A type outside 0 to 3 shows an OK box and answers as one.
        buttons.mDefault = "OK";
        break;
    }
    return buttons;
}

// For example, with TypeYesNoCancel item 3 gives ResultNo and item 2 gives ResultCancel. An
// unexpected positive item, such as 4, answers ResultOk.
std::int32_t CTextDialog::ToResult(EType type, std::int32_t itemHit)
{
    if (itemHit < 0)
        return ResultCancel;
    switch (type) {
    case TypeOkCancel:
        return itemHit == 2 ? ResultCancel : ResultOk;
    case TypeYesNo:
        return itemHit == 1 ? ResultYes : itemHit == 2 ? ResultNo : ResultOk;
    case TypeYesNoCancel:
        return itemHit == 1 ? ResultYes : itemHit == 2 ? ResultCancel : itemHit == 3 ? ResultNo : ResultOk;
    case TypeOk:
    default:
        return ResultOk;
    }
}

std::int32_t CTextDialog::Ask(EType type, EIcon icon, std::string const& text)
{
    // Lives for the whole call, so the resources stay open until the answer is known.
    GT::CBundleResMap resources(mBundleId);
    // The local copy keeps the presenter alive even if another one is installed while the box is
    // up.
    boost::shared_ptr<IAlertPresenter> const presenter = GetAlertPresenter();
    if (!presenter)
        return ResultCancel;
    std::string const heading = GetIndString(kStringListAlert, 1);
    std::int32_t itemHit = -1;
    {
        // The arrow shows above the busy cursor of a surrounding operation
        // while the box waits for the user.
        CArrowCursor arrow;
        // A presenter that throws becomes item -1, which ToResult turns into Cancel.
        try {
            itemHit = presenter->Alert(icon, heading, text, ButtonTexts(type));
        } catch (...) {
            itemHit = -1;
        }
    }
    return ToResult(type, itemHit);
}

} // namespace UL
