// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's Fusion style with a carried style's flat colours drawn directly on
// push buttons, line edits, the menu bar and menus.
//
// Buttons and the display are filled in their state's colour inside a 1 px
// frame, the menu bar's item under the mouse or open in the selection colour.
// A key focused from the keyboard shows a line in its caption's colour inside
// the frame. Menus are a panel in the window colour inside a 1 px frame, with
// the classic layout of a check column, the text and the shortcut; the
// selected item is filled in the selection colour, disabled items are etched.
//
// Fills, frames and lines lie on whole device pixels at any scale factor:
// each edge is rounded to the nearest device pixel, and a 1 px line is as
// many device pixels wide as the scale factor rounded (at least one), so the
// frames keep the style's colours with no blended edge, and neighbouring
// keys meet in a line of one width all over the keypad. Text is drawn as Qt
// draws it.
//
// Metrics and widget palettes are those of the equivalent style-sheet rules
// over Fusion. Drawing here instead of through a style sheet keeps Qt's font
// inheritance, so the keypad and the menu bar take the window's font, and
// nothing has to be matched against every widget when it is polished nor
// rendered at every paint.
#pragma once

#include <QColor>
#include <QProxyStyle>

#include <array>
#include <optional>

class QStyleOptionButton;
class QStyleOptionMenuItem;

class TFlatStyle : public QProxyStyle {
public:
    // A background and the text drawn on it.
    struct TFill {
        QColor Background;
        QColor Text;
    };

    struct TColors {
        QColor Border; // the 1 px frame of buttons and line edits
        TFill Button;  // a push button in its plain state
        TFill ButtonFocused;
        TFill ButtonHot; // under the mouse
        TFill ButtonPressed;
        TFill ButtonDisabled;
        TFill Edit;      // a line edit
        TFill Selection; // selected text in a line edit
        TFill MenuBar;
        TFill MenuBarItem; // the menu bar's item under the mouse or open
        TFill Menu;        // a popup menu and its items
        TFill MenuItem;    // the selected item
        QColor MenuTextDisabled;
    };

    explicit TFlatStyle(const TColors& colors);

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
        const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override;

private:
    // The widgets drawn here; every other widget keeps Fusion's look.
    enum class TKind { Button, Edit, MenuBar, Menu };
    static std::optional<TKind> KindOf(const QWidget* widget);

    // How one kind is drawn: its widget palette's colours in each state, and
    // its frame in the border colour, in logical pixels.
    struct TLook {
        TFill Fill;
        TFill Disabled;                 // a disabled widget; for a menu, a disabled item
        std::optional<TFill> Selection; // selected text, or the selected item
        PixelMetric FrameMetric;        // the metric that gives the frame's width
        int Frame;                      // the frame's width; 0: Fusion's frame
        int Inset;                      // the contents' distance from each edge
    };
    const TLook* LookOf(const QWidget* widget) const;
    const TLook& LookOf(TKind kind) const { return FLooks[static_cast<std::size_t>(kind)]; }

    const TFill& ButtonFill(State state) const;
    void DrawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const;
    void DrawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const;

    TColors FColors;
    std::array<TLook, 4> FLooks; // by kind
};
