#include "WindowSystem.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dwmapi.h>

namespace {

std::function<void(const TSystemRequest&)>& Observer()
{
    static std::function<void(const TSystemRequest&)> observer;
    return observer;
}

void Tell(const char* name, HWND window, unsigned kind, unsigned value)
{
    if (Observer())
        Observer()({QString::fromLatin1(name), reinterpret_cast<quintptr>(window), kind, value});
}

COLORREF ColorRef(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

// Attributes of the desktop window manager that systems before Windows 11
// refuse; those keep their own colours.
constexpr DWORD borderColorAttribute = 34;  // DWMWA_BORDER_COLOR
constexpr DWORD captionColorAttribute = 35; // DWMWA_CAPTION_COLOR
constexpr DWORD textColorAttribute = 36;    // DWMWA_TEXT_COLOR

void SetWindowColor(HWND window, DWORD attribute, COLORREF color)
{
    Tell("DwmSetWindowAttribute", window, attribute, color);
    DwmSetWindowAttribute(window, attribute, &color, sizeof color);
}

// Colours each top-level window as soon as it has a native handle, and its
// caption again whenever it gains or loses activation.
class TCaptionColorFilter : public QObject {
public:
    explicit TCaptionColorFilter(const TCaptionColors& colors)
        : QObject(qApp)
        , FActive(ColorRef(colors.Active))
        , FInactive(ColorRef(colors.Inactive))
        , FText(ColorRef(colors.Text))
        , FBorder(ColorRef(colors.Border))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::WinIdChange && type != QEvent::Show && type != QEvent::ActivationChange)
            return false;
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow() || widget->internalWinId() == 0)
            return false;
        const auto window = reinterpret_cast<HWND>(widget->internalWinId());
        if (type != QEvent::ActivationChange) {
            SetWindowColor(window, borderColorAttribute, FBorder);
            SetWindowColor(window, textColorAttribute, FText);
        }
        SetWindowColor(window, captionColorAttribute, widget->isActiveWindow() ? FActive : FInactive);
        return false;
    }

private:
    COLORREF FActive;
    COLORREF FInactive;
    COLORREF FText;
    COLORREF FBorder;
};

} // namespace

void SetCaptionColors(const TCaptionColors& colors)
{
    // The application owns the filter; a newer style's colours replace it.
    static QPointer<TCaptionColorFilter> filter;
    delete filter.data();
    filter = new TCaptionColorFilter(colors);
}

void PlayMessageSound(QMessageBox::Icon icon)
{
    UINT sound = 0;
    switch (icon) {
    case QMessageBox::Critical:
        sound = MB_ICONHAND;
        break;
    case QMessageBox::Warning:
        sound = MB_ICONEXCLAMATION;
        break;
    case QMessageBox::Information:
        sound = MB_ICONASTERISK;
        break;
    case QMessageBox::Question:
        sound = MB_ICONQUESTION;
        break;
    case QMessageBox::NoIcon:
        return;
    }
    // While a UI Automation client listens, Qt plays the box's sound itself.
    if (QAccessible::isActive())
        return;
    Tell("MessageBeep", nullptr, sound, 0);
    MessageBeep(sound);
}

namespace {

// A native window's client area in screen coordinates, in physical pixels.
RECT ClientRectOnScreen(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

} // namespace

QMarginsF FrameMarginsBeforeShow(QWidget& window)
{
    // The system settles the frame when the native window is made, hidden as
    // it is; measured from it, the frame is the one the window will show.
    const auto handle = reinterpret_cast<HWND>(window.winId());
    RECT outer{};
    GetWindowRect(handle, &outer);
    const RECT inner = ClientRectOnScreen(handle);
    const qreal ratio = window.devicePixelRatioF();
    return QMarginsF(inner.left - outer.left, inner.top - outer.top, outer.right - inner.right,
               outer.bottom - inner.bottom)
        / ratio;
}

void SetFrameInPlace(QWidget& window, Qt::WindowFlags flags)
{
    const auto handle = reinterpret_cast<HWND>(window.internalWinId());
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    const bool maximized = handle != nullptr && IsZoomed(handle) && GetWindowPlacement(handle, &placement);
    const RECT client = handle != nullptr ? ClientRectOnScreen(handle) : RECT{};

    window.overrideWindowFlags(flags);
    window.windowHandle()->setFlags(flags);
    if (handle == nullptr)
        return;

    if (maximized) {
        // Qt writes the new style from the flags alone and so drops
        // WS_MAXIMIZE: Windows would then take the window for a normal one
        // that keeps the rectangle of the old frame. Maximized again, it
        // fills what its new frame fills (the whole monitor without a
        // caption, the work area with one) and still restores to where it
        // was before it was maximized.
        if (!IsZoomed(handle)) {
            placement.showCmd = SW_SHOWMAXIMIZED;
            SetWindowPlacement(handle, &placement);
        }
        return;
    }
    // Windows keeps the outer rectangle as the frame changes; the window keeps
    // its client area instead, and with it the layout inside, as it does
    // where the window manager draws the frame.
    RECT outer{};
    GetWindowRect(handle, &outer);
    const RECT now = ClientRectOnScreen(handle);
    if (EqualRect(&now, &client))
        return;
    SetWindowPos(handle, nullptr, client.left - (now.left - outer.left), client.top - (now.top - outer.top),
        (client.right - client.left) + (outer.right - outer.left) - (now.right - now.left),
        (client.bottom - client.top) + (outer.bottom - outer.top) - (now.bottom - now.top),
        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool KeepsFixedSizeMaximized()
{
    return true;
}

void RequestWindowState(QWidget& window, Qt::WindowStates state)
{
    // Windows maximizes a window without a maximize button as well.
    window.setWindowState(state);
}

void SetSystemRequestObserver(std::function<void(const TSystemRequest&)> observer)
{
    Observer() = std::move(observer);
}
