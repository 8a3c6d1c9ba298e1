// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// firstpaint: starts a program and measures how long its window takes to show its first paint,
// how much memory the program holds once it has settled and, with --click, how long a click
// right after the first paint takes to show. Needs an X server without a window manager.
// Output, the rule for the first paint and the options: bench/startup/README.md.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbench.h"

namespace {

using namespace xbench;

struct TOptions {
    double TimeoutMs = 10000;
    double SettleMs = 500;
    double IdleMs = 200;
    double MaxWaitMs = 5000;
    int MinSize = 64;
    bool Verbose = false;
    std::string Save;           // where to write the first painted frame, as PPM
    std::optional<TRect> Click; // where to click after the first paint; width and height unused
    std::optional<TRect> Watch; // the area whose change shows the click was handled
    std::vector<char*> Command;
};

[[noreturn]] void Usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "firstpaint: %s\n", why);
    std::fprintf(stderr,
        "usage: firstpaint [--timeout MS] [--settle MS] [--idle MS] [--max-wait MS]\n"
        "                  [--min-size PX] [--save FRAME.ppm] [--click X,Y --watch X,Y,W,H] [--verbose]\n"
        "                  [--] PROGRAM [ARGS...]\n");
    std::exit(2);
}

double ParseNumber(std::string_view text, const char* option)
{
    return xbench::ParseNumber<double>(text, option, Usage);
}

// "X,Y" or "X,Y,W,H": whole numbers, X and Y may be negative.
TRect ParseRect(std::string_view text, const char* option, bool withSize)
{
    int values[4] = {0, 0, 0, 0};
    const int wanted = withSize ? 4 : 2;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < wanted; ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                Usage((std::string("bad value for ") + option).c_str());
            ++at;
        }
        auto [next, ec] = std::from_chars(at, end, values[i]);
        if (ec != std::errc() || (i >= 2 && values[i] <= 0))
            Usage((std::string("bad value for ") + option).c_str());
        at = next;
    }
    if (at != end)
        Usage((std::string("bad value for ") + option).c_str());
    return {values[0], values[1], values[2], values[3]};
}

// A point or area given in window coordinates, negative ones from the right or bottom edge.
TRect InWindow(TRect rect, const TRect& window)
{
    if (rect.X < 0)
        rect.X += window.Width;
    if (rect.Y < 0)
        rect.Y += window.Height;
    return rect;
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    options.Command = xbench::ParseCommandLine(
        argc, argv, options.Verbose,
        [&options](std::string_view arg, std::string_view value) {
            if (arg == "--timeout")
                options.TimeoutMs = ParseNumber(value, "--timeout");
            else if (arg == "--settle")
                options.SettleMs = ParseNumber(value, "--settle");
            else if (arg == "--idle")
                options.IdleMs = ParseNumber(value, "--idle");
            else if (arg == "--max-wait")
                options.MaxWaitMs = ParseNumber(value, "--max-wait");
            else if (arg == "--save")
                options.Save = value;
            else if (arg == "--min-size")
                options.MinSize = static_cast<int>(ParseNumber(value, "--min-size"));
            else if (arg == "--click")
                options.Click = ParseRect(value, "--click", false);
            else if (arg == "--watch")
                options.Watch = ParseRect(value, "--watch", true);
            else
                return false;
            return true;
        },
        Usage);
    if (options.Click.has_value() != options.Watch.has_value())
        Usage("--click and --watch go together");
    return options;
}

struct TTracked {
    Damage DamageWatch = 0;
    TRect Geometry; // in root coordinates
    bool Mapped = false;
    bool Candidate = false;        // mapped, big enough, and not another process's
    TRect BeforeRect;              // the part of the screen that `Before` shows, in window coordinates
    std::optional<TPixels> Before; // the screen under the window before it was mapped
    const char* BeforeFrom = "";
};

struct TScreenSize {
    int Width = 0;
    int Height = 0;
};

TPixels Crop(const TPixels& whole, int wholeWidth, const TRect& part)
{
    TPixels pixels;
    pixels.reserve(static_cast<std::size_t>(part.Width) * static_cast<std::size_t>(part.Height));
    for (int y = part.Y; y < part.Y + part.Height; ++y) {
        auto row = whole.begin() + static_cast<std::ptrdiff_t>(y) * wholeWidth + part.X;
        pixels.insert(pixels.end(), row, row + part.Width);
    }
    return pixels;
}

