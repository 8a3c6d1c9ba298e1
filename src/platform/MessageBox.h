// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The application's message box: Qt's, with the message shown whole.
//
// Qt's box wraps its text only between words: a word wider than the box
// can grow, such as the hundreds of digits of a long display text, runs
// off its edge. Here the message wraps between words where it can and
// anywhere in a word too long for a line, in a box that fits the screen;
// only a message taller than most of the screen scrolls. Ctrl+C in the box
// copies the message, as Qt's box does on Windows.
#pragma once

#include <QMessageBox>

class TMessageBox : public QMessageBox {
public:
    TMessageBox(Icon icon, const QString& title, const QString& text, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
