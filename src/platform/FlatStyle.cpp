// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlatStyle.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace {

// A standard icon of a style, read when it is first drawn or measured.
class TDeferredIconEngine : public QIconEngine {
public:
    TDeferredIconEngine(QStyle* style, QStyle::StandardPixmap pixmap, Qt::LayoutDirection direction)
        : FStyle(style)
        , FPixmap(pixmap)
        , FDirection(direction)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("TDeferredIconEngine"); }
    QIconEngine* clone() const override { return new TDeferredIconEngine(*this); }

private:
    const QIcon& Icon()
    {
        if (!FLoaded) {
            QStyleOption option;
            option.direction = FDirection;
            if (FStyle)
                FIcon = FStyle->standardIcon(FPixmap, &option);
            FLoaded = true;
        }
        return FIcon;
    }

    QPointer<QStyle> FStyle;
    QStyle::StandardPixmap FPixmap;
    Qt::LayoutDirection FDirection;
    QIcon FIcon;
    bool FLoaded = false;
};

bool IsFlatButton(const QWidget* widget)
{
    return qobject_cast<const QPushButton*>(widget) != nullptr;
}

// Line edits inside spin boxes and combo boxes would take their look from
// their container; the program has none, and they keep Fusion's.
bool IsFlatEdit(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) == nullptr)
        return false;
    const QWidget* parent = widget->parentWidget();
    return qobject_cast<const QAbstractSpinBox*>(parent) == nullptr
        && qobject_cast<const QComboBox*>(parent) == nullptr;
}

bool IsFlatMenuBar(const QWidget* widget)
{
    return qobject_cast<const QMenuBar*>(widget) != nullptr;
}

bool IsFlatMenu(const QWidget* widget)
{
    return qobject_cast<const QMenu*>(widget) != nullptr;
}

// A background in the palette of an option about to be drawn, with the light
// and dark shades that frames, separators and etched text take from it ...
void SetOptionBackground(QPalette& palette, QPalette::ColorRole role, const QColor& background)
{
    palette.setBrush(role, background);
    palette.setBrush(QPalette::Window, background);
    palette.setBrush(QPalette::Light, background.lighter(115));
    palette.setBrush(QPalette::Midlight, background.lighter(107));
    palette.setBrush(QPalette::Dark, background.darker(150));
    palette.setBrush(QPalette::Shadow, background.darker(300));
}

// ... and a text colour.
void SetOptionText(QPalette& palette, QPalette::ColorRole role, const QColor& text)
{
    palette.setBrush(role, text);
    palette.setBrush(QPalette::WindowText, text);
    palette.setBrush(QPalette::Text, text);
}

void SetOptionColors(QPalette& palette, QPalette::ColorRole foreground, QPalette::ColorRole background,
    const TFlatStyle::TFill& fill)
{
    SetOptionBackground(palette, background, fill.Background);
    SetOptionText(palette, foreground, fill.Text);
}

// ... and in one colour group of a widget's own palette.
void SetWidgetColors(QPalette& palette, QPalette::ColorGroup group, const QWidget& widget,
    const TFlatStyle::TFill& fill, const TFlatStyle::TFill* selection)
{
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, widget.backgroundRole(), QPalette::Window})
        palette.setBrush(group, role, fill.Background);
    for (const QPalette::ColorRole role :
        {QPalette::ButtonText, widget.foregroundRole(), QPalette::WindowText, QPalette::Text})
        palette.setBrush(group, role, fill.Text);
    QColor placeholder = fill.Text;
    placeholder.setAlpha((placeholder.alpha() + 1) / 2);
    palette.setBrush(group, QPalette::PlaceholderText, placeholder);
    if (selection != nullptr) {
        palette.setBrush(group, QPalette::Highlight, selection->Background);
        palette.setBrush(group, QPalette::HighlightedText, selection->Text);
    }
}

