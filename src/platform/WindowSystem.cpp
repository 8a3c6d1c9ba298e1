// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

void PrepareDesktop()
{
    // The window draws its own look (a Fusion variant and the style's
    // palette), so a desktop's platform theme only costs: on a GNOME or other
    // GTK desktop Qt would load its GTK 3 theme and all of GTK into the
    // program, slowing its start and growing its memory. Without desktop
    // settings Qt derives no theme from the desktop. A theme the user names
    // in QT_QPA_PLATFORMTHEME is still loaded, with the desktop settings it
    // comes for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        QGuiApplication::setDesktopSettingsAware(false);

    // On a Wayland desktop the program runs through Xwayland, unless the user
    // names a platform in QT_QPA_PLATFORM: the desktop's window manager then
    // draws and owns the title bar as on an X11 desktop (GNOME gives a
    // Wayland client none, and Qt would draw its own), places the window
    // where it asks, and takes the lock's and picture mode's frames from the
    // same hints. Qt 6 would choose Wayland wherever its Wayland plugin
    // happens to be installed. Wayland desktops start Xwayland for their X
    // clients and say so in DISPLAY; without it, Qt goes on to its Wayland
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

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
