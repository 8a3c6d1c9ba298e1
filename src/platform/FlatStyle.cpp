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

// The shades of a background that etched lines and text take from it, by
// the factors with which a Qt style sheet derives them from a rule's plain
// background: the palettes given here are those of the style-sheet rules
// this style replaces, so etched separators and text keep their look.
// A touch lighter: the light line of an etched separator or frame, and the
// copy under etched disabled text.
constexpr int lightFactor = 115;
// Between the background and the light shade: the inner light edge of a
// raised or sunken panel.
constexpr int midlightFactor = 107;
// Two thirds as bright: the dark line of an etched separator or frame.
constexpr int darkFactor = 150;
// A third as bright: a panel's outer dark edge, darker than the dark line.
constexpr int shadowFactor = 300;

// A background in the palette of an option about to be drawn, with the light
// and dark shades that frames, separators and etched text take from it ...
void SetOptionBackground(QPalette& palette, QPalette::ColorRole role, const QColor& background)
{
    palette.setBrush(role, background);
    palette.setBrush(QPalette::Window, background);
    palette.setBrush(QPalette::Light, background.lighter(lightFactor));
    palette.setBrush(QPalette::Midlight, background.lighter(midlightFactor));
    palette.setBrush(QPalette::Dark, background.darker(darkFactor));
    palette.setBrush(QPalette::Shadow, background.darker(shadowFactor));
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
    const TFlatStyle::TFill& fill, const std::optional<TFlatStyle::TFill>& selection)
{
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, widget.backgroundRole(), QPalette::Window})
        palette.setBrush(group, role, fill.Background);
    for (const QPalette::ColorRole role :
        {QPalette::ButtonText, widget.foregroundRole(), QPalette::WindowText, QPalette::Text})
        palette.setBrush(group, role, fill.Text);
    QColor placeholder = fill.Text;
    placeholder.setAlpha((placeholder.alpha() + 1) / 2);
    palette.setBrush(group, QPalette::PlaceholderText, placeholder);
    if (selection) {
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
// the frame as many lines wide as given, on whole device pixels.
void DrawFrame(QPainter* painter, const QRect& rect, int frame, const QColor& background, const QColor& border)
{
    const TDevicePixels device(*painter);
    const QRect snapped = device.Snap(rect);
    painter->fillRect(snapped, background);
    device.Frame(snapped, frame * device.Line(), border);
}

// A size with the inset around it; unknown extents stay unknown.
QSize Outset(const QSize& size, int inset)
{
    const auto grown = [inset](int extent) { return extent < 0 ? -1 : extent + 2 * inset; };
    return {grown(size.width()), grown(size.height())};
}

QRect Inset(const QStyleOption& option, int inset)
{
    return QStyle::visualRect(option.direction, option.rect, option.rect.adjusted(inset, inset, -inset, -inset));
}

// A menu item is laid out as Qt's Windows style lays it out, the classic menu
// look: a check column at least menuCheckWidth wide (or as wide as the widest
// icon), the text after it, a shortcut after a tab in the column reserved at
// the right, and the selection's fill stopping a line short of the right
// edge. The item's height and width are Fusion's.
constexpr int menuCheckFrame = 2;   // around the check mark
constexpr int menuTextHMargin = 3;  // between the check column and the text
constexpr int menuTextVMargin = 2;  // above and below the text
constexpr int menuRightBorder = 15; // right of the text, before a shortcut
constexpr int menuArrowHMargin = 6; // right of a submenu's arrow
constexpr int menuCheckWidth = 12;

int MenuCheckColumn(const QStyleOptionMenuItem& item)
{
    return qMax(item.maxIconWidth, menuCheckWidth);
}

bool IsChecked(const QStyleOptionMenuItem& item)
{
    return item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
}

// The palette of what Qt draws of a menu item (its check mark, an icon's
// sunken panel, a submenu's arrow): the item's background with its shades,
// and its text, in every role those parts read. An item not selected has no
// fill of its own: the panel shows through.
QPalette MenuItemPalette(QPalette palette, const QColor& background, const QColor& text, bool selected)
{
    SetOptionBackground(palette, QPalette::Button, background);
    SetOptionBackground(palette, QPalette::Highlight, background);
    SetOptionText(palette, QPalette::ButtonText, text);
    SetOptionText(palette, QPalette::HighlightedText, text);
    if (!selected) {
        palette.setColor(QPalette::Window, Qt::transparent);
        palette.setColor(QPalette::Button, Qt::transparent);
    }
    return palette;
}

// The selected item's fill, on whole device pixels.
void DrawMenuItemFill(QPainter* painter, const QStyle& style, const QStyleOptionMenuItem& item, const QWidget* widget,
    const QColor& fill)
{
    const TDevicePixels device(*painter);
    const int line = device.Line();
    QRect area = device.Snap(item.rect);
    // The fill stays off the menu's frame, whose lines are whole device
    // lines wide, and a line short of it at the right. (Where an item's
    // rounded edge falls short of the frame, Qt does not let it paint the
    // device pixel between: the panel shows there.)
    if (widget != nullptr && style.pixelMetric(QStyle::PM_MenuPanelWidth, &item, widget) == 1) {
        const QRect inner = device.Snap(widget->rect()).adjusted(line, line, -line, -line);
        area &= inner;
        if (item.rect.right() >= widget->rect().right() - 1)
            area.setRight(inner.right());
    }
    area.setRight(area.right() - line);
    painter->fillRect(area, fill);
}

// An etched line across the middle of the item: a dark line over a light one.
void DrawMenuSeparator(QPainter* painter, const QRect& rect, const QColor& dark, const QColor& light)
{
    const TDevicePixels device(*painter);
    const int line = device.Line();
    QRect upper = device.Snap(QRect(rect.x() + 2, rect.y() - 1 + rect.height() / 2, rect.width() - 5, 1));
    upper.setHeight(line);
    painter->fillRect(upper, dark);
    painter->fillRect(upper.translated(0, line), light);
}

// The check column: the item's icon, sunk in while the item is checked, or
// else the check mark of a checked item.
void DrawMenuItemCheck(QPainter* painter, const QStyle& style, const QStyleOptionMenuItem& item, const QWidget* widget,
    const QPalette& palette)
{
    const bool enabled = item.state.testFlag(QStyle::State_Enabled);
    const bool selected = item.state.testFlag(QStyle::State_Selected);
    const bool checked = IsChecked(item);
    const QRect& rect = item.rect;
    const int checkColumn = MenuCheckColumn(item);
    if (!item.icon.isNull()) {
        const QRect checkRect
            = QStyle::visualRect(item.direction, rect, QRect(rect.x(), rect.y(), checkColumn, rect.height()));
        if (checked && selected) {
            qDrawShadePanel(painter, checkRect, palette, true, 1, &palette.brush(QPalette::Button));
        } else if (checked) {
            const QBrush fill(palette.light().color(), Qt::Dense4Pattern);
            qDrawShadePanel(painter, checkRect, palette, true, 1, &fill);
        }
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap = item.icon.pixmap(style.pixelMetric(QStyle::PM_SmallIconSize, &item, widget), mode,
            checked ? QIcon::On : QIcon::Off);
        QRect pixmapRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize());
        pixmapRect.moveCenter(checkRect.center());
        painter->drawPixmap(pixmapRect.topLeft(), pixmap);
    } else if (checked) {
        QStyleOptionMenuItem mark = item;
        mark.palette = palette;
        mark.state = QStyle::State_None;
        if (enabled)
            mark.state |= QStyle::State_Enabled;
        if (selected)
            mark.state |= QStyle::State_On | QStyle::State_Selected;
        mark.rect = QStyle::visualRect(item.direction, rect,
            QRect(rect.x() + menuCheckFrame, rect.y() + menuCheckFrame, checkColumn - 2 * menuCheckFrame,
                rect.height() - 2 * menuCheckFrame));
        style.drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &mark, painter, widget);
    }
}

