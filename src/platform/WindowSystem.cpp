// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

void SetCaptionColors(const TCaptionColors& /*colors*/)
{
    // The window manager owns the title bar here.
}

void PlayMessageSound(QMessageBox::Icon /*icon*/)
{
    // Message boxes make no sound of their own here.
}

QMarginsF FrameMarginsBeforeShow(QWidget& /*window*/)
{
    return {};
}

void SetFrameInPlace(QWidget& window, Qt::WindowFlags flags)
{
    // The window manager keeps a maximized window maximized as its frame changes.
    window.overrideWindowFlags(flags);
    window.windowHandle()->setFlags(flags);
}

void FitNativeSize(QWidget& /*window*/)
{
    // The window manager is told sizes in the window's own pixels.
}

bool KeepsFixedSizeMaximized()
{
    // Qt's offscreen platform maximizes whatever it is asked to.
    return QGuiApplication::platformName() != u"xcb";
}

void RequestWindowState(QWidget& window, Qt::WindowStates state)
{
    // mutter (GNOME) refuses to maximize a window whose Motif functions leave
    // out maximize, the program's own request included: the function is
    // offered for as long as the window manager takes the request. It keeps
    // the window maximized once the function is gone again.
    const Qt::WindowFlags flags = window.windowFlags();
    const bool lift = (state & Qt::WindowMaximized) && !(window.windowState() & Qt::WindowMaximized)
        && window.windowHandle() != nullptr && window.isVisible() && !(flags & Qt::FramelessWindowHint)
        && !(flags & Qt::WindowMaximizeButtonHint);
    if (lift)
        SetFrameInPlace(window, flags | Qt::WindowMaximizeButtonHint);
    window.setWindowState(state);
    if (lift)
        SetFrameInPlace(window, flags);
}

void SetSystemRequestObserver(std::function<void(const TSystemRequest&)> /*observer*/)
{
    // No requests are made here.
}

void SetSystemAnswers(std::function<bool(const TSystemRequest&)> /*answer*/)
{
    // No requests are made here.
}
