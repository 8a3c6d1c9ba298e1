// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared helpers for tests that drive the calculator window.
#pragma once

#include "NumberText.h"
#include "Unit1.h"
#include "platform/Application.h"
#include "platform/Application_p.h"
#include "platform/GridPanel.h"

#include "platform/Edit.h"
#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <memory>

// Records the boxes the application would show, instead of showing them.
class TBoxRecorder {
public:
    TBoxRecorder()
    {
        SetMessageBoxFunc([this](QMessageBox::Icon icon, const QString& title, const QString& text) {
            Icons.append(icon);
            Titles.append(title);
            Texts.append(text);
        });
    }
    ~TBoxRecorder() { SetMessageBoxFunc({}); }
    TBoxRecorder(const TBoxRecorder&) = delete;
    TBoxRecorder& operator=(const TBoxRecorder&) = delete;

    QList<QMessageBox::Icon> Icons;
    QStringList Titles;
    QStringList Texts;
};

// A colour of the style the executable carries (for the tests that link
// calculator_styles), by its name in the style's JSON: what the window must
// show is what the style says.
inline QColor StyleColour(const char* name)
{
    static const QJsonObject colours = [] {
        QFile file(QStringLiteral(":/styles/CYANNIGHT"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the carried style :/styles/CYANNIGHT cannot be read");
        return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1StringView("colors")).toObject();
    }();
    const QJsonArray rgb = colours.value(QLatin1StringView(name)).toArray();
    if (rgb.size() != 3)
        qFatal("the carried style has no colour %s", name);
    return QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
}

inline QPushButton* KeyOf(TForm1& form, QChar caption)
{
    for (QPushButton* button : form.GridPanel1->findChildren<QPushButton*>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

// Presses the keypad buttons named by the characters of keys, with the mouse.
inline void Press(TForm1& form, const QString& keys)
{
    for (const QChar key : keys) {
        QPushButton* button = KeyOf(form, key);
        QVERIFY2(button != nullptr, qPrintable(QStringLiteral("no button %1").arg(key)));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

inline std::unique_ptr<TForm1> ShownForm()
{
    auto form = std::make_unique<TForm1>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}
