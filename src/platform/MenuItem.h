// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A menu command with a check mark that only its click handler changes:
// choosing the item does not toggle the mark by itself.
#pragma once

#include <QAction>

class TMenuItem : public QAction {
    Q_OBJECT

public:
    TMenuItem(const QString& caption, QObject* parent);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool value) { setChecked(value); }
};
