#include "StyleManager.h"

#include "Application.h"
#include "CaptionColors.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QStyleFactory>

#include <map>
#include <optional>
#include <vector>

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

using TColors = std::map<QString, QColor>;

// Every colour the look is drawn with; a description lacking one is unusable.
std::optional<TColors> ColorsOf(const QJsonObject& description)
{
    static const char* const names[] = {
        "window", "buttonNormal", "buttonHot", "buttonPressed", "buttonFocused", "buttonDisabled", "border",
        "activeCaption", "inactiveCaption", "activeBorder", "highlight", "systemText", "edit", "text", "textHot",
        "textDisabled", "buttonTextDisabled",
    };
    const QJsonObject colors = description.value(QStringLiteral("colors")).toObject();
    TColors result;
    for (const char* name : names) {
        const std::optional<QColor> color = ColorOf(colors.value(QLatin1String(name)));
        if (!color)
            return std::nullopt;
        result[QLatin1String(name)] = *color;
    }
    return result;
}

QPalette PaletteOf(const TColors& c)
{
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& normal, const QColor& disabled) {
        palette.setColor(QPalette::Active, role, normal);
        palette.setColor(QPalette::Inactive, role, normal);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    set(QPalette::Window, c.at("window"), c.at("window"));
    set(QPalette::Base, c.at("edit"), c.at("window"));
    set(QPalette::AlternateBase, c.at("window"), c.at("window"));
    set(QPalette::Button, c.at("buttonNormal"), c.at("buttonDisabled"));
    set(QPalette::Light, c.at("edit"), c.at("edit"));
    set(QPalette::Midlight, c.at("window"), c.at("window"));
    set(QPalette::Mid, c.at("border"), c.at("border"));
    set(QPalette::Dark, c.at("border"), c.at("border"));
    set(QPalette::Shadow, c.at("activeBorder"), c.at("activeBorder"));
    set(QPalette::WindowText, c.at("text"), c.at("textDisabled"));
    set(QPalette::Text, c.at("text"), c.at("textDisabled"));
    set(QPalette::ButtonText, c.at("text"), c.at("buttonTextDisabled"));
    set(QPalette::PlaceholderText, c.at("textDisabled"), c.at("textDisabled"));
    set(QPalette::Highlight, c.at("highlight"), c.at("highlight"));
    set(QPalette::HighlightedText, c.at("textHot"), c.at("textHot"));
    set(QPalette::ToolTipBase, c.at("edit"), c.at("edit"));
    set(QPalette::ToolTipText, c.at("text"), c.at("text"));
    return palette;
}

QString Css(const QColor& color)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Flat fills in the style's exact colours. Later rules win: pressed over hot
// over focused over normal.
QString StyleSheetOf(const TColors& c)
{
    const auto fill = [&c](const char* background, const char* text) {
        return QStringLiteral("background-color: %1; color: %2;").arg(Css(c.at(background)), Css(c.at(text)));
    };
    return QStringLiteral("QPushButton { %1 border: 1px solid %2; }\n"
                          "QPushButton:focus { %3 }\n"
                          "QPushButton:hover { %4 }\n"
                          "QPushButton:pressed { %5 }\n"
                          "QPushButton:disabled { %6 }\n"
                          "QLineEdit { %7 border: 1px solid %2; selection-background-color: %8; selection-color: %9; }\n"
                          "QMenuBar { %10 }\n"
                          "QMenuBar::item:selected { %11 }\n"
                          "QMenu { %10 border: 1px solid %2; }\n"
                          "QMenu::item:selected { %11 }\n"
                          "QMenu::item:disabled { color: %12; }\n")
        .arg(fill("buttonNormal", "text"), Css(c.at("border")), fill("buttonFocused", "textHot"),
            fill("buttonHot", "textHot"), fill("buttonPressed", "textHot"), fill("buttonDisabled", "buttonTextDisabled"),
            fill("edit", "text"), Css(c.at("highlight")), Css(c.at("textHot")))
        .arg(fill("window", "text"), fill("highlight", "textHot"), Css(c.at("textDisabled")));
}

void Apply(const TColors& colors)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(PaletteOf(colors));
    qApp->setStyleSheet(StyleSheetOf(colors));
    SetCaptionColors(colors.at("activeCaption"), colors.at("textHot"), colors.at("activeBorder"));
}

} // namespace

bool TStyleManager::TrySetStyle(const QString& name, bool showErrorDialog)
{
    for (const TStyleResource& style : CarriedStyles()) {
        if (style.DisplayName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<TColors> colors = ColorsOf(style.Description);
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
