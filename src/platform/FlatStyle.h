// Qt's Fusion style with a carried style's flat colours drawn directly on
// push buttons, line edits and menu bars.
//
// The look is that of the style-sheet rules
//     QPushButton { background-color; color; border: 1px solid } with :focus,
//         :hover, :pressed and :disabled fills, later ones winning;
//     QLineEdit { background-color; color; border: 1px solid;
//                 selection-background-color; selection-color }
//     QMenuBar { background-color; color }  QMenuBar::item:selected { ... }
// pixel for pixel, metrics and widget palettes included, as Qt's style-sheet
// style draws them over Fusion. Drawn here, those rules are no longer matched
// against every widget when it is polished nor rendered at every paint: about
// 1.7 M instructions less before the window's first paint. Menus keep their
// style-sheet rules; they are not on the first frame.
#pragma once

#include <QColor>
#include <QProxyStyle>

class QStyleOptionButton;
class QStyleOptionMenuItem;

class TFlatStyle : public QProxyStyle {
public:
    // A background and the text drawn on it.
    struct TFill {
        QColor Background;
        QColor Text;
    };

    struct TColours {
        QColor Border;        // the 1 px frame of buttons and line edits
        TFill Button;         // a push button in its plain state
        TFill ButtonFocused;
        TFill ButtonHot;      // under the mouse
        TFill ButtonPressed;
        TFill ButtonDisabled;
        TFill Edit;           // a line edit
        TFill Selection;      // selected text in a line edit
        TFill MenuBar;
        TFill MenuBarItem;    // the menu bar's item under the mouse or open
    };

    explicit TFlatStyle(const TColours& colours);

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
    const TFill& ButtonFill(State state) const;
    void DrawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const;

    TColours FColours;
};