// Drawing on whole device pixels. While it lives, the painter's coordinates
// are the device's pixels, with no antialiasing. Logical rectangles are
// snapped to them edge by edge, each edge to the nearest device pixel, so
// that two widgets whose logical edges meet also meet at one device pixel,
// whatever the scale factor; and every line is Line() device pixels wide.
class TDevicePixels {
public:
    explicit TDevicePixels(QPainter& painter)
        : FPainter(painter)
        , FToDevice(painter.deviceTransform())
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setWorldTransform(FToDevice.inverted() * painter.worldTransform());
    }
    ~TDevicePixels() { FPainter.restore(); }
    TDevicePixels(const TDevicePixels&) = delete;
    TDevicePixels& operator=(const TDevicePixels&) = delete;

    // A logical pixel's width rounded, and at least one.
    int Line() const { return std::max(1, qRound(std::abs(FToDevice.m11()))); }

    QRect Snap(const QRect& rect) const
    {
        const QRectF mapped = FToDevice.mapRect(QRectF(rect));
        return {QPoint(qRound(mapped.left()), qRound(mapped.top())),
            QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1)};
    }

    // A frame of the given width inside a device rectangle.
    void Frame(const QRect& rect, int width, const QColor& colour) const
    {
        FPainter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), colour);
        FPainter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), colour);
        FPainter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), colour);
        FPainter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), colour);
    }

private:
    QPainter& FPainter;
    QTransform FToDevice;
};

// A rectangle filled on whole device pixels.
void Fill(QPainter* painter, const QRect& rect, const QBrush& brush)
{
    const TDevicePixels device(*painter);
    painter->fillRect(device.Snap(rect), brush);
}

// A rectangle filled with the background and framed in the border colour,
// on whole device pixels.
void DrawFrame(QPainter* painter, const QRect& rect, const QColor& background, const QColor& border)
{
    const TDevicePixels device(*painter);
    const QRect snapped = device.Snap(rect);
    painter->fillRect(snapped, background);
    device.Frame(snapped, device.Line(), border);
}

// A size with the 1 px frame around it; unknown extents stay unknown.
QSize Framed(const QSize& size)
{
    return {size.width() < 0 ? -1 : size.width() + 2, size.height() < 0 ? -1 : size.height() + 2};
}

QRect Inside(const QStyleOption& option)
{
    return QStyle::visualRect(option.direction, option.rect, option.rect.adjusted(1, 1, -1, -1));
}

} // namespace

TFlatStyle::TFlatStyle(const TColors& colors)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , FColors(colors)
{
}

const TFlatStyle::TFill& TFlatStyle::ButtonFill(State state) const
{
    // Later rules win: disabled over pressed over hot over focused.
    if (!(state & State_Enabled))
        return FColors.ButtonDisabled;
    if (state & State_Sunken)
        return FColors.ButtonPressed;
    if (state & State_MouseOver)
        return FColors.ButtonHot;
    if (state & State_HasFocus)
        return FColors.ButtonFocused;
    return FColors.Button;
}

void TFlatStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    const TFill* enabled = nullptr;
    const TFill* disabled = nullptr;
    const TFill* selection = nullptr;
    if (IsFlatButton(widget)) {
        enabled = &FColors.Button;
        disabled = &FColors.ButtonDisabled;
    } else if (IsFlatEdit(widget)) {
        enabled = disabled = &FColors.Edit;
        selection = &FColors.Selection;
    } else if (IsFlatMenuBar(widget)) {
        enabled = disabled = &FColors.MenuBar;
    } else if (IsFlatMenu(widget)) {
        enabled = disabled = &FColors.Menu;
    } else {
        return;
    }
    QPalette palette = widget->palette();
    SetWidgetColors(palette, QPalette::Active, *widget, *enabled, selection);
    SetWidgetColors(palette, QPalette::Disabled, *widget, *disabled, selection);
    SetWidgetColors(palette, QPalette::Inactive, *widget, *enabled, selection);
    widget->setPalette(palette);
}

void TFlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // A button with a menu keeps Fusion's look; the program has none.
    if (button != nullptr && IsFlatButton(widget) && !(button->features & QStyleOptionButton::HasMenu)) {
        switch (element) {
        case CE_PushButton: {
            proxy()->drawControl(CE_PushButtonBevel, button, painter, widget);
            QStyleOptionButton contents = *button;
            contents.rect = proxy()->subElementRect(SE_PushButtonContents, button, widget);
            proxy()->drawControl(CE_PushButtonLabel, &contents, painter, widget);
            if (button->state & State_HasFocus) {
                QStyleOptionFocusRect focus;
                focus.QStyleOption::operator=(*button);
                focus.rect = proxy()->subElementRect(SE_PushButtonFocusRect, button, widget);
                proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
            }
            return;
        }
        case CE_PushButtonBevel:
            DrawFrame(painter, button->rect, ButtonFill(button->state).Background, FColors.Border);
            return;
        case CE_PushButtonLabel: {
            QStyleOptionButton label = *button;
            SetOptionColors(label.palette, QPalette::ButtonText, QPalette::Button, ButtonFill(button->state));
            QCommonStyle::drawControl(CE_PushButtonLabel, &label, painter, widget);
            return;
        }
        default:
            break;
        }
    }
    if (IsFlatMenuBar(widget)) {
        if (element == CE_MenuBarEmptyArea) {
            Fill(painter, option->rect, FColors.MenuBar.Background);
            return;
        }
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item != nullptr && element == CE_MenuBarItem) {
            DrawMenuBarItem(*item, painter, widget);
            return;
        }
    }
    if (IsFlatMenu(widget)) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        switch (element) {
        case CE_MenuEmptyArea:
            return; // the panel shows through
        case CE_MenuItem:
            if (item != nullptr) {
                DrawMenuItem(*item, painter, widget);
                return;
            }
            break;
        case CE_MenuScroller:
        case CE_MenuTearoff:
            if (item != nullptr) {
                QStyleOptionMenuItem drawn = *item;
                SetOptionColors(drawn.palette, QPalette::ButtonText, QPalette::Button, FColors.Menu);
                QProxyStyle::drawControl(element, &drawn, painter, widget);
                return;
            }
            break;
        default:
            break;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// An item's colours: the menu's, then the selected item's fill, then the
// disabled item's text, which wins over the selected text.
QPalette TFlatStyle::MenuItemPalette(const QStyleOptionMenuItem& item) const
{
    const bool enabled = item.state.testFlag(State_Enabled);
    const bool selected = item.state.testFlag(State_Selected);
    QPalette palette = item.palette;
    SetOptionColors(palette, QPalette::ButtonText, QPalette::Button, FColors.Menu);
    SetOptionColors(palette, QPalette::HighlightedText, QPalette::Highlight, FColors.Menu);
    if (selected) {
        SetOptionBackground(palette, QPalette::Button, FColors.MenuItem.Background);
        SetOptionBackground(palette, QPalette::Highlight, FColors.MenuItem.Background);
    } else {
        // An item not selected has no fill of its own: the panel shows through.
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::Button, Qt::transparent);
    }
    if (!enabled || selected) {
        const QColor& text = enabled ? FColors.MenuItem.Text : FColors.MenuTextDisabled;
        SetOptionText(palette, QPalette::ButtonText, text);
        SetOptionText(palette, QPalette::HighlightedText, text);
    }
    return palette;
}

