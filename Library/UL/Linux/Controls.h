#pragma once

// Controls: a push button, a pop-up button with 1-based values (0 = none) and
// a caption. Each broadcasts its value message when the user acts on it;
// setting a value or the items from code broadcasts nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "UL/Linux/Broadcaster.h"

namespace UL {

class CControl : public CBroadcaster {
public:
    explicit CControl(MessageT valueMessage) : mValueMessage(valueMessage) {}

    MessageT GetValueMessage() const { return mValueMessage; }
    void SetValueMessage(MessageT message) { mValueMessage = message; }
    virtual std::int32_t GetValue() const = 0;
    // Never broadcasts.
    virtual void SetValue(std::int32_t value) = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual bool IsEnabled() const = 0;
    void SetEnabled(bool enabled)
    {
        if (enabled)
            Enable();
        else
            Disable();
    }
    // Broadcasts the value message with a pointer to the value.
    void BroadcastValueMessage();
    // Acts as a click of the user would: a button broadcasts its message.
    virtual void SimulateHotSpotClick(std::int16_t part) = 0;

private:
    MessageT mValueMessage;
};

class CPushButton : public QPushButton, public CControl {
public:
    CPushButton(MessageT valueMessage, std::string const& title, QWidget* parent = nullptr);

    std::int32_t GetValue() const override { return 0; }
    void SetValue(std::int32_t) override {}
    void Enable() override { setEnabled(true); }
    void Disable() override { setEnabled(false); }
    bool IsEnabled() const override { return isEnabled(); }
    void SimulateHotSpotClick(std::int16_t part) override;

    void SetDescriptor(std::string const& title);
    std::string GetDescriptor() const;
};

class CPopupButton : public QComboBox, public CControl {
public:
    explicit CPopupButton(MessageT valueMessage, QWidget* parent = nullptr);

    // 1-based item number; 0 when no item is selected.
    std::int32_t GetValue() const override;
    // Selects item value (0 or out of range: none), without broadcasting.
    void SetValue(std::int32_t value) override;
    void Enable() override { setEnabled(true); }
    void Disable() override { setEnabled(false); }
    bool IsEnabled() const override { return isEnabled(); }
    void SimulateHotSpotClick(std::int16_t part) override;

    // Replaces the items (an empty list leaves an empty menu). The value is
    // kept when it still names an item, else it becomes 0. Broadcasts nothing.
    void SetMenuItems(std::vector<std::string> const& items);
    std::vector<std::string> GetMenuItems() const;
    std::int32_t GetItemCount() const { return count(); }

    // Called just before the menu opens (the menu may be rebuilt there).
    virtual void BeforePopup();
    void SetBeforePopupHook(std::function<void()> hook) { mBeforePopupHook = hook; }
    // Called after the user chose an item in the open menu; broadcasts the
    // value message by default.
    virtual void ChoiceMade();

    void showPopup() override;

protected:
    // A closed pop-up changes only through its menu: the wheel, the moving
    // keys and typed letters leave it as it is, and Space, Enter or Alt+Down
    // open the menu.
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> mBeforePopupHook;
};

class CCaption : public QLabel {
public:
    explicit CCaption(std::string const& text = std::string(), QWidget* parent = nullptr);
    void SetDescriptor(std::string const& text);
    std::string GetDescriptor() const;
};

} // namespace UL
