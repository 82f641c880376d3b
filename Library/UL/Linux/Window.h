#pragma once

// Windows of the layer: a top-level window with a menu bar and a content area
// in which panes sit at fixed positions and are found by their four-character
// id. The content area's coordinates are the window's drawing and mouse
// coordinates. Paint, mouse, key and close reach the window through virtual
// hooks, each behind the exception barrier.
//
// Windows are made from "window resources": builder functions registered by
// id (CWindowResources), as the application registers its main window and
// about box; CreateWindow runs the builder and then FinishCreateSelf.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "UL/Com/Exception.h"
#include "UL/Com/MouseEvent.h"
#include "UL/Linux/Broadcaster.h"
#include "UL/Linux/Commander.h"

class QAction;
class QMenu;

namespace UL {

class CDrawInfo;
class CWindow;

// A key press as the window sees it.
struct CKeyPress {
    std::int32_t mKey = 0;        // Qt's key code
    std::int32_t mModifiers = 0;  // CMouseInfo's modifier bits
    std::string mText;
    bool mAutoRepeat = false;
    bool IsEscape() const;
};

struct CMenuItem {
    std::string mText;      // "-" makes a separator
    CommandT mCommand = 0;
    std::string mShortcut;  // a Qt key sequence text such as "Ctrl+Q"; empty for none
};

// The drawing surface of a window: its content area.
class CWindowContent : public QWidget {
public:
    explicit CWindowContent(CWindow& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Deliver(QMouseEvent* event, std::int32_t kind);
    CWindow& mWindow;
};

class CWindow : public QMainWindow, public CCommander {
public:
    explicit CWindow(CCommander* superCommander = nullptr, QWidget* parent = nullptr);
    ~CWindow() override;

    // Builds the window registered under the id, then FinishCreateSelf;
    // throws the nil-pointer error when no builder is registered or the
    // builder makes nothing.
    static CWindow* CreateWindow(std::int16_t windowResourceId, CCommander* superCommander);
    // Runs once after a builder made the window.
    virtual void FinishCreateSelf() {}

    // ---- Panes ----
    // Places the widget in the content area with that frame {left, top,
    // right, bottom} and registers it under the id (0: not registered).
    void AddPane(PaneIDT id, QWidget* pane, GT::CRectT<std::int32_t> const& frame);
    // The pane with that id, or null.
    QWidget* FindPane(PaneIDT id) const;
    // The pane as the class; a missing pane or one of another class raises
    // the nil-pointer error.
    template <typename T>
    T* FindPaneByID(PaneIDT id) const
    {
        return ThrowIfNil(dynamic_cast<T*>(FindPane(id)));
    }
    // Makes the listener listen to every control among the panes.
    void LinkListenerToControls(IListener* listener);

    // ---- Geometry and drawing ----
    void SetContentSize(std::int32_t width, std::int32_t height);
    // The content area in its own coordinates: {0, 0, width, height}.
    GT::CRectT<std::int32_t> CalcLocalFrameRect() const;
    // The window's position and size on the screen.
    GT::CRectT<std::int32_t> GetGlobalBounds() const;
    void MoveWindowTo(std::int32_t left, std::int32_t top);
    void SetDescriptor(std::string const& title);
    std::string GetDescriptor() const;
    // Marks the rectangle (content coordinates) for redrawing.
    void InvalPortRect(GT::CRectT<std::int32_t> const& rect);
    // Marks the whole content for redrawing.
    void Refresh();
    // Redraws what is marked at once.
    void UpdatePort();
    CWindowContent* GetContent() const { return mContent; }

    // ---- Menus ----
    // Adds a menu to the window's menu bar. Enabling is asked of the
    // commander chain (FindCommandStatus) when the menu is about to show and
    // before a chosen command is obeyed.
    QMenu* AddMenu(std::string const& title, std::vector<CMenuItem> const& items);
    // The action of a command (for tests and shortcuts), or null.
    QAction* FindCommandAction(CommandT command) const;
    // Asks the chain about every menu command and enables its action.
    void UpdateCommandStatus();

    // ---- Hooks ----
    // Draws the window's own content (panes draw themselves).
    virtual void DrawSelf(CDrawInfo const& info);
    // Mouse: kind 0 down, 2 the second click of a double click, 1 up, 3 move
    // or drag; point in content coordinates.
    virtual void HandleMouseSelf(CMouseInfo const& info);
    // True when the key was handled.
    virtual bool HandleKeyPress(CKeyPress const& key);
    // The close box; hides the window by default.
    virtual void AttemptClose();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CWindowContent* mContent;
    std::map<PaneIDT, QPointer<QWidget>> mPanes;
    std::map<CommandT, QAction*> mActions;
};

class CWindowResources {
public:
    typedef std::function<CWindow*(CCommander* superCommander)> CBuilder;
    static void Register(std::int16_t windowResourceId, CBuilder builder);
    static bool IsRegistered(std::int16_t windowResourceId);
    // The builder's window, or null when none is registered.
    static CWindow* Build(std::int16_t windowResourceId, CCommander* superCommander);
};

// The window a new dialog belongs to: the modal window in front, else the
// active window, else the first shown document window (never the dialog
// itself); null when no window is shown.
QWidget* DialogOwner(QWidget const* dialog = nullptr);
// Moves the top-level dialog so that it is centred on the owner (on the
// screen without one) and lies wholly on the available area of that screen.
void CenterOnOwner(QWidget* dialog, QWidget const* owner);

// CMouseInfo's modifier bits from Qt's: Shift gives shift, Ctrl the command
// bit, Meta or a right button the control bit.
std::int32_t ToMouseModifiers(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

} // namespace UL
