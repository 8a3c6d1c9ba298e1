// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the program asks of the system's window manager beyond what Qt does
// for it. Windows needs these requests; elsewhere the window manager does the
// same by itself, or the request has no counterpart and does nothing.
#pragma once

#include <QColor>
#include <QMargins>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <optional>

class QByteArray;
class QWidget;

struct TCaptionColors {
    QColor Active;   // the title bar of the active window
    QColor Inactive; // ... and of a window that is not active
    QColor Text;
    QColor Border;
};

// Settles how the program meets the desktop, before the toolkit's
// application object is made: which of Qt's platforms it runs on, and
// whether Qt loads the desktop's platform theme. The environment variables
// Qt reads still decide where they are set.
void PrepareDesktop();

// Title-bar colours for the program's windows, where the system lets a
// program choose them (Windows 11's desktop window manager); a window's
// caption follows its activation. Where it refuses them, a dark caption
// gets the system's dark title bar where there is one (Windows 10).
void SetCaptionColors(const TCaptionColors& colors);

// The system's sound for a message box with this icon, as the system's own
// message boxes play it when they appear.
void PlayMessageSound(QMessageBox::Icon icon);

// The frame the system will put around a top-level window that is not shown
// yet, where the system can tell before the window is shown (Windows). An
// X11 window manager frames a window only as it maps it: there it is empty.
// In device-independent pixels, which at 150 % may be fractions.
QMarginsF FrameMarginsBeforeShow(QWidget& window);

// Gives a shown top-level window new frame flags in place, without hiding
// and recreating it. A maximized window stays maximized and fills what a
// maximized window with its new frame fills.
void SetFrameInPlace(QWidget& window, Qt::WindowFlags flags);

// Sizes a shown, normal window so that its client area in physical pixels is
// its size in device-independent pixels at its scale factor, rounded as the
// system is told a fixed size. At 125 % a restore may give the window a
// physical size that no whole size in device-independent pixels scales to,
// and the fixed size would then be a pixel off the window's own.
void FitNativeSize(QWidget& window);

// Whether the window manager keeps a window maximized whose size the program
// fixes. Windows does. An X11 window manager sizes a maximized window itself:
// it does not maximize a window whose size hints fix its size, and openbox
// takes a maximized window out of that state once its size is fixed.
bool KeepsFixedSizeMaximized();

// Asks the window manager for a window state. The program's own request is
// granted whatever the frame offers the user: a window whose frame has no
// maximize button is still maximized when the program asks. again: the state
// was asked for already and not granted; Qt would not send it a second time.
void RequestWindowState(QWidget& window, Qt::WindowStates state, bool again);

// Asks the window manager for the extents of the shown window's new frame,
// where it takes such requests (EWMH); its answer, like its news of any new
// frame, comes as a native event that FrameExtentsIn reads.
void RequestFrameExtents(QWidget& window);

// The extents the window manager gives the window's frame, when message is
// its news of them; in device-independent pixels.
std::optional<QMargins> FrameExtentsIn(QWidget& window, const QByteArray& eventType, void* message);

// The shown window's client area on the screen as the window system has it
// at this moment, where Qt may have it from a request rather than an answer
// (X11: asked of the X server); in device-independent pixels.
std::optional<QRect> GeometryOnScreen(QWidget& window);

// The shown window's state as the window system has it at this moment, where
// Qt may tell states the window passed through on the way (Windows, while a
// new frame is put around a maximized window); none where Qt's news is it.
std::optional<Qt::WindowStates> StateOnScreen(QWidget& window);
