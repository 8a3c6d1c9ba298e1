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

void SetSystemRequestObserver(std::function<void(const TSystemRequest&)> /*observer*/)
{
    // No requests are made here.
}

void SetSystemAnswers(std::function<bool(const TSystemRequest&)> /*answer*/)
{
    // No requests are made here.
}