// The caption, and a shortcut after a tab in the column reserved at the
// right. Etched text has a copy in the etch colour 1 px down and right under
// it; without an etch colour the text is drawn alone.
void DrawMenuItemText(QPainter* painter, const QStyle& style, const QStyleOptionMenuItem& item, const QWidget* widget,
    const QColor& text, const QColor& etch)
{
    painter->setPen(text);
    const QRect& rect = item.rect;
    const int textLeft = menuCheckFrame + MenuCheckColumn(item) + menuTextHMargin;
    const QRect textRect(rect.x() + textLeft, rect.y() + menuTextVMargin,
        rect.width() - textLeft - menuRightBorder - item.reservedShortcutWidth + 1,
        rect.height() - 2 * menuTextVMargin);
    QStringView caption(item.text);
    if (caption.isEmpty())
        return;
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
    if (!style.styleHint(QStyle::SH_UnderlineShortcut, &item, widget))
        flags |= Qt::TextHideMnemonic;
    const auto draw = [&](const QRect& where, const QString& string) {
        if (etch.isValid()) {
            painter->setPen(etch);
            painter->drawText(where.adjusted(1, 1, 1, 1), flags, string);
            painter->setPen(text);
        }
        painter->drawText(where, flags, string);
    };
    const qsizetype tab = caption.indexOf(u'\t');
    if (tab >= 0) {
        draw(QStyle::visualRect(item.direction, rect,
                 QRect(textRect.topRight(), QPoint(rect.right(), textRect.bottom()))),
            caption.mid(tab + 1).toString());
        caption = caption.left(tab);
    }
    QFont captionFont = item.font;
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem)
        captionFont.setBold(true);
    painter->setFont(captionFont);
    draw(QStyle::visualRect(item.direction, rect, textRect), caption.toString());
}

