// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Top-level form: a main window whose frame, title-bar buttons and window
// state are set through small setters that take effect at once, also on a
// window that is already shown.
//
// Only a sizeable frame lets the user change the window's size: with a single
// frame or none the window keeps the size it has, maximized or not. The
// window manager may still change the window's state (a pager or the system
// restoring it); the window then keeps the size of its new state.
#pragma once

#include <QFlags>
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QTimer>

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

    TWindowState WindowState() const;
    void SetWindowState(TWindowState value);

    // Sizes the window so that the area below the menu bar is width x height.
    void SetClientSize(int width, int height);
    void CenterOnScreen();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool SizeFixed() const { return FBorderStyle != bsSizeable; }
    Qt::WindowFlags FrameFlags() const;
    void ApplyFrame();
    void ApplySizeLimits();
    void FreeSize();
    void SetNativeState(Qt::WindowStates state);
    void Hold();
    void FitHeld();
    void LeaveFullScreen();
    QMargins HeldFrame() const;
    void FitHeldToFrame();
    void CheckUnmaximized();
    void CheckMaximized();
    void AskStateAgain(Qt::WindowStates state);
    void StopUnmaximizing();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    // Where the window manager keeps no window maximized whose size is fixed
    // (X11), a maximized window of fixed size is held over the maximized area
    // by the program itself, as a normal window of that area's size.
    bool FHeld = false;
    QRect FNormalGeometry;      // where a held window goes back to
    QPoint FHeldFramePosition;  // where its frame was put
    QMargins FHeldFrame;        // the frame it was fitted to
    bool FFramePending = false; // a new frame, whose extents the window manager may not have told yet
    // The state the window manager last reported, and whether a held window
    // waits for it to take the window out of its maximized state a second
    // time, its size free.
    Qt::WindowStates FSystemState = Qt::WindowNoState;
    bool FUnmaximizing = false;
    QTimer FUnmaximizeTimer;
    QTimer FMaximizeCheck; // unlocking asked the window manager to maximize the window
    bool FSettingState = false;
};
