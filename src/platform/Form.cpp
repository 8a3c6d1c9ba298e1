#include "Form.h"

#include "WindowSystem.h"

#include <QScreen>
#include <QWindow>

TForm::TForm(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowFlags(FrameFlags());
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

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState value)
{
    Qt::WindowStates state = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (value == wsMinimized)
        state |= Qt::WindowMinimized;
    else if (value == wsMaximized)
        state |= Qt::WindowMaximized;
    // A window manager refuses to maximize a window whose size hints fix its
    // size, so the limits are lifted before the request.
    ApplySizeLimits(state);
    RequestWindowState(*this, state);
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
    ApplySizeLimits(windowState());

    const Qt::WindowFlags flags = FrameFlags();
    if (flags == windowFlags())
        return;
    if (windowHandle() != nullptr && isVisible()) {
        // QWidget::setWindowFlags would hide the window and recreate it; the
        // native window takes the new frame in place instead.
        SetFrameInPlace(*this, flags);
    } else {
        setWindowFlags(flags);
    }
}

void TForm::ApplySizeLimits(Qt::WindowStates state)
{
    // A fixed frame keeps the window at its size: the window manager is told
    // through equal minimum and maximum sizes. A maximized window has no limits.
    const bool fixed = FBorderStyle == bsSingle && !(state & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (fixed) {
        setFixedSize(size());
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}
