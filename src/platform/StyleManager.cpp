#include "StyleManager.h"

#include "Application.h"
#include "FlatStyle.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>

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

TFlatStyle::TColours FlatColoursOf(const TColors& c)
{
    const auto fill = [&c](const char* background, const char* text) {
        return TFlatStyle::TFill{c.at(background), c.at(text)};
    };
    TFlatStyle::TColours colours;
    colours.Border = c.at("border");
    colours.Button = fill("buttonNormal", "text");
    colours.ButtonFocused = fill("buttonFocused", "textHot");
    colours.ButtonHot = fill("buttonHot", "textHot");
    colours.ButtonPressed = fill("buttonPressed", "textHot");
    colours.ButtonDisabled = fill("buttonDisabled", "buttonTextDisabled");
    colours.Edit = fill("edit", "text");
    colours.Selection = fill("highlight", "textHot");
    colours.MenuBar = fill("window", "text");
    colours.MenuBarItem = fill("highlight", "textHot");
    colours.Menu = fill("window", "text");
    colours.MenuItem = fill("highlight", "textHot");
    colours.MenuTextDisabled = c.at("textDisabled");
    return colours;
}

void Apply(const TColors& colors)
{
    QApplication::setStyle(new TFlatStyle(FlatColoursOf(colors)));
    QApplication::setPalette(PaletteOf(colors));
    SetCaptionColors({colors.at("activeCaption"), colors.at("inactiveCaption"), colors.at("textHot"),
        colors.at("activeBorder")});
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
