// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Form.h"

#include "WindowSystem.h"

#include <QScreen>
#include <QShowEvent>
#include <QWindow>

TForm::TForm(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowFlags(FrameFlags());
    // A window manager's answer is looked at a second after the request.
    for (QTimer* check : {&FUnmaximizeTimer, &FMaximizeCheck}) {
        check->setSingleShot(true);
        check->setInterval(1000);
    }
    connect(&FUnmaximizeTimer, &QTimer::timeout, this, &TForm::CheckUnmaximized);
    connect(&FMaximizeCheck, &QTimer::timeout, this, &TForm::CheckMaximized);
}

void TForm::SetBorderStyle(TFormBorderStyle value)
{
    FBorderStyle = value;
    ApplyFrame();
}

void TForm::SetBorderIcons(TBorderIcons value)
{
    FBorderIcons = value;
    ApplyFrame();
}

namespace {

constexpr Qt::WindowStates maximizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

// A minimized window reports the state it shows again when restored.
TWindowState TForm::WindowState() const
{
    if (FHeld || (windowState() & maximizedStates))
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState value)
{
    if (FHeld) {
        if (value == wsMaximized)
            return;
        // Back to where it was before it was maximized.
        FHeld = false;
        StopUnmaximizing();
        FreeSize();
        setGeometry(FNormalGeometry);
    }
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | maximizedStates);
    if (value == wsMaximized)
        state |= Qt::WindowMaximized;
    if (value == wsMaximized && SizeFixed() && !KeepsFixedSizeMaximized()) {
        Hold();
        return;
    }
    // A window manager refuses to maximize a window whose size hints fix its
    // size, so the limits are lifted before the request.
    if (state & maximizedStates)
        FreeSize();
    SetNativeState(state);
    ApplySizeLimits();
}

void TForm::SetClientSize(int width, int height)
{
    const QWidget* menu = menuWidget();
    resize(width, height + (menu != nullptr ? menu->sizeHint().height() : 0));
}

void TForm::CenterOnScreen()
{
    // The frame's centre on the monitor as a whole, as the system centres its
    // own windows.
    const QRect area = screen()->geometry();
    const QMarginsF frame = FrameMarginsBeforeShow(*this);
    const QSizeF outer = QSizeF(size()).grownBy(frame);
    const QPointF topLeft(area.x() + (area.width() - outer.width()) / 2,
        area.y() + (area.height() - outer.height()) / 2);
    if (frame.isNull()) {
        // The frame is not known yet: the window manager puts its top-left corner here.
        move(topLeft.toPoint());
    } else {
        setGeometry(QRect((topLeft + QPointF(frame.left(), frame.top())).toPoint(), size()));
    }
}

