// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "StyleManager.h"

#include "Application.h"
#include "FlatStyle.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPalette>
#include <QPointer>
#include <QScopeGuard>
#include <QStyle>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

// What reaches the program's look from outside (theme, palette and style
// changes) and what the program does about it. Off by default:
// QT_LOGGING_RULES="calculator.style.debug=true".
Q_LOGGING_CATEGORY(lcStyle, "calculator.style", QtWarningMsg)

namespace {

QString& ActiveName()
{
    static QString name;
    return name;
}

struct TStyleResource {
    QString DisplayName;
    QJsonObject Description;
};

std::vector<TStyleResource> CarriedStyles()
{
    std::vector<TStyleResource> styles;
    const QDir folder(QStringLiteral(":/styles"));
    for (const QString& entry : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
        const QString name = description.value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            styles.push_back({name, description});
    }
    return styles;
}

std::optional<QColor> ColorOf(const QJsonValue& value)
{
    const QJsonArray rgb = value.toArray();
    if (rgb.size() != 3)
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int channel = rgb[i].toInt(-1);
        if (channel < 0 || channel > 255)
            return std::nullopt;
        channels[i] = channel;
    }
    return QColor(channels[0], channels[1], channels[2]);
}

// The colours a style description gives.
struct TStyleColors {
    QColor Window;
    QColor ButtonNormal;
    QColor ButtonHot;
    QColor ButtonPressed;
    QColor ButtonFocused;
    QColor ButtonDisabled;
    QColor Border;
    QColor ActiveCaption;
    QColor InactiveCaption;
    QColor ActiveBorder;
    QColor Highlight;
    QColor Edit;
    QColor Text;
    QColor TextHot;
    QColor TextDisabled;
    QColor ButtonTextDisabled;
};

// Each colour's name in the description.
constexpr std::pair<const char*, QColor TStyleColors::*> colorNames[] = {
    {"window", &TStyleColors::Window},
    {"buttonNormal", &TStyleColors::ButtonNormal},
    {"buttonHot", &TStyleColors::ButtonHot},
    {"buttonPressed", &TStyleColors::ButtonPressed},
    {"buttonFocused", &TStyleColors::ButtonFocused},
    {"buttonDisabled", &TStyleColors::ButtonDisabled},
    {"border", &TStyleColors::Border},
    {"activeCaption", &TStyleColors::ActiveCaption},
    {"inactiveCaption", &TStyleColors::InactiveCaption},
    {"activeBorder", &TStyleColors::ActiveBorder},
    {"highlight", &TStyleColors::Highlight},
    {"edit", &TStyleColors::Edit},
    {"text", &TStyleColors::Text},
    {"textHot", &TStyleColors::TextHot},
    {"textDisabled", &TStyleColors::TextDisabled},
    {"buttonTextDisabled", &TStyleColors::ButtonTextDisabled},
};

// Every colour the look is drawn with; a description lacking one is unusable.
std::optional<TStyleColors> ColorsOf(const QJsonObject& description)
{
    const QJsonObject colors = description.value(QStringLiteral("colors")).toObject();
    TStyleColors result;
    for (const auto& [name, member] : colorNames) {
        const std::optional<QColor> color = ColorOf(colors.value(QLatin1String(name)));
        if (!color)
            return std::nullopt;
        result.*member = *color;
    }
    return result;
}

QPalette PaletteOf(const TStyleColors& c)
{
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& normal, const QColor& disabled) {
        palette.setColor(QPalette::Active, role, normal);
        palette.setColor(QPalette::Inactive, role, normal);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::Window, c.Window, c.Window);
    set(QPalette::Base, c.Edit, c.Window);
    set(QPalette::AlternateBase, c.Window, c.Window);
    set(QPalette::Button, c.ButtonNormal, c.ButtonDisabled);
    set(QPalette::Light, c.Edit, c.Edit);
    set(QPalette::Midlight, c.Window, c.Window);
    set(QPalette::Mid, c.Border, c.Border);
    set(QPalette::Dark, c.Border, c.Border);
    set(QPalette::Shadow, c.ActiveBorder, c.ActiveBorder);
    set(QPalette::WindowText, c.Text, c.TextDisabled);
    set(QPalette::Text, c.Text, c.TextDisabled);
    set(QPalette::ButtonText, c.Text, c.ButtonTextDisabled);
    set(QPalette::PlaceholderText, c.TextDisabled, c.TextDisabled);
    set(QPalette::Highlight, c.Highlight, c.Highlight);
    set(QPalette::HighlightedText, c.TextHot, c.TextHot);
    set(QPalette::ToolTipBase, c.Edit, c.Edit);
    set(QPalette::ToolTipText, c.Text, c.Text);
    return palette;
}

TFlatStyle::TColors FlatColorsOf(const TStyleColors& c)
{
    TFlatStyle::TColors colors;
    colors.Border = c.Border;
    colors.Button = {c.ButtonNormal, c.Text};
    colors.ButtonFocused = {c.ButtonFocused, c.TextHot};
    colors.ButtonHot = {c.ButtonHot, c.TextHot};
    colors.ButtonPressed = {c.ButtonPressed, c.TextHot};
    colors.ButtonDisabled = {c.ButtonDisabled, c.ButtonTextDisabled};
    colors.Edit = {c.Edit, c.Text};
    colors.Selection = {c.Highlight, c.TextHot};
    colors.MenuBar = {c.Window, c.Text};
    colors.MenuBarItem = {c.Highlight, c.TextHot};
    colors.Menu = {c.Window, c.Text};
    colors.MenuItem = {c.Highlight, c.TextHot};
    colors.MenuTextDisabled = c.TextDisabled;
    return colors;
}

