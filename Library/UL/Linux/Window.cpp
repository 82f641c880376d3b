/*
 * Implements the Qt window base. A CWindow is a QMainWindow whose central content widget turns
 * paint, mouse and key events into DrawSelf, HandleMouseSelf and HandleKeyPress calls, each run
 * through Guarded. Panes are child widgets placed in content coordinates and kept by ID. Menus map
 * actions to commands and refresh their enabled state from IsCommandEnabled when opened. Windows
 * are built by ID from a registry of builder functions, and free helpers pick a dialog's owner and
 * centre the dialog over it within the screen's available area.
 */
#include "UL/Linux/Window.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "UL/Linux/Barrier.h"
#include "UL/Linux/Controls.h"
#include "UL/Linux/DrawInfo.h"

namespace UL {

bool CKeyPress::IsEscape() const
{
    return mKey == Qt::Key_Escape;
}

std::int32_t ToMouseModifiers(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // Qt's Control maps to the command bit and Meta to the control bit; a held right button also
    // sets control, so a right click reads like a control-click.
    std::int32_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= CMouseInfo::ModifierShift;
    if (modifiers & Qt::ControlModifier)
        bits |= CMouseInfo::ModifierCommand;
    if ((modifiers & Qt::MetaModifier) || (buttons & Qt::RightButton))
        bits |= CMouseInfo::ModifierControl;
    return bits;
}

QWidget* DialogOwner(QWidget const* dialog)
{
    // Accepts a visible widget other than the dialog and answers its top-level window.
    auto const usable = [dialog](QWidget* widget) {
        return widget != nullptr && widget != dialog && widget->isVisible() ? widget->window() : nullptr;
    };
    // Order of preference: the active modal window, then the active window, then the first visible
    // plain CWindow among the top-level widgets.
    if (QWidget* const modal = usable(QApplication::activeModalWidget()))
        return modal;
    if (QWidget* const active = usable(QApplication::activeWindow()))
        return active;
    for (QWidget* const widget : QApplication::topLevelWidgets())
        if (dynamic_cast<CWindow*>(widget) != nullptr && widget->windowType() == Qt::Window && usable(widget))
            return widget;
    return nullptr;
}

void CenterOnOwner(QWidget* dialog, QWidget const* owner)
{
    QRect const over = owner != nullptr ? owner->frameGeometry() : QRect();
    // Uses the screen under the owner's centre, else the owner's own screen, else the primary
    // screen when there is no owner.
    QScreen* screen = over.isValid() ? QGuiApplication::screenAt(over.center()) : nullptr;
    if (screen == nullptr)
        screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (dialog == nullptr || screen == nullptr)
        return;
    QRect const area = screen->availableGeometry();
    // Until the window manager has framed it a window has no frame: the
    // owner's frame stands in for it.
    QSize frameExtra = dialog->frameGeometry().size() - dialog->size();
    bool const framed = !frameExtra.isNull();
    if (!framed && owner != nullptr)
        frameExtra = owner->frameGeometry().size() - owner->size();
    QRect frame(QPoint(0, 0), dialog->size() + frameExtra);
    // Example: a 400x300 frame centred on an owner at (1000,500) spans 800..1199 by 350..649; on
    // an area ending at x 1099 it slides left until its right edge meets the area's right edge.
    frame.moveCenter(over.isValid() ? over.center() : area.center());
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    // The title bar stays reachable when the dialog is larger than the area.
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    // A window that exists on the display but has no frame yet is placed by
    // its inside, which the frame will surround.
    QPoint place = frame.topLeft();
    // Adds the owner's left and top frame thickness, so the frame that later surrounds the window
    // lands where the frame was computed.
    if (!framed && owner != nullptr && dialog->testAttribute(Qt::WA_WState_Created))
        place += owner->geometry().topLeft() - owner->frameGeometry().topLeft();
    dialog->move(place);
}

// ---- Content ---------------------------------------------------------------

CWindowContent::CWindowContent(CWindow& window) : QWidget(&window), mWindow(window)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CWindowContent::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CDrawInfo const info(&painter, event->region());
    Guarded([&] { mWindow.DrawSelf(info); });
}