// The part of the window that lies on the screen, in window coordinates; only that part can be
// read from a window without backing store.
TRect OnScreen(const TRect& geometry, const TScreenSize& screen)
{
    const int left = std::max(0, -geometry.X);
    const int top = std::max(0, -geometry.Y);
    const int right = std::min(geometry.Width, screen.Width - geometry.X);
    const int bottom = std::min(geometry.Height, screen.Height - geometry.Y);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

struct TLook {
    TPixels Pixels;
    TRect Rect;
    bool Ok = false;
    bool Painted = false; // differs from the screen before the map
    bool Uniform = true;
    std::uint32_t First = 0;
};

TLook Look(Display* display, Window window, const TTracked& tracked, const TScreenSize& screen)
{
    TLook result;
    const TRect rect = OnScreen(tracked.Geometry, screen);
    std::optional<TPixels> pixels = Grab(display, window, rect);
    if (!pixels || pixels->empty())
        return result;
    result.Ok = true;
    result.First = pixels->front();
    result.Uniform = std::all_of(pixels->begin(), pixels->end(), [&](std::uint32_t p) { return p == result.First; });
    // Every change of geometry takes a new baseline, so the two cover the same part of the screen.
    result.Painted = tracked.Before && tracked.BeforeRect == rect && *pixels != *tracked.Before;
    result.Pixels = std::move(*pixels);
    result.Rect = rect;
    return result;
}

// For checking by eye what the rule took for the first paint.
void SavePpm(const std::string& path, const TPixels& pixels, const TRect& rect)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << rect.Width << ' ' << rect.Height << "\n255\n";
    for (std::uint32_t pixel : pixels) {
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        file.write(rgb, 3);
    }
    if (!file)
        std::fprintf(stderr, "firstpaint: cannot write %s\n", path.c_str());
}

// One measured start: the X connection, the program, the windows it maps and what they show.
class TFirstPaint {
public:
    explicit TFirstPaint(TOptions options)
        : FOptions(std::move(options))
    {
    }
    ~TFirstPaint() { CloseDisplay(); }

    bool Open();
    bool Start();
    bool WaitFirstPaint();
    bool ClickAndWatch();
    bool ReadMemory();
    void Print() const;

private:
    double Since(double ms) const { return ms - FChild.ExecMs; }
    void Say(const char* what, Window window, const char* detail) const;
    bool Fail(const char* why);
    void CloseDisplay();
    void FromStart(TTracked& tracked) const;
    void Remember(Window window, TTracked& tracked) const;
    void Check(Window window, TTracked& tracked, std::optional<double> reportedAt, const char* why);
    void Handle(const XEvent& event, double when);

    const TOptions FOptions;
    Display* FDisplay = nullptr;
    Window FRoot = 0;
    Atom FNetWmPid = 0;
    int FDamageEvent = 0;
    TScreenSize FScreen;
    TPixels FAtStart;
    TChild FChild;
    std::map<Window, TTracked> FWindows;
    std::optional<double> FFirstPaint;
    Window FPainted = 0;
    std::optional<double> FClickReleased, FClickShown;
    std::optional<long> FRss;
    bool FIdle = false;
    double FSettledAt = 0;
};

void TFirstPaint::Say(const char* what, Window window, const char* detail) const
{
    if (FOptions.Verbose)
        std::fprintf(stderr, "firstpaint: %8.2f ms %-8s 0x%lx %s\n", Since(NowMs()), what, window, detail);
}

// After the start: ends the program and answers false, for main's exit status.
bool TFirstPaint::Fail(const char* why)
{
    std::fprintf(stderr, "firstpaint: FAIL %s\n", why);
    EndChild(FChild.Pid, Exited(FChild.Pid, nullptr));
    CloseDisplay();
    return false;
}

void TFirstPaint::CloseDisplay()
{
    if (FDisplay)
        XCloseDisplay(FDisplay);
    FDisplay = nullptr;
}

