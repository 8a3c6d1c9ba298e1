/*
 * Colours the title bars and borders of top-level windows through the desktop window manager.
 * SetCaptionColors installs an application-wide filter that applies the three colours when a
 * window gets a handle or is shown. The QApplication must exist first, and a window already on
 * screen takes new colours only at its next such event.
 */
#include "CaptionColors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dwmapi.h>

namespace {

// Red goes in the low byte and alpha is dropped: (255, 128, 0) becomes 0x000080FF.
COLORREF ColorRef(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

// Colours each top-level window as soon as it has a native handle. Systems
// before Windows 11 refuse these attributes and keep their own colours.
class TCaptionColors : public QObject {
public:
    TCaptionColors(const QColor& caption, const QColor& text, const QColor& border)
        : QObject(qApp)
        , FCaption(ColorRef(caption))
        , FText(ColorRef(text))
        , FBorder(ColorRef(border))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
            const auto* widget = qobject_cast<const QWidget*>(watched);
            // internalWinId, unlike winId, never forces a native window into being; zero means
            // there is no handle to colour yet.
            if (widget != nullptr && widget->isWindow() && widget->internalWinId() != 0) {
                const auto window = reinterpret_cast<HWND>(widget->internalWinId());
                constexpr DWORD borderColor = 34; // DWMWA_BORDER_COLOR
                constexpr DWORD captionColor = 35; // DWMWA_CAPTION_COLOR
                constexpr DWORD textColor = 36; // DWMWA_TEXT_COLOR
                constexpr auto size = static_cast<DWORD>(sizeof(COLORREF));
                DwmSetWindowAttribute(window, borderColor, &FBorder, size);
                DwmSetWindowAttribute(window, captionColor, &FCaption, size);
                DwmSetWindowAttribute(window, textColor, &FText, size);
            }
        }
        // The base class returns false, so the event still reaches its receiver.
        return QObject::eventFilter(watched, event);
    }

private:
    COLORREF FCaption;
    COLORREF FText;
    COLORREF FBorder;
};

} // namespace

void SetCaptionColors(const QColor& caption, const QColor& text, const QColor& border)
{
    static TCaptionColors* colors = nullptr;
    // Destroying the previous object also removes its filter, so two sets of colours never
    // compete; on the first call this deletes null, a no-op.
    delete colors;
    colors = new TCaptionColors(caption, text, border);
}