void CWindowContent::Deliver(QMouseEvent* event, std::int32_t kind)
{
    QPoint const point = event->position().toPoint();
    // A release reports the button that went up among the held ones.
    Qt::MouseButtons const buttons = event->buttons() | event->button();
    CMouseInfo const info(kind, GT::CPointT<std::int32_t>(point.x(), point.y()),
        ToMouseModifiers(event->modifiers(), buttons));
    Guarded([&] { mWindow.HandleMouseSelf(info); });
    // Accepted so the event does not propagate to the parent widget.
    event->accept();
}

void CWindowContent::mousePressEvent(QMouseEvent* event)
{
    Deliver(event, CMouseInfo::KindDown);
}

void CWindowContent::mouseDoubleClickEvent(QMouseEvent* event)
{
    Deliver(event, CMouseInfo::KindDoubleClick);
}

void CWindowContent::mouseReleaseEvent(QMouseEvent* event)
{
    Deliver(event, CMouseInfo::KindUp);
}

void CWindowContent::mouseMoveEvent(QMouseEvent* event)
{
    Deliver(event, CMouseInfo::KindMove);
}

// ---- Window ----------------------------------------------------------------

CWindow::CWindow(CCommander* superCommander, QWidget* parent)
    : QMainWindow(parent), CCommander(superCommander), mContent(new CWindowContent(*this))
{
    setCentralWidget(mContent);
}

CWindow::~CWindow() {}

CWindow* CWindow::CreateWindow(std::int16_t windowResourceId, CCommander* superCommander)
{
    // Build answers null for an unregistered ID, which then reaches ThrowIfNil.
    CWindow* const window = ThrowIfNil(CWindowResources::Build(windowResourceId, superCommander));
    // A failing FinishCreateSelf deletes the half-built window before rethrowing, so the caller
    // never receives it.
    try {
        window->FinishCreateSelf();
    } catch (...) {
        delete window;
        throw;
    }
    return window;
}

void CWindow::AddPane(PaneIDT id, QWidget* pane, GT::CRectT<std::int32_t> const& frame)
{
    ThrowIfNil(pane);
    // Reparented into the content widget, so pane frames are relative to the content area and not
    // to the menu bar or window frame.
    pane->setParent(mContent);
    pane->setGeometry(ToQRect(frame));
    pane->show();
    // Panes with ID 0 are shown but cannot be found again.
    if (id != 0)
        mPanes[id] = pane;
}

QWidget* CWindow::FindPane(PaneIDT id) const
{
    auto const found = mPanes.find(id);
    return found == mPanes.end() ? nullptr : found->second.data();
}

void CWindow::LinkListenerToControls(IListener* listener)
{
    for (auto const& pane : mPanes)
        if (CControl* const control = dynamic_cast<CControl*>(pane.second.data()))
            control->AddListener(listener);
}

void CWindow::SetContentSize(std::int32_t width, std::int32_t height)
{
    // Fixing the content size and then calling adjustSize sizes the window around the content,
    // menu bar included.
    mContent->setFixedSize(width, height);
    adjustSize();
}

GT::CRectT<std::int32_t> CWindow::CalcLocalFrameRect() const
{
    return GT::CRectT<std::int32_t>(0, 0, mContent->width(), mContent->height());
}

GT::CRectT<std::int32_t> CWindow::GetGlobalBounds() const
{
    QPoint origin = pos();
    // The widget keeps its own copy of the frame's margins, taken when it last
    // moved; a frame that arrives later leaves that copy behind. The native
    // window always has the frame the window manager reported.
    QWindow const* const handle = windowHandle();
    if (isWindow() && isVisible() && handle != nullptr)
        origin = handle->framePosition();
    // Width and height are the widget's, without the frame, so the rect starts at the frame's
    // corner but spans only the inside size.
    return GT::CRectT<std::int32_t>(origin.x(), origin.y(), origin.x() + width(), origin.y() + height());
}

void CWindow::MoveWindowTo(std::int32_t left, std::int32_t top)
{
    move(left, top);
}

void CWindow::SetDescriptor(std::string const& title)
{
    setWindowTitle(QString::fromStdString(title));
}

std::string CWindow::GetDescriptor() const
{
    return windowTitle().toStdString();
}

