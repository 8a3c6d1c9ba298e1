// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Top-level form: a main window whose frame, title-bar buttons and window
// state are set through small setters that take effect at once, also on a
// window that is already shown.
#pragma once

#include <QFlags>
#include <QMainWindow>

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };

enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBorderIcons)

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);

    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);

    TWindowState WindowState() const;
    void SetWindowState(TWindowState value);

    // Sizes the window so that the area below the menu bar is width x height.
    void SetClientSize(int width, int height);
    void CenterOnScreen();

private:
    Qt::WindowFlags FrameFlags() const;
    void ApplyFrame();
    void ApplySizeLimits(Qt::WindowStates state);

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
};
