// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Top-level form: a main window whose frame, title-bar buttons and window
// state are set through small setters that take effect at once, also on a
// window that is already shown.
//
// What the window manager makes of them is negotiated by the window-state
// machine (WindowStateMachine.h): the form feeds it the program's requests
// and the window manager's news, and carries out what it decides. The
// negotiation is logged to the category calculator.window, off by default.
#pragma once

#include "WindowStateMachine.h"

#include <QFlags>
#include <QMainWindow>
#include <QTimer>

#include <deque>

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };

enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBorderIcons)

enum TWindowState { wsNormal, wsMaximized };

class TForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);

    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);

    // A minimized window reports the state it shows again when restored.
    TWindowState WindowState() const { return FStateMachine.Maximized() ? wsMaximized : wsNormal; }
    void SetWindowState(TWindowState value);

    // Sizes the window so that the area below the menu bar is width x height.
    void SetClientSize(int width, int height);
    void CenterOnScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void showEvent(QShowEvent* event) override;

private:
    Qt::WindowFlags FrameFlags() const;
    void ApplyFrame();
    void Feed(const TWindowEvent& event);
    void Carry(const TWindowAction& action);

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TWindowStateMachine FStateMachine;
    std::deque<TWindowEvent> FEvents; // fed while the machine's last actions are carried out
    bool FFeeding = false;
    QRect FReportedGeometry; // as the window manager last reported it
    QTimer FDeadline;
};