// The X connection, listening for the root's new children, and a copy of the whole screen as it
// is before the program starts: what any of its windows shows until the program draws there,
// unless something else changed the screen meanwhile.
bool TFirstPaint::Open()
{
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay) {
        std::fprintf(stderr, "firstpaint: FAIL cannot open display %s\n", XDisplayName(nullptr));
        return false;
    }
    fcntl(ConnectionNumber(FDisplay), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(IgnoreXError);
    int damageError = 0;
    if (!XDamageQueryExtension(FDisplay, &FDamageEvent, &damageError)) {
        std::fprintf(stderr, "firstpaint: FAIL the X server has no DAMAGE extension\n");
        return false;
    }
    int major = 1, minor = 1;
    XDamageQueryVersion(FDisplay, &major, &minor);
    FRoot = DefaultRootWindow(FDisplay);
    FNetWmPid = XInternAtom(FDisplay, "_NET_WM_PID", False);
    XSelectInput(FDisplay, FRoot, SubstructureNotifyMask);
    XSync(FDisplay, False);
    ParkPointer(FDisplay);

    const int screenNumber = DefaultScreen(FDisplay);
    FScreen = {DisplayWidth(FDisplay, screenNumber), DisplayHeight(FDisplay, screenNumber)};
    std::optional<TPixels> atStart = Grab(FDisplay, FRoot, {0, 0, FScreen.Width, FScreen.Height});
    if (!atStart) {
        std::fprintf(stderr, "firstpaint: FAIL cannot read the screen\n");
        return false;
    }
    FAtStart = std::move(*atStart);
    return true;
}

bool TFirstPaint::Start()
{
    std::optional<TChild> child = Spawn(FOptions.Command.data());
    if (!child)
        return false;
    FChild = *child;
    return true;
}

// What the screen showed where the window is, from the copy taken before the start.
void TFirstPaint::FromStart(TTracked& tracked) const
{
    tracked.BeforeRect = OnScreen(tracked.Geometry, FScreen);
    const TRect onRoot{tracked.Geometry.X + tracked.BeforeRect.X, tracked.Geometry.Y + tracked.BeforeRect.Y,
        tracked.BeforeRect.Width, tracked.BeforeRect.Height};
    tracked.Before = Crop(FAtStart, FScreen.Width, onRoot);
    tracked.BeforeFrom = "the screen before the start";
}

// Records what the screen shows where the window will appear. The root is read first and the
// window's state after: if it is still unmapped then, it was unmapped during the read.
void TFirstPaint::Remember(Window window, TTracked& tracked) const
{
    FromStart(tracked);
    // Too small to become a candidate unless it grows, and then it is looked at again; skipping
    // these saves round trips while the program is busy starting.
    if (tracked.Geometry.Width < FOptions.MinSize || tracked.Geometry.Height < FOptions.MinSize)
        return;
    const TRect onRoot{tracked.Geometry.X + tracked.BeforeRect.X, tracked.Geometry.Y + tracked.BeforeRect.Y,
        tracked.BeforeRect.Width, tracked.BeforeRect.Height};
    std::optional<TPixels> pixels = Grab(FDisplay, FRoot, onRoot);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(FDisplay, window, &attributes))
        return;
    const TRect now{attributes.x, attributes.y, attributes.width, attributes.height};
    if (pixels && attributes.map_state == IsUnmapped && now == tracked.Geometry) {
        tracked.Before = std::move(pixels);
        tracked.BeforeFrom = "the screen before the map";
    }
}

// A damage report is dated when it was read: the drawing it reports happened before. A look
// taken on a map is dated after the grab, since the drawing may have come while it ran.
void TFirstPaint::Check(Window window, TTracked& tracked, std::optional<double> reportedAt, const char* why)
{
    const TLook seen = Look(FDisplay, window, tracked, FScreen);
    const double when = reportedAt ? *reportedAt : NowMs();
    if (!seen.Ok) {
        Say(why, window, "grab failed");
        return;
    }
    char detail[200];
    std::snprintf(detail, sizeof detail, "%s %06x, against %s: %s",
        seen.Uniform ? "one colour" : "several colours, first", static_cast<unsigned>(seen.First), tracked.BeforeFrom,
        seen.Painted ? "painted" : "not painted");
    Say(why, window, detail);
    if (seen.Painted && !FFirstPaint && !FOptions.Save.empty())
        SavePpm(FOptions.Save, seen.Pixels, seen.Rect);
    if (seen.Painted && !FFirstPaint) {
        FFirstPaint = when;
        FPainted = window;
    }
}

