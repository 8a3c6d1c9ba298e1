// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Button.h"

#include <QKeyEvent>

TButton::TButton(QWidget* parent)
    : QPushButton(parent)
{
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // One click per press, as a mouse click gives: a held key's repeats press nothing.
    if (!event->isAutoRepeat())
        click();
    event->accept();
}
