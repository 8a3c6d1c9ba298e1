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
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>

#include <optional>
#include <utility>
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

void Apply(const TStyleColors& colors)
{
    QApplication::setStyle(new TFlatStyle(FlatColorsOf(colors)));
    QApplication::setPalette(PaletteOf(colors));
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
