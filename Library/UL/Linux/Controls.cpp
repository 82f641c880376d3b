/*
 * Wraps Qt buttons, combo boxes and labels as controls that broadcast their value message. User
 * clicks and menu choices reach BroadcastValueMessage inside the exception barrier. Values and
 * items set from code change with Qt signals blocked.
 */
#include "UL/Linux/Controls.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include "UL/Linux/Barrier.h"

namespace UL {

void CControl::BroadcastValueMessage()
{
    std::int32_t value = GetValue();
    // Listeners get a pointer to this local copy, which is valid only during the broadcast call.
    BroadcastMessage(mValueMessage, &value);
}

CPushButton::CPushButton(MessageT valueMessage, std::string const& title, QWidget* parent)
    : QPushButton(QString::fromStdString(title), parent), CControl(valueMessage)
{
    // The clicked signal also fires for click(), so SimulateHotSpotClick broadcasts the same way a
    // user's click does.
    QObject::connect(this, &QPushButton::clicked, this, [this] { Guarded([this] { BroadcastValueMessage(); }); });
}

void CPushButton::SimulateHotSpotClick(std::int16_t)
{
    if (isEnabled())
        click();
}

void CPushButton::SetDescriptor(std::string const& title)
{
    setText(QString::fromStdString(title));
}

std::string CPushButton::GetDescriptor() const
{
    return text().toStdString();
}

CPopupButton::CPopupButton(MessageT valueMessage, QWidget* parent) : QComboBox(parent), CControl(valueMessage)
{
    // Only a choice of the user is reported; changes made by code are not.
    QObject::connect(this, &QComboBox::activated, this, [this](int) { Guarded([this] { ChoiceMade(); }); });
}

std::int32_t CPopupButton::GetValue() const
{
    // Qt's index -1 for no selection becomes 0; index 2 becomes value 3.
    return currentIndex() + 1;
}

void CPopupButton::SetValue(std::int32_t value)
{
    // The earlier blocking state is restored afterwards, so a caller that had already blocked
    // signals stays blocked.
    bool const blocked = blockSignals(true);
    // With three items, value 3 selects index 2, while 0 or 4 selects index -1, that is nothing.
    setCurrentIndex(value >= 1 && value <= count() ? value - 1 : -1);
    blockSignals(blocked);
}

void CPopupButton::SimulateHotSpotClick(std::int16_t)
{
    if (isEnabled())
        Guarded([this] { ChoiceMade(); });
}

void CPopupButton::SetMenuItems(std::vector<std::string> const& items)
{
    // The value is read before clear() empties the list; value 2 survives only if the new list has
    // at least two items.
    std::int32_t const value = GetValue();
    bool const blocked = blockSignals(true);
    clear();
    for (std::string const& item : items)
        addItem(QString::fromStdString(item));
    setCurrentIndex(value >= 1 && value <= count() ? value - 1 : -1);
    blockSignals(blocked);
}

std::vector<std::string> CPopupButton::GetMenuItems() const
{
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i)
        items.push_back(itemText(i).toStdString());
    return items;
}

void CPopupButton::BeforePopup()
{
    if (mBeforePopupHook)
        mBeforePopupHook();
}

void CPopupButton::ChoiceMade()
{
    BroadcastValueMessage();
}

void CPopupButton::showPopup()
{
    // Items rebuilt in BeforePopup are the ones the menu shows; if it throws, the exception is
    // reported and the menu still opens.
    Guarded([this] { BeforePopup(); });
    QComboBox::showPopup();
}

void CPopupButton::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void CPopupButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        showPopup();
        event->accept();
        return;
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier)
            showPopup();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        event->accept();
        return;
    default:
        break;
    }
    // Qt's own search by typed letters would choose an item too.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

CCaption::CCaption(std::string const& text, QWidget* parent) : QLabel(parent)
{
    // Captions show names (a progress text may hold a file's), never markup.
    setTextFormat(Qt::PlainText);
    setText(QString::fromStdString(text));
}

void CCaption::SetDescriptor(std::string const& text)
{
    setText(QString::fromStdString(text));
}

std::string CCaption::GetDescriptor() const
{
    return text().toStdString();
}

} // namespace UL