// One event while waiting for the first paint, read at `when`.
void TFirstPaint::Handle(const XEvent& event, double when)
{
    char detail[200];
    switch (event.type) {
    case CreateNotify: {
        const XCreateWindowEvent& created = event.xcreatewindow;
        if (created.parent != FRoot || created.override_redirect)
            break;
        TTracked& tracked = FWindows[created.window];
        tracked.DamageWatch = XDamageCreate(FDisplay, created.window, XDamageReportNonEmpty);
        tracked.Geometry = {created.x, created.y, created.width, created.height};
        Remember(created.window, tracked);
        std::snprintf(detail, sizeof detail, "%dx%d+%d+%d, baseline %s", created.width, created.height, created.x,
            created.y, tracked.BeforeFrom);
        Say("create", created.window, detail);
        break;
    }
    case MapNotify: {
        const XMapEvent& mapped = event.xmap;
        if (mapped.event != FRoot || mapped.override_redirect)
            break;
        auto found = FWindows.find(mapped.window);
        if (found == FWindows.end()) {
            // Created before we listened: watch it from now on.
            found = FWindows.emplace(mapped.window, TTracked{}).first;
            found->second.DamageWatch = XDamageCreate(FDisplay, mapped.window, XDamageReportNonEmpty);
        }
        TTracked& tracked = found->second;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(FDisplay, mapped.window, &attributes))
            break;
        const TRect now{attributes.x, attributes.y, attributes.width, attributes.height};
        if (!tracked.Before || now != tracked.Geometry) {
            tracked.Geometry = now;
            FromStart(tracked);
        }
        tracked.Mapped = true;
        const std::optional<pid_t> owner = WindowPid(FDisplay, mapped.window, FNetWmPid);
        tracked.Candidate = attributes.width >= FOptions.MinSize && attributes.height >= FOptions.MinSize
            && (!owner || *owner == FChild.Pid);
        std::snprintf(detail, sizeof detail, "%dx%d+%d+%d pid %ld, %s", attributes.width, attributes.height,
            attributes.x, attributes.y, owner ? static_cast<long>(*owner) : -1L,
            tracked.Candidate ? "candidate" : "ignored");
        Say("map", mapped.window, detail);
        // Damage may have been reported before this event was read; look now as well.
        if (tracked.Candidate)
            Check(mapped.window, tracked, std::nullopt, "grab");
        break;
    }
    case UnmapNotify:
        if (event.xany.send_event)
            break;
        if (auto found = FWindows.find(event.xunmap.window); found != FWindows.end()) {
            found->second.Mapped = found->second.Candidate = false;
            // A later map shows the screen as it is then.
            Remember(event.xunmap.window, found->second);
            Say("unmap", event.xunmap.window, "");
        }
        break;
    case DestroyNotify:
        FWindows.erase(event.xdestroywindow.window);
        break;
    case ConfigureNotify:
        if (auto found = FWindows.find(event.xconfigure.window); found != FWindows.end()) {
            TTracked& tracked = found->second;
            const XConfigureEvent& moved = event.xconfigure;
            tracked.Geometry = {moved.x, moved.y, moved.width, moved.height};
            if (tracked.Mapped)
                FromStart(tracked);
            else
                Remember(moved.window, tracked);
        }
        break;
    default:
        if (event.type == FDamageEvent + XDamageNotify) {
            const auto& damaged = reinterpret_cast<const XDamageNotifyEvent&>(event);
            XDamageSubtract(FDisplay, damaged.damage, None, None);
            auto found = FWindows.find(damaged.drawable);
            if (found == FWindows.end() || !found->second.Candidate)
                break;
            std::snprintf(detail, sizeof detail, "area %dx%d+%d+%d", damaged.area.width, damaged.area.height,
                damaged.area.x, damaged.area.y);
            Say("damage", damaged.drawable, detail);
            Check(damaged.drawable, found->second, when, "grab");
        }
        break;
    }
}