// An item laid out as Qt's Windows style lays it out, the classic menu look:
// a check column at least 12 px wide (or as wide as
// the widest icon), the text after it, a shortcut after a tab in the column
// reserved at the right, and the selection's fill stopping 1 px short of the
// right edge. The item's height and width are Fusion's.
void TFlatStyle::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const
{
    constexpr int frame = 2;       // around the check mark
    constexpr int textHMargin = 3; // between the check column and the text
    constexpr int textVMargin = 2;
    constexpr int rightBorder = 15; // right of the text, before a shortcut
    constexpr int arrowHMargin = 6; // right of a submenu's arrow
    constexpr int checkWidth = 12;

    const bool enabled = item.state.testFlag(State_Enabled);
    const bool selected = item.state.testFlag(State_Selected);
    const bool checked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
    const QPalette palette = MenuItemPalette(item);
    const QRect& rect = item.rect;
    const QFont font = painter->font();
    painter->setFont(item.font);

    if (selected) {
        const TDevicePixels device(*painter);
        const int line = device.Line();
        QRect fill = device.Snap(rect);
        // The fill stays off the menu's frame, whose lines are whole device
        // lines wide, and a line short of it at the right. (Where an item's
        // rounded edge falls short of the frame, Qt does not let it paint
        // the device pixel between: the panel shows there.)
        if (widget != nullptr && proxy()->pixelMetric(PM_MenuPanelWidth, &item, widget) == 1) {
            const QRect inner = device.Snap(widget->rect()).adjusted(line, line, -line, -line);
            fill &= inner;
            if (rect.right() >= widget->rect().right() - 1)
                fill.setRight(inner.right());
        }
        fill.setRight(fill.right() - line);
        painter->fillRect(fill, palette.highlight());
    }

    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        // An etched line: a dark line over a light one.
        const TDevicePixels device(*painter);
        const int line = device.Line();
        QRect dark = device.Snap(QRect(rect.x() + 2, rect.y() - 1 + rect.height() / 2, rect.width() - 5, 1));
        dark.setHeight(line);
        painter->fillRect(dark, palette.dark());
        painter->fillRect(dark.translated(0, line), palette.light());
        painter->setFont(font);
        return;
    }

    const int checkColumn = qMax(item.maxIconWidth, checkWidth);
    const QRect checkRect = visualRect(item.direction, rect, QRect(rect.x(), rect.y(), checkColumn, rect.height()));
    if (!item.icon.isNull()) {
        // A checked item with an icon shows the icon sunk in.
        if (checked && selected) {
            qDrawShadePanel(painter, checkRect, palette, true, 1, &palette.brush(QPalette::Button));
        } else if (checked) {
            const QBrush fill(palette.light().color(), Qt::Dense4Pattern);
            qDrawShadePanel(painter, checkRect, palette, true, 1, &fill);
        }
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = item.icon.pixmap(proxy()->pixelMetric(PM_SmallIconSize, &item, widget), mode,
            checked ? QIcon::On : QIcon::Off);
        QRect pixmapRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize());
        pixmapRect.moveCenter(checkRect.center());
        painter->drawPixmap(pixmapRect.topLeft(), pixmap);
    } else if (checked) {
        QStyleOptionMenuItem mark = item;
        mark.palette = palette;
        mark.state = State_None;
        if (enabled)
            mark.state |= State_Enabled;
        if (selected)
            mark.state |= State_On | State_Selected;
        mark.rect = visualRect(item.direction, rect,
            QRect(rect.x() + frame, rect.y() + frame, checkColumn - 2 * frame, rect.height() - 2 * frame));
        proxy()->drawPrimitive(PE_IndicatorMenuCheckMark, &mark, painter, widget);
    }

    const QColor text = !enabled ? palette.text().color()
        : selected               ? palette.highlightedText().color()
                                 : palette.buttonText().color();
    painter->setPen(text);
    const int textLeft = frame + checkColumn + textHMargin;
    const QRect textRect(rect.x() + textLeft, rect.y() + textVMargin,
        rect.width() - textLeft - rightBorder - item.reservedShortcutWidth + 1, rect.height() - 2 * textVMargin);
    QStringView caption(item.text);
    if (!caption.isEmpty()) {
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
        if (!proxy()->styleHint(SH_UnderlineShortcut, &item, widget))
            flags |= Qt::TextHideMnemonic;
        // Disabled text not selected is etched: a light copy 1 px down and right.
        const bool etched = !enabled && !selected && proxy()->styleHint(SH_EtchDisabledText, &item, widget);
        const auto draw = [&](const QRect& where, const QString& string) {
            if (etched) {
                painter->setPen(palette.light().color());
                painter->drawText(where.adjusted(1, 1, 1, 1), flags, string);
                painter->setPen(text);
            }
            painter->drawText(where, flags, string);
        };
        const qsizetype tab = caption.indexOf(u'\t');
        if (tab >= 0) {
            draw(visualRect(item.direction, rect, QRect(textRect.topRight(), QPoint(rect.right(), textRect.bottom()))),
                caption.mid(tab + 1).toString());
            caption = caption.left(tab);
        }
        QFont captionFont = item.font;
        if (item.menuItemType == QStyleOptionMenuItem::DefaultItem)
            captionFont.setBold(true);
        painter->setFont(captionFont);
        draw(visualRect(item.direction, rect, textRect), caption.toString());
    }

    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        const int extent = (rect.height() - 2 * frame) / 2;
        QStyleOptionMenuItem arrow = item;
        arrow.palette = palette;
        arrow.rect = visualRect(item.direction, rect,
            QRect(rect.x() + rect.width() - arrowHMargin - frame - extent, rect.y() + rect.height() / 2 - extent / 2,
                extent, extent));
        arrow.state = enabled ? State_Enabled : State_None;
        if (selected)
            arrow.palette.setColor(QPalette::ButtonText, palette.highlightedText().color());
        proxy()->drawPrimitive(item.direction == Qt::RightToLeft ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight,
            &arrow, painter, widget);
    }
    painter->setFont(font);
}

