// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A single-line text field of any length whose read-only flag holds against
// every writer.
// Qt's accessibility bridge lets assistive tools write into a read-only line
// edit; here only SetText changes the text while the field is read-only.
#pragma once

#include <QLineEdit>

class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString& value);

private:
    QString FText;
};
