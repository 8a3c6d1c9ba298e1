// picturemode: starts the calculator under a window manager, chooses «Вацапки» in its window menu
// with the mouse, and measures how long the window takes to show the picture.
// Output, the steps and the options: bench/startup/README.md.

// Qt and the standard library first: the X headers define macros (None, Bool, min, max) that
// clash with them.
#include <QImage>
#include <QImageReader>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbench.h"

#include <X11/extensions/Xdamage.h>

using namespace xbench;

namespace {

struct TOptions {
    double TimeoutMs = 10000;
    double SettleMs = 300;
    double IdleMs = 200;
    int ClientHeight = 300;
    int MenuX = 20;
    int MenuY = 8;
    int Item = 2;
    int Items = 2;
    int Probe = 16;
    bool Verbose = false;
    std::string Picture;
    std::vector<char*> Command;
};

[[noreturn]] void Usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "picturemode: %s\n", why);
    std::fprintf(stderr,
        "usage: picturemode --picture FILE [--timeout MS] [--settle MS] [--idle MS] [--client-height PX]\n"
        "                   [--menu-at X,Y] [--item N] [--items N] [--probe PX] [--verbose]\n"
        "                   [--] PROGRAM [ARGS...]\n");
    std::exit(2);
}

int ParseInt(std::string_view text, const char* option)
{
    return xbench::ParseNumber<int>(text, option, Usage);
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    options.Command = xbench::ParseCommandLine(
        argc, argv, options.Verbose,
        [&options](std::string_view arg, std::string_view value) {
            if (arg == "--picture")
                options.Picture = value;
            else if (arg == "--timeout")
                options.TimeoutMs = ParseInt(value, "--timeout");
            else if (arg == "--settle")
                options.SettleMs = ParseInt(value, "--settle");
            else if (arg == "--idle")
                options.IdleMs = ParseInt(value, "--idle");
            else if (arg == "--client-height")
                options.ClientHeight = ParseInt(value, "--client-height");
            else if (arg == "--item")
                options.Item = ParseInt(value, "--item");
            else if (arg == "--items")
                options.Items = ParseInt(value, "--items");
            else if (arg == "--probe")
                options.Probe = ParseInt(value, "--probe");
            else if (arg == "--menu-at") {
                const auto comma = value.find(',');
                if (comma == std::string_view::npos)
                    Usage("--menu-at takes X,Y");
                options.MenuX = ParseInt(value.substr(0, comma), "--menu-at");
                options.MenuY = ParseInt(value.substr(comma + 1), "--menu-at");
            } else
                return false;
            return true;
        },
        Usage);
    if (options.Picture.empty())
        Usage("no --picture given");
    if (options.Item < 1 || options.Item > options.Items || options.Probe < 1)
        Usage("bad --item, --items or --probe");
    return options;
}

std::vector<unsigned long> Cardinals(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
            &data)
            == Success
        && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}

// The window's place in root coordinates, and its size.
std::optional<TRect> PlaceOf(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return TRect{x, y, attributes.width, attributes.height};
}

bool Viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// A mapped override-redirect child of the root big enough to be a menu.
std::optional<Window> OpenMenu(Display* display)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect
            && attributes.map_state == IsViewable && attributes.width > 10 && attributes.height > 10)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

struct TProbe {
    TRect Rect;       // in window coordinates
    TPixels Expected; // the picture's pixels there
};

} // namespace