void TFlatStyle::DrawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const
{
    QStyleOptionMenuItem drawn = item;
    SetOptionColors(drawn.palette, QPalette::ButtonText, QPalette::Button, FColors.MenuBar);
    if (item.state & State_Selected) {
        Fill(painter, item.rect, FColors.MenuBarItem.Background);
        SetOptionColors(drawn.palette, QPalette::ButtonText, QPalette::Button, FColors.MenuBarItem);
        QCommonStyle::drawControl(CE_MenuBarItem, &drawn, painter, widget);
        return;
    }
    // Fusion places the caption; its own fill and bottom line stay out of sight.
    Fill(painter, item.rect, FColors.MenuBar.Background);
    drawn.palette.setColor(QPalette::Window, Qt::transparent);
    drawn.palette.setColor(QPalette::Button, Qt::transparent);
    QProxyStyle::drawControl(CE_MenuBarItem, &drawn, painter, widget);
}

void TFlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (element == PE_FrameFocusRect && IsFlatButton(widget)) {
        // Once the keyboard has moved the focus, the focused key shows a
        // line in its caption's colour, a line's width inside its frame.
        if (option->state & State_KeyboardFocusChange) {
            const TDevicePixels device(*painter);
            const int line = device.Line();
            device.Frame(device.Snap(option->rect).adjusted(2 * line, 2 * line, -2 * line, -2 * line), line,
                ButtonFill(option->state).Text);
        }
        return;
    }
    if (element == PE_PanelLineEdit && IsFlatEdit(widget)) {
        DrawFrame(painter, option->rect, FColors.Edit.Background, FColors.Border);
        return;
    }
    if (IsFlatMenu(widget)) {
        if (element == PE_PanelMenu) {
            DrawFrame(painter, option->rect, FColors.Menu.Background, FColors.Border);
            return;
        }
        if (element == PE_FrameMenu)
            return; // drawn with the panel
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int TFlatStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_DefaultFrameWidth && (IsFlatButton(widget) || IsFlatEdit(widget)))
        return 1;
    if (metric == PM_MenuPanelWidth && IsFlatMenu(widget))
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize TFlatStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
    const QWidget* widget) const
{
    if ((type == CT_PushButton && IsFlatButton(widget)) || (type == CT_LineEdit && IsFlatEdit(widget)))
        return Framed(size);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect TFlatStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (IsFlatButton(widget)) {
        switch (element) {
        case SE_PushButtonContents:
            return Inside(*option);
        case SE_PushButtonFocusRect: // the mark's place is measured from the key's edge
        case SE_PushButtonBevel:
        case SE_PushButtonLayoutItem:
            return option->rect;
        default:
            break;
        }
    }
    if (element == SE_LineEditContents && IsFlatEdit(widget))
        return Inside(*option);
    return QProxyStyle::subElementRect(element, option, widget);
}

// The menu bar asks for the icon of its overflow button when it is created,
// though the button shows only when the window is too narrow for the menus;
// reading the icon then would load every image-format plugin before the
// window's first paint.
QIcon TFlatStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const
{
    if (pixmap != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardIcon(pixmap, option, widget);
    const Qt::LayoutDirection direction = option != nullptr ? option->direction : QGuiApplication::layoutDirection();
    return QIcon(new TDeferredIconEngine(baseStyle(), pixmap, direction));
}
