#include "FlatStyle.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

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
    return qobject_cast<const QAbstractSpinBox*>(parent) == nullptr && qobject_cast<const QComboBox*>(parent) == nullptr;
}

bool IsFlatMenuBar(const QWidget* widget)
{
    return qobject_cast<const QMenuBar*>(widget) != nullptr;
}

// The colours of a fill in the palette of an option about to be drawn, as a
// style-sheet rule puts them there.
void SetOptionColours(QPalette& palette, QPalette::ColorRole foreground, QPalette::ColorRole background,
    const TFlatStyle::TFill& fill)
{
    palette.setBrush(background, fill.Background);
    palette.setBrush(QPalette::Window, fill.Background);
    palette.setBrush(QPalette::Light, fill.Background.lighter(115));
    palette.setBrush(QPalette::Midlight, fill.Background.lighter(107));
    palette.setBrush(QPalette::Dark, fill.Background.darker(150));
    palette.setBrush(QPalette::Shadow, fill.Background.darker(300));
    palette.setBrush(foreground, fill.Text);
    palette.setBrush(QPalette::WindowText, fill.Text);
    palette.setBrush(QPalette::Text, fill.Text);
}

// ... and in one colour group of a widget's own palette.
void SetWidgetColours(QPalette& palette, QPalette::ColorGroup group, const QWidget& widget,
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

// A rectangle filled with the background and framed by 1 px of the border
// colour. The edges go bottom, right, left, top, antialiased, as the style
// sheet draws them, so that fractional scale factors blend the same pixels.
void DrawFrame(QPainter* painter, const QRect& rect, const QColor& background, const QColor& border)
{
    painter->fillRect(rect, background);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(border);
    const QRectF r(rect);
    painter->drawRect(QRectF(r.x(), r.y() + r.height() - 1, r.width(), 1));
    painter->drawRect(QRectF(r.x() + r.width() - 1, r.y(), 1, r.height()));
    painter->drawRect(QRectF(r.x(), r.y(), 1, r.height()));
    painter->drawRect(QRectF(r.x(), r.y(), r.width(), 1));
    painter->restore();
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

TFlatStyle::TFlatStyle(const TColours& colours)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , FColours(colours)
{
}

const TFlatStyle::TFill& TFlatStyle::ButtonFill(State state) const
{
    // Later rules win: disabled over pressed over hot over focused.
    if (!(state & State_Enabled))
        return FColours.ButtonDisabled;
    if (state & State_Sunken)
        return FColours.ButtonPressed;
    if (state & State_MouseOver)
        return FColours.ButtonHot;
    if (state & State_HasFocus)
        return FColours.ButtonFocused;
    return FColours.Button;
}

void TFlatStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    const TFill* enabled = nullptr;
    const TFill* disabled = nullptr;
    const TFill* selection = nullptr;
    if (IsFlatButton(widget)) {
        enabled = &FColours.Button;
        disabled = &FColours.ButtonDisabled;
    } else if (IsFlatEdit(widget)) {
        enabled = disabled = &FColours.Edit;
        selection = &FColours.Selection;
    } else if (IsFlatMenuBar(widget)) {
        enabled = disabled = &FColours.MenuBar;
    } else {
        return;
    }
    QPalette palette = widget->palette();
    SetWidgetColours(palette, QPalette::Active, *widget, *enabled, selection);
    SetWidgetColours(palette, QPalette::Disabled, *widget, *disabled, selection);
    SetWidgetColours(palette, QPalette::Inactive, *widget, *enabled, selection);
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
            DrawFrame(painter, button->rect, ButtonFill(button->state).Background, FColours.Border);
            return;
        case CE_PushButtonLabel: {
            QStyleOptionButton label = *button;
            SetOptionColours(label.palette, QPalette::ButtonText, QPalette::Button, ButtonFill(button->state));
            QCommonStyle::drawControl(CE_PushButtonLabel, &label, painter, widget);
            return;
        }
        default:
            break;
        }
    }
    if (IsFlatMenuBar(widget)) {
        if (element == CE_MenuBarEmptyArea) {
            painter->fillRect(option->rect, FColours.MenuBar.Background);
            return;
        }
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item != nullptr && element == CE_MenuBarItem) {
            DrawMenuBarItem(*item, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TFlatStyle::DrawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const
{
    QStyleOptionMenuItem drawn = item;
    SetOptionColours(drawn.palette, QPalette::ButtonText, QPalette::Button, FColours.MenuBar);
    if (item.state & State_Selected) {
        painter->fillRect(item.rect, FColours.MenuBarItem.Background);
        SetOptionColours(drawn.palette, QPalette::ButtonText, QPalette::Button, FColours.MenuBarItem);
        QCommonStyle::drawControl(CE_MenuBarItem, &drawn, painter, widget);
        return;
    }
    // Fusion places the caption; its own fill and bottom line stay out of sight.
    painter->fillRect(item.rect, FColours.MenuBar.Background);
    drawn.palette.setColor(QPalette::Window, Qt::transparent);
    drawn.palette.setColor(QPalette::Button, Qt::transparent);
    QProxyStyle::drawControl(CE_MenuBarItem, &drawn, painter, widget);
}

void TFlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    if (element == PE_PanelLineEdit && IsFlatEdit(widget)) {
        DrawFrame(painter, option->rect, FColours.Edit.Background, FColours.Border);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int TFlatStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_DefaultFrameWidth && (IsFlatButton(widget) || IsFlatEdit(widget)))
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
        case SE_PushButtonFocusRect:
            return Inside(*option);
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
