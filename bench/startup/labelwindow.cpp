// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The start-up benchmark's floor for a window that draws text: the least a Qt Widgets program
// does to show a window with one line of text. Every such window pays for fontconfig's one-time
// set-up and a first text layout, so the calculator is compared with this, not only with an empty
// window.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Калькулятор 0123456789"));
    window.resize(300, 324); // about the calculator's size, so both fill a similar area
    window.show();
    return app.exec();
}