// Whether the palette shows every colour the chosen one sets.
bool Holds(const QPalette& palette, const QPalette& chosen)
{
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            if (chosen.isBrushSet(g, r) && palette.brush(g, r) != chosen.brush(g, r))
                return false;
        }
    }
    return true;
}

QString Describe(const QColor& color)
{
    return QStringLiteral("(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

QString Describe(const QObject* object)
{
    const QString name = object->objectName();
    return QString::fromLatin1(object->metaObject()->className()) + (name.isEmpty() ? QString() : u' ' + name);
}

// The look the program chose, kept against whatever else sets the
// application's style or palette: a desktop's theme change, a platform
// theme's palette, a plugin or a library calling QApplication::setStyle.
// Only the program's own choice (TStyleManager::TrySetStyle) changes it. It
// watches every object's events from the application object, tells what
// reaches the look in calculator.style, and puts the chosen style and
// palette back once a change that took them away has gone round.
class TStyleKeeper : public QObject {
public:
    // The keeper of the running application, made with it.
    static TStyleKeeper& Instance()
    {
        static QPointer<TStyleKeeper> keeper;
        if (keeper == nullptr || keeper->parent() != QCoreApplication::instance())
            keeper = new TStyleKeeper(QCoreApplication::instance());
        return *keeper;
    }

    // Applies the program's choice and keeps it from now on.
    void Choose(const TStyleColors& colors)
    {
        FColors = FlatColorsOf(colors);
        FPalette = PaletteOf(colors);
        FChosen = true;
        FStyle = nullptr; // a style of these colours, made afresh
        Apply();
        qCDebug(lcStyle) << "the program chose its style on" << QGuiApplication::platformName() << qgetenv("DISPLAY")
                         << "window colour" << Describe(FPalette.color(QPalette::Window));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ThemeChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
        case QEvent::Show:
            Application.Dispatch([&] { Check(*watched, event->type()); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit TStyleKeeper(QObject* application)
        : QObject(application)
    {
        application->installEventFilter(this);
    }

    bool Kept() const { return QApplication::style() == FStyle && Holds(QApplication::palette(), FPalette); }

    void Apply()
    {
        FApplying = true;
        const auto done = qScopeGuard([this] { FApplying = false; });
        // A style sheet set on the application would wrap any style set.
        if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
            application != nullptr && !application->styleSheet().isEmpty())
            application->setStyleSheet(QString());
        if (FStyle == nullptr || QApplication::style() != FStyle) {
            FStyle = new TFlatStyle(FColors);
            QApplication::setStyle(FStyle);
        }
        QApplication::setPalette(FPalette);
    }

    void Check(const QObject& receiver, QEvent::Type type)
    {
        if (!FChosen || FApplying)
            return;
        // Every widget hears of a style change, every window of a theme
        // change: what reached a window, or the application, is told.
        const bool told = &receiver == QCoreApplication::instance()
            || (receiver.isWidgetType() && static_cast<const QWidget&>(receiver).isWindow()) || receiver.isWindowType();
        if (told && type != QEvent::Show) {
            const QStyle* style = QApplication::style();
            qCDebug(lcStyle).noquote() << type << "at" << Describe(&receiver) << "- application style"
                                       << Describe(style)
                                       << (style == FStyle ? "(the program's)" : "(not the program's)")
                                       << "window colour" << Describe(QApplication::palette().color(QPalette::Window))
                                       << (Holds(QApplication::palette(), FPalette) ? "(the program's)"
                                                                                    : "(not the program's)");
        }
        if (FPending || Kept())
            return;
        FPending = true;
        qCDebug(lcStyle).noquote() << "the look changed from outside with" << type << "at" << Describe(&receiver)
                                   << "- the program's style and palette are applied again";
        // Once the change has reached every widget: Qt goes on with it
        // after this event.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Application.Dispatch([this] {
                    FPending = false;
                    if (!Kept())
                        Apply();
                });
            },
            Qt::QueuedConnection);
    }

    TFlatStyle::TColors FColors;
    QPalette FPalette;
    QPointer<QStyle> FStyle;
    bool FChosen = false;
    bool FApplying = false; // while the keeper sets the look itself
    bool FPending = false;  // the look is to be applied again
};

void Apply(const TStyleColors& colors)
{
    TStyleKeeper::Instance().Choose(colors);
    SetCaptionColors({colors.ActiveCaption, colors.InactiveCaption, colors.TextHot, colors.ActiveBorder});
}

} // namespace

bool TStyleManager::TrySetStyle(const QString& name, bool showErrorDialog)
{
    for (const TStyleResource& style : CarriedStyles()) {
        if (style.DisplayName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<TStyleColors> colors = ColorsOf(style.Description);
        if (!colors)
            break;
        Apply(*colors);
        ActiveName() = style.DisplayName;
        return true;
    }
    if (showErrorDialog)
        Application.MessageBox(QMessageBox::Critical, QStringLiteral("Style '%1' not found").arg(name));
    return false;
}

QStringList TStyleManager::StyleNames()
{
    QStringList names;
    for (const TStyleResource& style : CarriedStyles())
        names.append(style.DisplayName);
    return names;
}

QString TStyleManager::ActiveStyleName()
{
    return ActiveName();
}