void CWindow::InvalPortRect(GT::CRectT<std::int32_t> const& rect)
{
    mContent->update(ToQRect(rect));
}

void CWindow::Refresh()
{
    mContent->update();
}

void CWindow::UpdatePort()
{
    mContent->repaint();
}

QMenu* CWindow::AddMenu(std::string const& title, std::vector<CMenuItem> const& items)
{
    QMenu* const menu = menuBar()->addMenu(QString::fromStdString(title));
    for (CMenuItem const& item : items) {
        // A text of "-" stands for a separator and carries no command.
        if (item.mText == "-") {
            menu->addSeparator();
            continue;
        }
        QAction* const action = menu->addAction(QString::fromStdString(item.mText));
        if (!item.mShortcut.empty())
            action->setShortcut(QKeySequence(QString::fromStdString(item.mShortcut)));
        CommandT const command = item.mCommand;
        // A command that appears in several menus keeps only its last action in mActions.
        mActions[command] = action;
        QObject::connect(action, &QAction::triggered, this,
            [this, command] { Guarded([this, command] { ProcessCommand(command); }); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { Guarded([this] { UpdateCommandStatus(); }); });
    // Shortcuts stay live while the menu is closed; ProcessCommand asks
    // again before obeying.
    QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
        for (auto const& entry : mActions)
            entry.second->setEnabled(true);
    });
    return menu;
}

QAction* CWindow::FindCommandAction(CommandT command) const
{
    auto const found = mActions.find(command);
    return found == mActions.end() ? nullptr : found->second;
}

void CWindow::UpdateCommandStatus()
{
    for (auto const& entry : mActions)
        entry.second->setEnabled(IsCommandEnabled(entry.first));
}

void CWindow::DrawSelf(CDrawInfo const&) {}

void CWindow::HandleMouseSelf(CMouseInfo const&) {}

bool CWindow::HandleKeyPress(CKeyPress const&)
{
    return false;
}

void CWindow::AttemptClose()
{
    hide();
}

void CWindow::closeEvent(QCloseEvent* event)
{
    // The window decides for itself; Qt never closes it behind its back.
    event->ignore();
    // Deferred to AttemptClose, whose default only hides the window.
    Guarded([this] { AttemptClose(); });
}

void CWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // A window laid out for one size is never made larger. A window manager
    // may still let it go fullscreen (or maximise it) on request; it is then
    // asked to put the window back as it was, size and place.
    Qt::WindowStates const larger = Qt::WindowFullScreen | Qt::WindowMaximized;
    if ((windowState() & larger) && minimumSize() == maximumSize()) {
        // Deferred through a zero timer so the state is reverted after the current change
        // completes, not from inside it.
        QTimer::singleShot(0, this, [this, larger] { setWindowState(windowState() & ~larger); });
    }
}

void CWindow::keyPressEvent(QKeyEvent* event)
{
    CKeyPress key;
    key.mKey = event->key();
    // Keys use the mouse modifier mapping with no buttons held.
    key.mModifiers = ToMouseModifiers(event->modifiers(), Qt::NoButton);
    key.mText = event->text().toStdString();
    key.mAutoRepeat = event->isAutoRepeat();
    bool handled = false;
    // Unhandled keys go to QMainWindow, so Qt's default handling still receives them.
    Guarded([&] { handled = HandleKeyPress(key); });
    if (handled)
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

// ---- Resources ---------------------------------------------------------------

namespace {

std::map<std::int16_t, CWindowResources::CBuilder>& Builders()
{
    static std::map<std::int16_t, CWindowResources::CBuilder> sBuilders;
    return sBuilders;
}

} // namespace

void CWindowResources::Register(std::int16_t windowResourceId, CBuilder builder)
{
    // Registering an ID again replaces its builder.
    Builders()[windowResourceId] = builder;
}

bool CWindowResources::IsRegistered(std::int16_t windowResourceId)
{
    return Builders().count(windowResourceId) != 0;
}

CWindow* CWindowResources::Build(std::int16_t windowResourceId, CCommander* superCommander)
{
    auto const found = Builders().find(windowResourceId);
    // An empty builder answers null here, although IsRegistered counts it.
    if (found == Builders().end() || !found->second)
        return nullptr;
    return found->second(superCommander);
}

} // namespace UL
