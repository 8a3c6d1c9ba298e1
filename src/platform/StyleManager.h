// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Visual styles carried in the executable as resources under :/styles/, each a
// JSON description with a display name and a palette.
#pragma once

#include <QString>
#include <QStringList>

class TStyleManager {
public:
    // Selects the style whose display name matches, regardless of letter case,
    // and applies it to the whole application. When none matches, keeps the
    // current look and, if asked, reports "Style '<name>' not found".
    static bool TrySetStyle(const QString& name, bool showErrorDialog = true);

    // Display names of the styles the executable carries.
    static QStringList StyleNames();

    // Display name of the applied style; empty while the default look is on.
    static QString ActiveStyleName();
};
