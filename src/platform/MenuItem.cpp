// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MenuItem.h"

#include <QSignalBlocker>

TMenuItem::TMenuItem(const QString& caption, QObject* parent)
    : QAction(caption, parent)
{
    // Qt flips a checkable action before it reports the trigger. Connected
    // first, this slot flips it back, so handlers see the mark as it was.
    connect(this, &QAction::triggered, this, [this] {
        if (!isCheckable())
            return;
        const QSignalBlocker blocker(this);
        setChecked(!isChecked());
    });
}
