// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowSystem.h"
#include "WindowSystem_p.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <utility>

#include <windows.h>

#include <dwmapi.h>

namespace {

std::function<void(const TSystemRequest&)>& Observer()
{
    static std::function<void(const TSystemRequest&)> observer;
    return observer;
}

std::function<bool(const TSystemRequest&)>& Answers()
{
    static std::function<bool(const TSystemRequest&)> answer;
    return answer;
}

TSystemRequest Tell(const char* name, HWND window, unsigned kind, unsigned value)
{
    TSystemRequest request{QString::fromLatin1(name), reinterpret_cast<quintptr>(window), kind, value};
    if (Observer())
        Observer()(request);
    return request;
}

// Whether the system granted a request, as it answered or as a test has it answer.
bool Granted(const TSystemRequest& request, HRESULT result)
{
    return Answers() ? Answers()(request) : SUCCEEDED(result);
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
// The dark title bar of Windows 10 from build 17763 on
// (DWMWA_USE_IMMERSIVE_DARK_MODE); before build 19041 it had another number.
constexpr DWORD darkModeAttribute = 20;
constexpr DWORD darkModeAttributeBefore19041 = 19;

// Sets a 32-bit attribute of a window; whether the system took it.
bool SetWindowAttribute(HWND window, DWORD attribute, DWORD value)
{
    const TSystemRequest request = Tell("DwmSetWindowAttribute", window, attribute, value);
    return Granted(request, DwmSetWindowAttribute(window, attribute, &value, sizeof value));
}

void UseDarkTitleBar(HWND window)
{
    if (!SetWindowAttribute(window, darkModeAttribute, TRUE))
        SetWindowAttribute(window, darkModeAttributeBefore19041, TRUE);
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
        , FDark(colors.Active.lightness() < 128)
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
            SetWindowAttribute(window, borderColorAttribute, FBorder);
            SetWindowAttribute(window, textColorAttribute, FText);
        }
        const bool coloured
            = SetWindowAttribute(window, captionColorAttribute, widget->isActiveWindow() ? FActive : FInactive);
        // Where the caption's colour is refused, the nearest the system has
        // to a dark caption is its dark title bar, a property of the window.
        if (!coloured && FDark && type != QEvent::ActivationChange)
            UseDarkTitleBar(window);
        return false;
    }

private:
    COLORREF FActive;
    COLORREF FInactive;
    COLORREF FText;
    COLORREF FBorder;
    bool FDark;
};

} // namespace

void PrepareDesktop()
{
    // Qt's Windows platform is the only one here, and its theme is the
    // system's own, which the program's look needs anyway.
}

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

// The window's native window, where Qt runs on Windows' own platform (the
// window tests run the Windows build on Qt's offscreen one).
HWND NativeWindow(QWidget& window)
{
    if (QGuiApplication::platformName() != u"windows")
        return nullptr;
    return reinterpret_cast<HWND>(window.internalWinId());
}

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

void FitNativeSize(QWidget& window)
{
    const auto handle = reinterpret_cast<HWND>(window.internalWinId());
    if (handle == nullptr || IsZoomed(handle) || IsIconic(handle))
        return;
    // Qt scales a size by the window's factor and rounds each side.
    const QSize wanted = window.size() * window.devicePixelRatioF();
    RECT client{};
    GetClientRect(handle, &client);
    const int wider = wanted.width() - (client.right - client.left);
    const int taller = wanted.height() - (client.bottom - client.top);
    // Only the rounding gap, a pixel at the most: a larger one is a size Qt
    // has not been told of yet, and the window keeps the system's.
    if ((wider == 0 && taller == 0) || std::abs(wider) > 1 || std::abs(taller) > 1)
        return;
    RECT outer{};
    GetWindowRect(handle, &outer);
    SetWindowPos(handle, nullptr, 0, 0, outer.right - outer.left + wider, outer.bottom - outer.top + taller,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool KeepsFixedSizeMaximized()
{
    return true;
}

void RequestWindowState(QWidget& window, Qt::WindowStates state, bool again)
{
    // Windows maximizes a window without a maximize button as well.
    const auto handle = reinterpret_cast<HWND>(window.internalWinId());
    if (!again || handle == nullptr) {
        window.setWindowState(state);
        return;
    }
    ShowWindow(handle, (state & Qt::WindowMaximized) ? SW_MAXIMIZE : SW_RESTORE);
}

void RequestFrameExtents(QWidget& /*window*/)
{
    // The system settles a frame as it makes it: FrameMarginsBeforeShow.
}

std::optional<QMargins> FrameExtentsIn(QWidget& /*window*/, const QByteArray& /*eventType*/, void* /*message*/)
{
    return std::nullopt;
}

std::optional<QRect> GeometryOnScreen(QWidget& window)
{
    const HWND handle = NativeWindow(window);
    if (handle == nullptr)
        return std::nullopt;
    const RECT client = ClientRectOnScreen(handle);
    const qreal ratio = window.devicePixelRatioF();
    return QRect(qRound(client.left / ratio), qRound(client.top / ratio), qRound((client.right - client.left) / ratio),
        qRound((client.bottom - client.top) / ratio));
}

std::optional<Qt::WindowStates> StateOnScreen(QWidget& window)
{
    const HWND handle = NativeWindow(window);
    if (handle == nullptr)
        return std::nullopt;
    if (IsIconic(handle))
        return Qt::WindowMinimized;
    return IsZoomed(handle) ? Qt::WindowMaximized : Qt::WindowNoState;
}

void SetSystemRequestObserver(std::function<void(const TSystemRequest&)> observer)
{
    Observer() = std::move(observer);
}

void SetSystemAnswers(std::function<bool(const TSystemRequest&)> answer)
{
    Answers() = std::move(answer);
}