// A submenu's arrow at the right, in the palette's button text.
void DrawMenuItemArrow(QPainter* painter, const QStyle& style, const QStyleOptionMenuItem& item, const QWidget* widget,
    const QPalette& palette)
{
    const QRect& rect = item.rect;
    const int extent = (rect.height() - 2 * menuCheckFrame) / 2;
    QStyleOptionMenuItem arrow = item;
    arrow.palette = palette;
    arrow.rect = QStyle::visualRect(item.direction, rect,
        QRect(rect.x() + rect.width() - menuArrowHMargin - menuCheckFrame - extent,
            rect.y() + rect.height() / 2 - extent / 2, extent, extent));
    arrow.state = item.state.testFlag(QStyle::State_Enabled) ? QStyle::State_Enabled : QStyle::State_None;
    style.drawPrimitive(item.direction == Qt::RightToLeft ? QStyle::PE_IndicatorArrowLeft
                                                          : QStyle::PE_IndicatorArrowRight,
        &arrow, painter, widget);
}

} // namespace

TFlatStyle::TFlatStyle(const TColors& colors)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , FColors(colors)
{
    const TFill disabledMenuItem{colors.Menu.Background, colors.MenuTextDisabled};
    const auto set = [this](TKind kind, const TLook& look) { FLooks[static_cast<std::size_t>(kind)] = look; };
    // Keys and the display in a 1 px frame that insets their contents; the
    // menu bar in Fusion's frame; menus in a 1 px panel.
    set(TKind::Button, {colors.Button, colors.ButtonDisabled, std::nullopt, PM_DefaultFrameWidth, 1, 1});
    set(TKind::Edit, {colors.Edit, colors.Edit, colors.Selection, PM_DefaultFrameWidth, 1, 1});
    set(TKind::MenuBar, {colors.MenuBar, colors.MenuBar, colors.MenuBarItem, PM_MenuBarPanelWidth, 0, 0});
    set(TKind::Menu, {colors.Menu, disabledMenuItem, colors.MenuItem, PM_MenuPanelWidth, 1, 0});
}

// Line edits inside spin boxes and combo boxes would take their look from
// their container; the program has none, and they keep Fusion's.
std::optional<TFlatStyle::TKind> TFlatStyle::KindOf(const QWidget* widget)
{
    if (qobject_cast<const QPushButton*>(widget) != nullptr)
        return TKind::Button;
    if (qobject_cast<const QLineEdit*>(widget) != nullptr) {
        const QWidget* parent = widget->parentWidget();
        if (qobject_cast<const QAbstractSpinBox*>(parent) != nullptr
            || qobject_cast<const QComboBox*>(parent) != nullptr)
            return std::nullopt;
        return TKind::Edit;
    }
    if (qobject_cast<const QMenuBar*>(widget) != nullptr)
        return TKind::MenuBar;
    if (qobject_cast<const QMenu*>(widget) != nullptr)
        return TKind::Menu;
    return std::nullopt;
}

const TFlatStyle::TLook* TFlatStyle::LookOf(const QWidget* widget) const
{
    const std::optional<TKind> kind = KindOf(widget);
    return kind ? &LookOf(*kind) : nullptr;
}

const TFlatStyle::TFill& TFlatStyle::ButtonFill(State state) const
{
    // Later rules win: disabled over pressed over hot over focused.
    const TLook& look = LookOf(TKind::Button);
    if (!(state & State_Enabled))
        return look.Disabled;
    if (state & State_Sunken)
        return FColors.ButtonPressed;
    if (state & State_MouseOver)
        return FColors.ButtonHot;
    if (state & State_HasFocus)
        return FColors.ButtonFocused;
    return look.Fill;
}

void TFlatStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    const TLook* look = LookOf(widget);
    if (look == nullptr)
        return;
    QPalette palette = widget->palette();
    SetWidgetColors(palette, QPalette::Active, *widget, look->Fill, look->Selection);
    SetWidgetColors(palette, QPalette::Disabled, *widget, look->Disabled, look->Selection);
    SetWidgetColors(palette, QPalette::Inactive, *widget, look->Fill, look->Selection);
    widget->setPalette(palette);
}

void TFlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    const std::optional<TKind> kind = KindOf(widget);
    if (!kind) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const TLook& look = LookOf(*kind);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    switch (*kind) {
    case TKind::Button:
        // A button with a menu keeps Fusion's look; the program has none.
        if (button == nullptr || (button->features & QStyleOptionButton::HasMenu))
            break;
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
            DrawFrame(painter, button->rect, look.Frame, ButtonFill(button->state).Background, FColors.Border);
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
        break;
    case TKind::MenuBar:
        if (element == CE_MenuBarEmptyArea) {
            Fill(painter, option->rect, look.Fill.Background);
            return;
        }
        if (element == CE_MenuBarItem && item != nullptr) {
            DrawMenuBarItem(*item, painter, widget);
            return;
        }
        break;
    case TKind::Menu:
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
                SetOptionColors(drawn.palette, QPalette::ButtonText, QPalette::Button, look.Fill);
                QProxyStyle::drawControl(element, &drawn, painter, widget);
                return;
            }
            break;
        default:
            break;
        }
        break;
    case TKind::Edit:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// An item in the menu's colours, the selected one in the selection's; a
// disabled item's text wins over the selected text.
void TFlatStyle::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const
{
    const TLook& menu = LookOf(TKind::Menu);
    const bool enabled = item.state.testFlag(State_Enabled);
    const bool selected = item.state.testFlag(State_Selected);
    const QColor& background = selected ? menu.Selection->Background : menu.Fill.Background;
    const QColor& text = !enabled ? menu.Disabled.Text : selected ? menu.Selection->Text : menu.Fill.Text;
    const QPalette palette = MenuItemPalette(item.palette, background, text, selected);
    const QStyle& style = *proxy();
    const QFont font = painter->font();
    painter->setFont(item.font);
    if (selected)
        DrawMenuItemFill(painter, style, item, widget, background);
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        DrawMenuSeparator(painter, item.rect, palette.dark().color(), palette.light().color());
    } else {
        DrawMenuItemCheck(painter, style, item, widget, palette);
        // Disabled text not selected is etched.
        const bool etched = !enabled && !selected && style.styleHint(SH_EtchDisabledText, &item, widget);
        DrawMenuItemText(painter, style, item, widget, text, etched ? palette.light().color() : QColor());
        if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
            DrawMenuItemArrow(painter, style, item, widget, palette);
    }
    painter->setFont(font);
}

void TFlatStyle::DrawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const
{
    const TLook& bar = LookOf(TKind::MenuBar);
    QStyleOptionMenuItem drawn = item;
    SetOptionColors(drawn.palette, QPalette::ButtonText, QPalette::Button, bar.Fill);
    if (item.state & State_Selected) {
        Fill(painter, item.rect, bar.Selection->Background);
        SetOptionColors(drawn.palette, QPalette::ButtonText, QPalette::Button, *bar.Selection);
        QCommonStyle::drawControl(CE_MenuBarItem, &drawn, painter, widget);
        return;
    }
    // Fusion places the caption; its own fill and bottom line stay out of sight.
    Fill(painter, item.rect, bar.Fill.Background);
    drawn.palette.setColor(QPalette::Window, Qt::transparent);
    drawn.palette.setColor(QPalette::Button, Qt::transparent);
    QProxyStyle::drawControl(CE_MenuBarItem, &drawn, painter, widget);
}

void TFlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    const std::optional<TKind> kind = KindOf(widget);
    if (kind == TKind::Button && element == PE_FrameFocusRect) {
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
    if ((kind == TKind::Edit && element == PE_PanelLineEdit) || (kind == TKind::Menu && element == PE_PanelMenu)) {
        const TLook& look = LookOf(*kind);
        DrawFrame(painter, option->rect, look.Frame, look.Fill.Background, FColors.Border);
        return;
    }
    if (kind == TKind::Menu && element == PE_FrameMenu)
        return; // drawn with the panel
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int TFlatStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (const TLook* look = LookOf(widget); look != nullptr && look->Frame > 0 && metric == look->FrameMetric)
        return look->Frame;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize TFlatStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
    const QWidget* widget) const
{
    const std::optional<TKind> kind = KindOf(widget);
    if ((kind == TKind::Button && type == CT_PushButton) || (kind == TKind::Edit && type == CT_LineEdit))
        return Outset(size, LookOf(*kind).Inset);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect TFlatStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    const std::optional<TKind> kind = KindOf(widget);
    if (kind == TKind::Button) {
        switch (element) {
        case SE_PushButtonContents:
            return Inset(*option, LookOf(*kind).Inset);
        case SE_PushButtonFocusRect: // the mark's place is measured from the key's edge
        case SE_PushButtonBevel:
        case SE_PushButtonLayoutItem:
            return option->rect;
        default:
            break;
        }
    }
    if (kind == TKind::Edit && element == SE_LineEditContents)
        return Inset(*option, LookOf(*kind).Inset);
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
