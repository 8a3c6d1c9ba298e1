// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "NumberText.h"
#include "Unit1.h"
#include "platform/Application.h"
#include "platform/LocaleSettings.h"
#include "platform/StyleManager.h"

#include <QGuiApplication>

int main(int argc, char* argv[])
{
    // Desktop shells match the window to its desktop entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(CALC_APP_ID));
    Application.Initialize(argc, argv);
    Application.MainFormOnTaskBar = true;
    FormatSettings = SystemFormatSettings();
    TStyleManager::TrySetStyle(QStringLiteral("Cyan Night"), true);
    Application.CreateForm(Form1);
    return Application.Run();
}
