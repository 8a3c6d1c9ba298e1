// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// picturemode: watches a window for the first frame that covers the screen and shows the picture,
// and prints when it came (CLOCK_MONOTONIC). The driver (run.py) chooses the command and subtracts.
// Output, the steps and the options: bench/startup/README.md.

// Qt and the standard library first: the X headers define macros (None, Bool, min, max) that
// clash with them.
#include <QImage>
#include <QImageReader>
#include <QString>

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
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
    Window Target = 0;
    double TimeoutMs = 10000;
    int ClientHeight = 300;
    int Probe = 16;
    bool Verbose = false;
    std::string Picture;
};

[[noreturn]] void Usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "picturemode: %s\n", why);
    std::fprintf(stderr,
        "usage: picturemode --window ID --picture FILE [--timeout MS] [--client-height PX] [--probe PX]\n"
        "                   [--verbose]\n");
    std::exit(2);
}

int ParseInt(std::string_view text, const char* option)
{
    return xbench::ParseNumber<int>(text, option, Usage);
}

// A window id as X tools print it: 0x hexadecimal, or decimal.
Window ParseWindow(std::string_view text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
        text.remove_prefix(2);
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0)
        Usage("bad value for --window");
    return value;
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    ParseCommandLine(
        argc, argv, options.Verbose,
        [&options](std::string_view arg, std::string_view value) {
            if (arg == "--window")
                options.Target = ParseWindow(value);
            else if (arg == "--picture")
                options.Picture = value;
            else if (arg == "--timeout")
                options.TimeoutMs = ParseInt(value, "--timeout");
            else if (arg == "--client-height")
                options.ClientHeight = ParseInt(value, "--client-height");
            else if (arg == "--probe")
                options.Probe = ParseInt(value, "--probe");
            else
                return false;
            return true;
        },
        Usage, TProgram::NotTaken);
    if (!options.Target)
        Usage("no --window given");
    if (options.Picture.empty())
        Usage("no --picture given");
    if (options.Probe < 1)
        Usage("bad --probe");
    return options;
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

struct TProbe {
    TRect Rect;       // in window coordinates
    TPixels Expected; // the picture's pixels there
};

// What the screen can show of the picture, placed below the menu bar: probe squares at its
// corners and centre, in window coordinates.
std::vector<TProbe> Probes(const QImage& picture, const TRect& screen, int menuBar, int probeSide)
{
    const int shownWidth = std::min(screen.Width, picture.width());
    const int shownHeight = std::min(screen.Height - menuBar, picture.height());
    const int side = std::min({probeSide, shownWidth, shownHeight});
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
    return probes;
}

} // namespace

int main(int argc, char** argv)
{
    toolName = "picturemode";
    const TOptions options = ParseOptions(argc, argv);
    auto say = [&](const char* what) {
        if (options.Verbose)
            std::fprintf(stderr, "picturemode: %.2f ms %s\n", NowMs(), what);
    };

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
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "picturemode: FAIL %s\n", why);
        XCloseDisplay(display);
        return 2;
    };
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
        return fail("the X server has no DAMAGE extension");
    int major = 1, minor = 1;
    XDamageQueryVersion(display, &major, &minor);
    const Window window = options.Target;
    const int screenNumber = DefaultScreen(display);
    const TRect screen{0, 0, DisplayWidth(display, screenNumber), DisplayHeight(display, screenNumber)};

    // The picture lies below the menu bar, at the left edge; the window is still at its own size.
    const std::optional<TRect> place = PlaceOf(display, window);
    if (!place)
        return fail("cannot read the window's place");
    const int menuBar = place->Height - options.ClientHeight;
    if (menuBar < 0 || menuBar > place->Height / 2)
        return fail("the window is not --client-height high below its menu bar");
    const std::vector<TProbe> probes = Probes(picture, screen, menuBar, options.Probe);

    XSelectInput(display, window, StructureNotifyMask);
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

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
    // Reports before the command (the menu opening) fail the check at once: the window does not
    // cover the screen then.
    const double deadline = NowMs() + options.TimeoutMs;
    std::optional<double> shownAt;
    while (!shownAt) {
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
        } else if (event.type == DestroyNotify) {
            return fail("the window was destroyed");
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
    XCloseDisplay(display);
    std::printf("shown-ms=%.3f window=0x%lx size=%dx%d\n", *shownAt, window, screen.Width, screen.Height);
    return 0;
}