bool TFirstPaint::WaitFirstPaint()
{
    bool reaped = false;
    int status = 0;
    const double deadline = FChild.ExecMs + FOptions.TimeoutMs;
    while (!FFirstPaint) {
        if (Exited(FChild.Pid, &status)) {
            reaped = true;
            break;
        }
        const double left = deadline - NowMs();
        if (left <= 0)
            break;
        // Wake up now and then to notice a program that died without a window.
        if (!EventWithin(FDisplay, left))
            continue;
        XEvent event;
        XNextEvent(FDisplay, &event);
        Handle(event, NowMs());
    }
    if (FFirstPaint)
        return true;
    if (reaped)
        std::fprintf(stderr, "firstpaint: FAIL %s exited (status %d) before its window painted\n", FOptions.Command[0],
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    else
        std::fprintf(stderr, "firstpaint: FAIL no painted window within %.0f ms\n", FOptions.TimeoutMs);
    EndChild(FChild.Pid, reaped);
    CloseDisplay();
    return false;
}

// The first click, sent as soon as the first paint is seen, and the frame that shows it handled.
bool TFirstPaint::ClickAndWatch()
{
    if (!FOptions.Click)
        return true;
    TFakeInput input(FDisplay);
    const TRect place = FWindows[FPainted].Geometry;
    const TRect click = InWindow(*FOptions.Click, place);
    const TRect watch = InWindow(*FOptions.Watch, place);
    if (!input.Available())
        return Fail("the X server has no XTEST extension, needed for --click");
    if (watch.X + watch.Width > place.Width || watch.Y + watch.Height > place.Height || watch.X < 0 || watch.Y < 0)
        return Fail("the --watch area is not inside the window");
    const std::optional<TPixels> before = Grab(FDisplay, FPainted, watch);
    if (!before)
        return Fail("cannot read the --watch area");
    input.Move(place.X + click.X, place.Y + click.Y);
    input.Button(true);
    input.Button(false);
    FClickReleased = NowMs();
    Say("click", FPainted, "sent");
    const double clickDeadline = NowMs() + FOptions.TimeoutMs;
    while (!FClickShown) {
        if (Exited(FChild.Pid, nullptr))
            return Fail("the program exited after its first paint");
        const double left = clickDeadline - NowMs();
        if (left <= 0)
            return Fail("the click changed nothing in the --watch area within the timeout");
        if (!EventWithin(FDisplay, left))
            continue;
        XEvent event;
        XNextEvent(FDisplay, &event);
        const double when = NowMs();
        if (event.type != FDamageEvent + XDamageNotify)
            continue;
        const auto& damaged = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XDamageSubtract(FDisplay, damaged.damage, None, None);
        if (damaged.drawable != FPainted)
            continue;
        const std::optional<TPixels> now = Grab(FDisplay, FPainted, watch);
        Say("damage", FPainted, now && now != before ? "the --watch area changed" : "the --watch area as before");
        if (now && now != before)
            FClickShown = when;
    }
    return true;
}

// Resident memory once the program has settled after its first paint; then the program ends.
bool TFirstPaint::ReadMemory()
{
    // No more events are needed; stop the server from queueing them while we wait.
    XSelectInput(FDisplay, FRoot, NoEventMask);
    for (auto& [window, tracked] : FWindows)
        XDamageDestroy(FDisplay, tracked.DamageWatch);
    XSync(FDisplay, True);

    const double settleUntil = *FFirstPaint + FOptions.SettleMs;
    const double waitUntil = *FFirstPaint + std::max(FOptions.SettleMs, FOptions.MaxWaitMs);
    const TSettled settled = WaitIdle(FChild.Pid, settleUntil, FOptions.IdleMs, waitUntil);
    if (settled == TSettled::Exited) {
        std::fprintf(stderr, "firstpaint: FAIL %s exited after its first paint\n", FOptions.Command[0]);
        CloseDisplay();
        return false;
    }
    FIdle = settled == TSettled::Idle;
    FRss = ResidentKiB(FChild.Pid);
    FSettledAt = Since(NowMs());
    EndChild(FChild.Pid, false);
    CloseDisplay();
    if (!FRss) {
        std::fprintf(stderr, "firstpaint: FAIL cannot read VmRSS of process %d\n", static_cast<int>(FChild.Pid));
        return false;
    }
    if (!FIdle)
        std::fprintf(stderr, "firstpaint: warning: still busy %.0f ms after the first paint; memory read anyway\n",
            FOptions.MaxWaitMs);
    return true;
}

void TFirstPaint::Print() const
{
    const TRect& shown = FWindows.at(FPainted).Geometry;
    std::printf("first-paint-ms=%.2f rss-mib=%.2f window=0x%lx size=%dx%d settled-ms=%.0f", Since(*FFirstPaint),
        static_cast<double>(*FRss) / 1024.0, FPainted, shown.Width, shown.Height, FSettledAt);
    if (FClickShown)
        std::printf(" click-ms=%.2f click-wait-ms=%.2f", Since(*FClickShown), *FClickShown - *FClickReleased);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    toolName = "firstpaint";
    TFirstPaint run(ParseOptions(argc, argv));
    if (!run.Open() || !run.Start() || !run.WaitFirstPaint() || !run.ClickAndWatch() || !run.ReadMemory())
        return 2;
    run.Print();
    return 0;
}
