#pragma once

// The message box: one text shown with an icon and one to three buttons; the
// answer says which button was pressed. A box that cannot be shown (no
// presenter installed, no display) answers Cancel, which every caller reads
// as a refusal.

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

namespace UL {

class ITextDialog {
public:
    enum EType : std::int32_t {
        TypeOk = 0,
        TypeOkCancel = 1,
        TypeYesNo = 2,
        TypeYesNoCancel = 3
    };
    // Any other value shows a plain box without an icon.
    enum EIcon : std::int32_t {
        IconNote = 0,
        IconCaution = 1,
        IconStop = 2,
        IconPlain = 3
    };
    enum EResult : std::int32_t {
        ResultOk = 0,
        ResultCancel = 1,
        ResultYes = 2,
        ResultNo = 3
    };

    virtual ~ITextDialog() {}
    virtual std::int32_t Ask(EType type, EIcon icon, char const* format, ...) = 0;
    virtual std::int32_t Ask(EType type, EIcon icon, std::string const& text) = 0;
};

// Implements the formatting overload once for every text dialog.
class ATextDialog : public ITextDialog {
public:
    // printf rules, at most 508 characters; a null format gives an empty text.
    std::int32_t Ask(EType type, EIcon icon, char const* format, ...) override
        __attribute__((format(printf, 4, 5)));
    // Shows nothing and answers OK; derived classes replace it.
    std::int32_t Ask(EType type, EIcon icon, std::string const& text) override;
};

// The box's screen side, installed by the application. It shows a modal box
// and answers the item pressed: 1 the default button, 2 the cancel button,
// 3 the other button (see CTextDialog::ButtonTexts), or a negative number when
// the box could not be shown. Dismissing the box (Escape, its close button)
// answers item 2 when the box has a second button, else item 1.
class IAlertPresenter {
public:
    struct CButtons {
        std::string mDefault;  // item 1
        std::string mCancel;   // item 2, empty for none
        std::string mOther;    // item 3, empty for none
    };
    virtual ~IAlertPresenter() {}
    virtual std::int32_t Alert(ITextDialog::EIcon icon, std::string const& heading, std::string const& text,
        CButtons const& buttons) = 0;
};

// Installs the presenter (a null pointer: boxes cannot be shown again).
void SetAlertPresenter(boost::shared_ptr<IAlertPresenter> presenter);
boost::shared_ptr<IAlertPresenter> GetAlertPresenter();

class CTextDialog : public ATextDialog {
public:
    // The bundle whose resources are kept open while the box is up; the
    // application's own resources for an empty identifier.
    explicit CTextDialog(std::string const& bundleId = std::string());

    using ATextDialog::Ask;
    std::int32_t Ask(EType type, EIcon icon, std::string const& text) override;

    // The button texts of a box type, item 1 to 3.
    static IAlertPresenter::CButtons ButtonTexts(EType type);
    // The answer for the item pressed (negative: the box was not shown).
    static std::int32_t ToResult(EType type, std::int32_t itemHit);

private:
    std::string mBundleId;
};

} // namespace UL