int main(int argc, char** argv)
{
    toolName = "picturemode";
    const TOptions options = ParseOptions(argc, argv);

    QImage picture = QImageReader(QString::fromLocal8Bit(options.Picture.c_str())).read();
    if (picture.isNull()) {
        std::fprintf(stderr, "picturemode: FAIL cannot read the picture %s\n", options.Picture.c_str());
        return 2;
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "picturemode: FAIL cannot open display %s\n", XDisplayName(nullptr));
        return 2;
    }
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(IgnoreXError);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "picturemode: FAIL the X server has no DAMAGE extension\n");
        return 2;
    }
    int major = 1, minor = 1;
    XDamageQueryVersion(display, &major, &minor);
    TFakeInput input(display);
    if (!input.Available()) {
        std::fprintf(stderr, "picturemode: FAIL the X server has no XTEST extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    const int screenNumber = DefaultScreen(display);
    const TRect screen{0, 0, DisplayWidth(display, screenNumber), DisplayHeight(display, screenNumber)};
    if (!XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True)
        || Cardinals(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False)).empty()) {
        std::fprintf(stderr, "picturemode: FAIL no EWMH window manager runs on this display\n");
        return 2;
    }

    std::optional<TChild> child = Spawn(options.Command.data());
    if (!child)
        return 2;
    const pid_t pid = child->Pid;
    const double deadline = child->ExecMs + options.TimeoutMs;
    auto say = [&](const char* what) {
        if (options.Verbose)
            std::fprintf(stderr, "picturemode: %8.2f ms %s\n", NowMs() - child->ExecMs, what);
    };
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "picturemode: FAIL %s\n", why);
        EndChild(pid, Exited(pid, nullptr));
        XCloseDisplay(display);
        return 2;
    };

    // 1. The program's window.
    Window window = 0;
    while (!window && NowMs() < deadline) {
        for (unsigned long client : Cardinals(display, root, clientList)) {
            const std::optional<pid_t> owner = WindowPid(display, client, netWmPid);
            if (owner && *owner == pid && Viewable(display, client))
                window = client;
        }
        if (!window)
            usleep(5000);
        if (Exited(pid, nullptr))
            return fail("the program exited before its window was mapped");
    }
    if (!window)
        return fail("no mapped window of the program");
    say("window mapped");

    // 2. Idle.
    if (WaitIdle(pid, NowMs() + options.SettleMs, options.IdleMs, deadline) != TSettled::Idle)
        return fail("the program did not settle after its window was mapped");
    std::optional<TRect> place = PlaceOf(display, window);
    if (!place)
        return fail("cannot read the window's place");
    const int menuBar = place->Height - options.ClientHeight;
    if (menuBar < 0 || menuBar > place->Height / 2)
        return fail("the window is not --client-height high below its menu bar");
    say("idle");

    // What the screen can show of the picture, placed below the menu bar: probe squares at its
    // corners and centre, in window coordinates.
    const int shownWidth = std::min(screen.Width, picture.width());
    const int shownHeight = std::min(screen.Height - menuBar, picture.height());
    const int side = std::min({options.Probe, shownWidth, shownHeight});
    std::vector<TProbe> probes;
    for (const auto& [px, py] : {std::pair{0, 0}, std::pair{shownWidth - side, 0}, std::pair{0, shownHeight - side},
             std::pair{shownWidth - side, shownHeight - side},
             std::pair{(shownWidth - side) / 2, (shownHeight - side) / 2}}) {
        TProbe probe{{px, menuBar + py, side, side}, {}};
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                probe.Expected.push_back(picture.pixel(px + x, py + y) & 0xffffff);
        probes.push_back(std::move(probe));
    }

    XSelectInput(display, window, StructureNotifyMask);
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);

    // 4. The menu, then the command.
    input.Move(place->X + options.MenuX, place->Y + options.MenuY);
    input.Button(true);
    input.Button(false);
    std::optional<Window> menu;
    while (!menu && NowMs() < deadline) {
        menu = OpenMenu(display);
        if (!menu)
            usleep(2000);
    }
    if (!menu)
        return fail("the window menu did not open");
    if (WaitIdle(pid, NowMs() + 100, 50, deadline) != TSettled::Idle)
        return fail("the program did not settle after opening the menu");
    const std::optional<TRect> menuPlace = PlaceOf(display, *menu);
    if (!menuPlace)
        return fail("cannot read the menu's place");
    say("menu open");
    input.Move(menuPlace->X + std::min(20, menuPlace->Width / 2),
        menuPlace->Y + menuPlace->Height * (2 * options.Item - 1) / (2 * options.Items));
    input.Button(true);
    // Throw away what came before the command.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEvent + XDamageNotify)
            XDamageSubtract(display, damage, None, None);
    }
    const double commandAt = NowMs();
    input.Button(false);
    say("command chosen");

    // 5. The first frame that shows the picture.
    auto shows = [&]() {
        const std::optional<TRect> now = PlaceOf(display, window);
        if (!now || *now != screen)
            return false;
        for (const TProbe& probe : probes) {
            const std::optional<TPixels> pixels = Grab(display, window, probe.Rect);
            if (!pixels || *pixels != probe.Expected)
                return false;
        }
        return true;
    };
    std::optional<double> shownAt;
    while (!shownAt) {
        if (Exited(pid, nullptr))
            return fail("the program exited in picture mode");
        const double left = deadline - NowMs();
        if (left <= 0)
            return fail("the picture did not show within the timeout");
        if (!EventWithin(display, left))
            continue;
        XEvent event;
        XNextEvent(display, &event);
        const double when = NowMs();
        if (event.type == damageEvent + XDamageNotify) {
            XDamageSubtract(display, damage, None, None);
            say("damage");
        } else if (event.type == ConfigureNotify) {
            say("configure");
        } else {
            continue;
        }
        // Only the latest report counts: older ones were drawn over already.
        if (XPending(display))
            continue;
        if (shows())
            shownAt = when;
    }

    XDamageDestroy(display, damage);
    XSync(display, True);
    EndChild(pid, false);
    XCloseDisplay(display);
    std::printf("picture-ms=%.2f window=0x%lx size=%dx%d\n", *shownAt - commandAt, window, screen.Width, screen.Height);
    return 0;
}
