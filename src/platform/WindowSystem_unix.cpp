// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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

namespace {

bool OnX11()
{
    return QGuiApplication::platformName() == u"xcb";
}

xcb_connection_t* Connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name)
{
    static std::map<std::string, xcb_atom_t> atoms;
    const auto found = atoms.find(name);
    if (found != atoms.end())
        return found->second;
    xcb_connection_t* connection = Connection();
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    atoms.emplace(name, atom);
    return atom;
}

xcb_window_t Root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// Whether the window manager lists a hint among those it supports.
bool Supported(const char* hint)
{
    xcb_connection_t* connection = Connection();
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, Root(), Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const xcb_atom_t wanted = Atom(hint);
    return std::find(atoms, atoms + xcb_get_property_value_length(reply.get()) / 4, wanted)
        != atoms + xcb_get_property_value_length(reply.get()) / 4;
}

// A request to the window manager about a window, as EWMH has clients send them.
void SendToWindowManager(QWidget& window, const char* type, std::array<quint32, 5> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.winId();
    event.type = Atom(type);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(Connection(), 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&event));
    xcb_flush(Connection());
}

} // namespace

bool KeepsFixedSizeMaximized()
{
    // Qt's offscreen platform maximizes whatever it is asked to.
    return !OnX11();
}

void RequestWindowState(QWidget& window, Qt::WindowStates state, bool again)
{
    // mutter (GNOME) refuses to maximize a window whose Motif functions leave
    // out maximize, the program's own request included: the function is
    // offered for as long as the window manager takes the request. It keeps
    // the window maximized once the function is gone again.
    const Qt::WindowFlags flags = window.windowFlags();
    const bool lift = (state & Qt::WindowMaximized) && window.windowHandle() != nullptr && window.isVisible()
        && !(flags & Qt::FramelessWindowHint) && !(flags & Qt::WindowMaximizeButtonHint);
    if (lift)
        SetFrameInPlace(window, flags | Qt::WindowMaximizeButtonHint);
    if (!again) {
        window.setWindowState(state);
    } else if (OnX11()) {
        constexpr quint32 remove = 0;
        constexpr quint32 add = 1;
        constexpr quint32 fromApplication = 1;
        SendToWindowManager(window, "_NET_WM_STATE",
            {state & Qt::WindowMaximized ? add : remove, Atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), fromApplication, 0});
        SendToWindowManager(window, "_NET_WM_STATE",
            {state & Qt::WindowFullScreen ? add : remove, Atom("_NET_WM_STATE_FULLSCREEN"), 0, fromApplication, 0});
    } else {
        window.setWindowState(state ^ Qt::WindowMaximized);
        window.setWindowState(state);
    }
    if (lift)
        SetFrameInPlace(window, flags);
}

void RequestFrameExtents(QWidget& window)
{
    if (OnX11() && Supported("_NET_REQUEST_FRAME_EXTENTS"))
        SendToWindowManager(window, "_NET_REQUEST_FRAME_EXTENTS", {});
}

std::optional<QMargins> FrameExtentsIn(QWidget& window, const QByteArray& eventType, void* message)
{
    if (eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return std::nullopt;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window != window.winId() || notify->atom != Atom("_NET_FRAME_EXTENTS"))
        return std::nullopt;
    xcb_connection_t* connection = Connection();
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, notify->window, notify->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return QMargins();
    // Left, right, top and bottom, in the X server's pixels.
    const auto* e = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const qreal ratio = window.devicePixelRatioF();
    const auto scaled = [ratio](quint32 value) { return qRound(value / ratio); };
    return QMargins(scaled(e[0]), scaled(e[2]), scaled(e[1]), scaled(e[3]));
}

std::optional<QRect> GeometryOnScreen(QWidget& window)
{
    if (!OnX11() || window.windowHandle() == nullptr)
        return std::nullopt;
    xcb_connection_t* connection = Connection();
    const xcb_window_t id = window.winId();
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, Root(), 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin)
        return std::nullopt;
    const qreal ratio = window.devicePixelRatioF();
    return QRect(qRound(origin->dst_x / ratio), qRound(origin->dst_y / ratio), qRound(geometry->width / ratio),
        qRound(geometry->height / ratio));
}

std::optional<Qt::WindowStates> StateOnScreen(QWidget& /*window*/)
{
    // Qt reads the window manager's _NET_WM_STATE as it handles its news.
    return std::nullopt;
}
