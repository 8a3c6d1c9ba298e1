// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LocaleSettings.h"

#include <QLocale>

TFormatSettings SystemFormatSettings()
{
    // Qt reads LC_ALL / LC_NUMERIC / LANG on Unix and the user's settings,
    // customisations included, on Windows.
    TFormatSettings settings;
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1)
        settings.DecimalSeparator = point.front().unicode();
    return settings;
}
