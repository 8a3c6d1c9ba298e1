// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A single-line text field of any length whose read-only flag holds against
// every writer: while it is read-only, only SetText changes the text. The
// line edit's own text writers are private here, so the program writes
// through SetText alone; what still reaches them from outside is taken back
// (Qt's accessibility bridge lets assistive tools write into a read-only
// line edit).
#pragma once

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent = nullptr);

    QString Text() const { return QLineEdit::text(); }
    void SetText(const QString& value);

private:
    using QLineEdit::backspace;
    using QLineEdit::clear;
    using QLineEdit::cut;
    using QLineEdit::del;
    using QLineEdit::insert;
    using QLineEdit::paste;
    using QLineEdit::redo;
    using QLineEdit::setText;
    using QLineEdit::text;
    using QLineEdit::undo;

    QString FText;
};
