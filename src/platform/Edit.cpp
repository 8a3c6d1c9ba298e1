// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Edit.h"

#include <QSignalBlocker>

#include <limits>

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The text has no length limit; Qt's line edit would cut it at 32,767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this](const QString& current) {
        if (!isReadOnly()) {
            FText = current;
        } else if (current != FText) {
            const QSignalBlocker blocker(this);
            QLineEdit::setText(FText);
        }
    });
}

void TEdit::SetText(const QString& value)
{
    FText = value;
    QLineEdit::setText(value);
}
