// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The calculator's only window: display, keypad, window menu and picture.
#pragma once

#include "platform/Form.h"

class QMenu;
class QMenuBar;
class TEdit;
class TGridPanel;
class TImage;
class TMenuItem;

class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    TGridPanel* GridPanel1;
    TEdit* Edit1;
    QMenuBar* MainMenu1;
    QMenu* N1;
    TMenuItem* N2;
    TMenuItem* N3;
    TImage* Image1;

    void FormCreate(QObject* Sender);
    void ButtonClick(QObject* Sender);
    void N2Click(QObject* Sender);
    void N3Click(QObject* Sender);

    // The calculator state, read-only for observers such as tests.
    char16_t CurrentOp() const { return FCurrentOp; }
    double FirstValue() const { return FFirstValue; }
    bool ShouldClear() const { return FShouldClear; }

private:
    void AddButton(const QString& Caption, int ARow, int ACol);
    void Evaluate();

    char16_t FCurrentOp = 0;
    double FFirstValue = 0;
    bool FShouldClear = false;
};

extern TForm1* Form1;