Qt::WindowFlags TForm::FrameFlags() const
{
    Qt::WindowFlags flags = Qt::Window;
    if (FBorderStyle == bsNone)
        return flags | Qt::FramelessWindowHint;

    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FBorderIcons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FBorderIcons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (FBorderIcons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (FBorderStyle == bsSingle)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}

void TForm::ApplyFrame()
{
    const Qt::WindowFlags flags = FrameFlags();
    const bool newFrame = flags != windowFlags();
    if (newFrame) {
        // Limits that the new frame lifts go first, so that the window
        // manager may fit the window to its new frame.
        if (!SizeFixed())
            FreeSize();
        if (windowHandle() != nullptr && isVisible()) {
            // QWidget::setWindowFlags would hide the window and recreate it;
            // the native window takes the new frame in place instead.
            SetFrameInPlace(*this, flags);
        } else {
            setWindowFlags(flags);
        }
    }

    if (FHeld) {
        if (newFrame)
            FFramePending = true;
        LeaveFullScreen();
    }
    if (FHeld && !SizeFixed()) {
        // A sizeable frame: the window manager maximizes the window itself
        // again, and restores it later to where it was before.
        FHeld = false;
        StopUnmaximizing();
        if (!(windowState() & Qt::WindowMaximized)) {
            setGeometry(FNormalGeometry);
            SetNativeState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            // mutter now and then leaves the request unanswered: it is made
            // again if the window is not maximized a second later.
            FMaximizeCheck.start();
        }
        return;
    }
    ApplySizeLimits();
}

void TForm::ApplySizeLimits()
{
    if (FHeld) {
        FitHeld();
        return;
    }
    const Qt::WindowStates state = windowState();
    if (!SizeFixed()) {
        FreeSize();
    } else if (state & Qt::WindowMinimized) {
        // Fixed once the window is shown again, at the size it then has.
    } else if (!(state & maximizedStates)) {
        // The window manager is told through equal minimum and maximum sizes.
        setFixedSize(size());
        FitNativeSize(*this);
    } else if (KeepsFixedSizeMaximized()) {
        // The system keeps the window maximized, and a fixed frame offers
        // neither sizing nor a way out of the maximized state; limits would
        // only keep it from filling a new frame.
        FreeSize();
    } else {
        Hold();
    }
}

void TForm::FreeSize()
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TForm::SetNativeState(Qt::WindowStates state)
{
    // The window's own requests are no news from the window manager.
    const bool setting = FSettingState;
    FSettingState = true;
    RequestWindowState(*this, state);
    FSettingState = setting;
}

void TForm::Hold()
{
    // Taken before anything resizes the window, which makes Qt forget it.
    FNormalGeometry = normalGeometry();
    FHeld = true;
    FFramePending = true;
    if (windowState() & maximizedStates)
        SetNativeState(windowState() & ~maximizedStates);
    FitHeld();
    // The window manager may see the fixed size before the request: KWin
    // then keeps the window in its maximized state. A second later it is
    // looked at again.
    if (FSystemState & Qt::WindowMaximized)
        FUnmaximizeTimer.start();
}

void TForm::FitHeld()
{
    // The frame fills the area a maximized window fills, and stays there.
    // Every request that sizes the window is followed by one that puts its
    // frame in place: Qt sends the window's position along with its size.
    const QRect area = screen()->availableGeometry();
    FHeldFramePosition = area.topLeft();
    FHeldFrame = HeldFrame();
    const QSize size = area.size().shrunkBy(FHeldFrame);
    if (FUnmaximizing) {
        FreeSize();
        resize(size);
    } else {
        setFixedSize(size);
    }
    if (windowHandle() != nullptr)
        windowHandle()->setFramePosition(FHeldFramePosition);
}

void TForm::LeaveFullScreen()
{
    // mutter takes a frameless window over the whole monitor (picture mode)
    // for a full-screen one, which changes nothing the user sees. It keeps it
    // full screen when the window has a frame again, though, with the title
    // bar above the monitor.
    if (FBorderStyle != bsNone && (windowState() & Qt::WindowFullScreen))
        SetNativeState(windowState() & ~Qt::WindowFullScreen);
}

QMargins TForm::HeldFrame() const
{
    if (FBorderStyle == bsNone || windowHandle() == nullptr)
        return {};
    const QMargins told = windowHandle()->frameMargins();
    if (!FFramePending)
        return told;
    // A new frame: openbox tells its extents a moment after it has moved the
    // window into it, and nothing tells the window when it does. Until then
    // the frame is read off where the window lies in it (below a title bar),
    // with a border as wide at the right and bottom as at the left.
    const QPoint offset = geometry().topLeft() - FHeldFramePosition;
    constexpr int largestFrame = 100;
    if (offset == QPoint(told.left(), told.top()) || offset.x() < 0 || offset.y() <= 0 || offset.x() > largestFrame
        || offset.y() > largestFrame)
        return told;
    return {offset.x(), offset.y(), offset.x(), offset.x()};
}

void TForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && !FSettingState) {
        // The window manager or the system changed the state: the window
        // keeps the size of its new state. A held window stays as it is.
        if (FHeld)
            LeaveFullScreen();
        else
            ApplySizeLimits();
    }
    QMainWindow::changeEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    // The native window's own state events tell what the window manager
    // reports, apart from what the program asked for.
    if (windowHandle() != nullptr)
        windowHandle()->installEventFilter(this);
    QMainWindow::showEvent(event);
}

void TForm::CheckUnmaximized()
{
    if (!FHeld || FUnmaximizing) {
        // No answer to the request made again: the size is fixed as it is.
        StopUnmaximizing();
        return;
    }
    if (!(FSystemState & Qt::WindowMaximized))
        return;
    // The request is made again with the size free, and the size fixed once
    // the window is out of the maximized state.
    FUnmaximizing = true;
    FitHeld();
    AskStateAgain(windowState() & ~maximizedStates);
    FUnmaximizeTimer.start();
}

void TForm::CheckMaximized()
{
    if (FHeld || SizeFixed() || (FSystemState & Qt::WindowMaximized))
        return;
    AskStateAgain((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void TForm::AskStateAgain(Qt::WindowStates state)
{
    // The window system sends a request only for a state that differs from
    // the last one asked for.
    if (windowState() == state)
        SetNativeState(state ^ Qt::WindowMaximized);
    SetNativeState(state);
}

void TForm::StopUnmaximizing()
{
    FUnmaximizeTimer.stop();
    if (!FUnmaximizing)
        return;
    FUnmaximizing = false;
    if (FHeld)
        FitHeld();
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::WindowStateChange && event->spontaneous()) {
        FSystemState = windowHandle()->windowStates();
        const bool maximized = FSystemState.testFlag(Qt::WindowMaximized);
        if (maximized)
            FMaximizeCheck.stop();
        if (FUnmaximizing && !maximized)
            StopUnmaximizing();
        else if (FHeld && !FUnmaximizing && maximized)
            // Looked at again in a second: openbox takes a window of fixed
            // size out of its maximized state by itself.
            FUnmaximizeTimer.start();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FitHeldToFrame();
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FitHeldToFrame();
}

void TForm::FitHeldToFrame()
{
    // The window manager moved or sized a held window, or put a new frame
    // around it: it goes back in place. The window manager may still move it
    // while it takes it out of the maximized state, after the window's own
    // requests.
    if (!FHeld || windowHandle() == nullptr)
        return;
    const QMargins told = windowHandle()->frameMargins();
    const QPoint inFrame = geometry().topLeft() - FHeldFramePosition;
    if (FFramePending && inFrame == QPoint(told.left(), told.top()))
        FFramePending = false;
    if (HeldFrame() != FHeldFrame || inFrame != QPoint(FHeldFrame.left(), FHeldFrame.top()))
        FitHeld();
}
