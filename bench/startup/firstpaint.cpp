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

struct Options {
    double timeoutMs = 10000;
    double settleMs = 500;
    double idleMs = 200;
    double maxWaitMs = 5000;
    int minSize = 64;
    bool verbose = false;
    std::string save;          // where to write the first painted frame, as PPM
    std::optional<Rect> click; // where to click after the first paint; width and height unused
    std::optional<Rect> watch; // the area whose change shows the click was handled
    std::vector<char*> command;
};

[[noreturn]] void usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "firstpaint: %s\n", why);
    std::fprintf(stderr,
        "usage: firstpaint [--timeout MS] [--settle MS] [--idle MS] [--max-wait MS]\n"
        "                  [--min-size PX] [--save FRAME.ppm] [--click X,Y --watch X,Y,W,H] [--verbose]\n"
        "                  [--] PROGRAM [ARGS...]\n");
    std::exit(2);
}

double parseNumber(std::string_view text, const char* option)
{
    return xbench::parseNumber<double>(text, option, usage);
}

// "X,Y" or "X,Y,W,H": whole numbers, X and Y may be negative.
Rect parseRect(std::string_view text, const char* option, bool withSize)
{
    int values[4] = {0, 0, 0, 0};
    const int wanted = withSize ? 4 : 2;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < wanted; ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                usage((std::string("bad value for ") + option).c_str());
            ++at;
        }
        auto [next, ec] = std::from_chars(at, end, values[i]);
        if (ec != std::errc() || (i >= 2 && values[i] <= 0))
            usage((std::string("bad value for ") + option).c_str());
        at = next;
    }
    if (at != end)
        usage((std::string("bad value for ") + option).c_str());
    return {values[0], values[1], values[2], values[3]};
}

// A point or area given in window coordinates, negative ones from the right or bottom edge.
Rect inWindow(Rect rect, const Rect& window)
{
    if (rect.x < 0)
        rect.x += window.width;
    if (rect.y < 0)
        rect.y += window.height;
    return rect;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    options.command = xbench::parseCommandLine(
        argc, argv, options.verbose,
        [&options](std::string_view arg, std::string_view value) {
            if (arg == "--timeout")
                options.timeoutMs = parseNumber(value, "--timeout");
            else if (arg == "--settle")
                options.settleMs = parseNumber(value, "--settle");
            else if (arg == "--idle")
                options.idleMs = parseNumber(value, "--idle");
            else if (arg == "--max-wait")
                options.maxWaitMs = parseNumber(value, "--max-wait");
            else if (arg == "--save")
                options.save = value;
            else if (arg == "--min-size")
                options.minSize = static_cast<int>(parseNumber(value, "--min-size"));
            else if (arg == "--click")
                options.click = parseRect(value, "--click", false);
            else if (arg == "--watch")
                options.watch = parseRect(value, "--watch", true);
            else
                return false;
            return true;
        },
        usage);
    if (options.click.has_value() != options.watch.has_value())
        usage("--click and --watch go together");
    return options;
}

struct Tracked {
    Damage damage = 0;
    Rect geometry; // in root coordinates
    bool mapped = false;
    bool candidate = false;       // mapped, big enough, and not another process's
    Rect beforeRect;              // the part of the screen that `before` shows, in window coordinates
    std::optional<Pixels> before; // the screen under the window before it was mapped
    const char* beforeFrom = "";
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

Pixels crop(const Pixels& whole, int wholeWidth, const Rect& part)
{
    Pixels pixels;
    pixels.reserve(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height));
    for (int y = part.y; y < part.y + part.height; ++y) {
        auto row = whole.begin() + static_cast<std::ptrdiff_t>(y) * wholeWidth + part.x;
        pixels.insert(pixels.end(), row, row + part.width);
    }
    return pixels;
}

// The part of the window that lies on the screen, in window coordinates; only that part can be
// read from a window without backing store.
Rect onScreen(const Rect& geometry, const ScreenSize& screen)
{
    const int left = std::max(0, -geometry.x);
    const int top = std::max(0, -geometry.y);
    const int right = std::min(geometry.width, screen.width - geometry.x);
    const int bottom = std::min(geometry.height, screen.height - geometry.y);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

struct Look {
    Pixels pixels;
    Rect rect;
    bool ok = false;
    bool painted = false; // differs from the screen before the map
    bool uniform = true;
    std::uint32_t first = 0;
};

Look look(Display* display, Window window, const Tracked& tracked, const ScreenSize& screen)
{
    Look result;
    const Rect rect = onScreen(tracked.geometry, screen);
    std::optional<Pixels> pixels = grab(display, window, rect);
    if (!pixels || pixels->empty())
        return result;
    result.ok = true;
    result.first = pixels->front();
    result.uniform = std::all_of(pixels->begin(), pixels->end(), [&](std::uint32_t p) { return p == result.first; });
    // Every change of geometry takes a new baseline, so the two cover the same part of the screen.
    result.painted = tracked.before && tracked.beforeRect == rect && *pixels != *tracked.before;
    result.pixels = std::move(*pixels);
    result.rect = rect;
    return result;
}

// For checking by eye what the rule took for the first paint.
void savePpm(const std::string& path, const Pixels& pixels, const Rect& rect)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << rect.width << ' ' << rect.height << "\n255\n";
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
    explicit TFirstPaint(Options options)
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
    double Since(double ms) const { return ms - FChild.execMs; }
    void Say(const char* what, Window window, const char* detail) const;
    bool Fail(const char* why);
    void CloseDisplay();
    void FromStart(Tracked& tracked) const;
    void Remember(Window window, Tracked& tracked) const;
    void Check(Window window, Tracked& tracked, std::optional<double> reportedAt, const char* why);
    void Handle(const XEvent& event, double when);

    const Options FOptions;
    Display* FDisplay = nullptr;
    Window FRoot = 0;
    Atom FNetWmPid = 0;
    int FDamageEvent = 0;
    ScreenSize FScreen;
    Pixels FAtStart;
    Child FChild;
    std::map<Window, Tracked> FWindows;
    std::optional<double> FFirstPaint;
    Window FPainted = 0;
    std::optional<double> FClickReleased, FClickShown;
    std::optional<long> FRss;
    bool FIdle = false;
    double FSettledAt = 0;
};

void TFirstPaint::Say(const char* what, Window window, const char* detail) const
{
    if (FOptions.verbose)
        std::fprintf(stderr, "firstpaint: %8.2f ms %-8s 0x%lx %s\n", Since(nowMs()), what, window, detail);
}

// After the start: ends the program and answers false, for main's exit status.
bool TFirstPaint::Fail(const char* why)
{
    std::fprintf(stderr, "firstpaint: FAIL %s\n", why);
    endChild(FChild.pid, exited(FChild.pid, nullptr));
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
    XSetErrorHandler(ignoreXError);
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
    parkPointer(FDisplay);

    const int screenNumber = DefaultScreen(FDisplay);
    FScreen = {DisplayWidth(FDisplay, screenNumber), DisplayHeight(FDisplay, screenNumber)};
    std::optional<Pixels> atStart = grab(FDisplay, FRoot, {0, 0, FScreen.width, FScreen.height});
    if (!atStart) {
        std::fprintf(stderr, "firstpaint: FAIL cannot read the screen\n");
        return false;
    }
    FAtStart = std::move(*atStart);
    return true;
}

bool TFirstPaint::Start()
{
    std::optional<Child> child = spawn(FOptions.command.data());
    if (!child)
        return false;
    FChild = *child;
    return true;
}

// What the screen showed where the window is, from the copy taken before the start.
void TFirstPaint::FromStart(Tracked& tracked) const
{
    tracked.beforeRect = onScreen(tracked.geometry, FScreen);
    const Rect onRoot{tracked.geometry.x + tracked.beforeRect.x, tracked.geometry.y + tracked.beforeRect.y,
        tracked.beforeRect.width, tracked.beforeRect.height};
    tracked.before = crop(FAtStart, FScreen.width, onRoot);
    tracked.beforeFrom = "the screen before the start";
}

// Records what the screen shows where the window will appear. The root is read first and the
// window's state after: if it is still unmapped then, it was unmapped during the read.
void TFirstPaint::Remember(Window window, Tracked& tracked) const
{
    FromStart(tracked);
    // Too small to become a candidate unless it grows, and then it is looked at again; skipping
    // these saves round trips while the program is busy starting.
    if (tracked.geometry.width < FOptions.minSize || tracked.geometry.height < FOptions.minSize)
        return;
    const Rect onRoot{tracked.geometry.x + tracked.beforeRect.x, tracked.geometry.y + tracked.beforeRect.y,
        tracked.beforeRect.width, tracked.beforeRect.height};
    std::optional<Pixels> pixels = grab(FDisplay, FRoot, onRoot);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(FDisplay, window, &attributes))
        return;
    const Rect now{attributes.x, attributes.y, attributes.width, attributes.height};
    if (pixels && attributes.map_state == IsUnmapped && now == tracked.geometry) {
        tracked.before = std::move(pixels);
        tracked.beforeFrom = "the screen before the map";
    }
}

// A damage report is dated when it was read: the drawing it reports happened before. A look
// taken on a map is dated after the grab, since the drawing may have come while it ran.
void TFirstPaint::Check(Window window, Tracked& tracked, std::optional<double> reportedAt, const char* why)
{
    const Look seen = look(FDisplay, window, tracked, FScreen);
    const double when = reportedAt ? *reportedAt : nowMs();
    if (!seen.ok) {
        Say(why, window, "grab failed");
        return;
    }
    char detail[200];
    std::snprintf(detail, sizeof detail, "%s %06x, against %s: %s",
        seen.uniform ? "one colour" : "several colours, first", static_cast<unsigned>(seen.first), tracked.beforeFrom,
        seen.painted ? "painted" : "not painted");
    Say(why, window, detail);
    if (seen.painted && !FFirstPaint && !FOptions.save.empty())
        savePpm(FOptions.save, seen.pixels, seen.rect);
    if (seen.painted && !FFirstPaint) {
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
        Tracked& tracked = FWindows[created.window];
        tracked.damage = XDamageCreate(FDisplay, created.window, XDamageReportNonEmpty);
        tracked.geometry = {created.x, created.y, created.width, created.height};
        Remember(created.window, tracked);
        std::snprintf(detail, sizeof detail, "%dx%d+%d+%d, baseline %s", created.width, created.height, created.x,
            created.y, tracked.beforeFrom);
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
            found = FWindows.emplace(mapped.window, Tracked{}).first;
            found->second.damage = XDamageCreate(FDisplay, mapped.window, XDamageReportNonEmpty);
        }
        Tracked& tracked = found->second;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(FDisplay, mapped.window, &attributes))
            break;
        const Rect now{attributes.x, attributes.y, attributes.width, attributes.height};
        if (!tracked.before || now != tracked.geometry) {
            tracked.geometry = now;
            FromStart(tracked);
        }
        tracked.mapped = true;
        const std::optional<pid_t> owner = windowPid(FDisplay, mapped.window, FNetWmPid);
        tracked.candidate = attributes.width >= FOptions.minSize && attributes.height >= FOptions.minSize
            && (!owner || *owner == FChild.pid);
        std::snprintf(detail, sizeof detail, "%dx%d+%d+%d pid %ld, %s", attributes.width, attributes.height,
            attributes.x, attributes.y, owner ? static_cast<long>(*owner) : -1L,
            tracked.candidate ? "candidate" : "ignored");
        Say("map", mapped.window, detail);
        // Damage may have been reported before this event was read; look now as well.
        if (tracked.candidate)
            Check(mapped.window, tracked, std::nullopt, "grab");
        break;
    }
    case UnmapNotify:
        if (event.xany.send_event)
            break;
        if (auto found = FWindows.find(event.xunmap.window); found != FWindows.end()) {
            found->second.mapped = found->second.candidate = false;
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
            Tracked& tracked = found->second;
            const XConfigureEvent& moved = event.xconfigure;
            tracked.geometry = {moved.x, moved.y, moved.width, moved.height};
            if (tracked.mapped)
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
            if (found == FWindows.end() || !found->second.candidate)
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
    const double deadline = FChild.execMs + FOptions.timeoutMs;
    while (!FFirstPaint) {
        if (exited(FChild.pid, &status)) {
            reaped = true;
            break;
        }
        const double left = deadline - nowMs();
        if (left <= 0)
            break;
        // Wake up now and then to notice a program that died without a window.
        if (!eventWithin(FDisplay, left))
            continue;
        XEvent event;
        XNextEvent(FDisplay, &event);
        Handle(event, nowMs());
    }
    if (FFirstPaint)
        return true;
    if (reaped)
        std::fprintf(stderr, "firstpaint: FAIL %s exited (status %d) before its window painted\n", FOptions.command[0],
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    else
        std::fprintf(stderr, "firstpaint: FAIL no painted window within %.0f ms\n", FOptions.timeoutMs);
    endChild(FChild.pid, reaped);
    CloseDisplay();
    return false;
}

// The first click, sent as soon as the first paint is seen, and the frame that shows it handled.
bool TFirstPaint::ClickAndWatch()
{
    if (!FOptions.click)
        return true;
    TFakeInput input(FDisplay);
    const Rect place = FWindows[FPainted].geometry;
    const Rect click = inWindow(*FOptions.click, place);
    const Rect watch = inWindow(*FOptions.watch, place);
    if (!input.Available())
        return Fail("the X server has no XTEST extension, needed for --click");
    if (watch.x + watch.width > place.width || watch.y + watch.height > place.height || watch.x < 0 || watch.y < 0)
        return Fail("the --watch area is not inside the window");
    const std::optional<Pixels> before = grab(FDisplay, FPainted, watch);
    if (!before)
        return Fail("cannot read the --watch area");
    input.Move(place.x + click.x, place.y + click.y);
    input.Button(true);
    input.Button(false);
    FClickReleased = nowMs();
    Say("click", FPainted, "sent");
    const double clickDeadline = nowMs() + FOptions.timeoutMs;
    while (!FClickShown) {
        if (exited(FChild.pid, nullptr))
            return Fail("the program exited after its first paint");
        const double left = clickDeadline - nowMs();
        if (left <= 0)
            return Fail("the click changed nothing in the --watch area within the timeout");
        if (!eventWithin(FDisplay, left))
            continue;
        XEvent event;
        XNextEvent(FDisplay, &event);
        const double when = nowMs();
        if (event.type != FDamageEvent + XDamageNotify)
            continue;
        const auto& damaged = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XDamageSubtract(FDisplay, damaged.damage, None, None);
        if (damaged.drawable != FPainted)
            continue;
        const std::optional<Pixels> now = grab(FDisplay, FPainted, watch);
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
        XDamageDestroy(FDisplay, tracked.damage);
    XSync(FDisplay, True);

    const double settleUntil = *FFirstPaint + FOptions.settleMs;
    const double waitUntil = *FFirstPaint + std::max(FOptions.settleMs, FOptions.maxWaitMs);
    const Settled settled = waitIdle(FChild.pid, settleUntil, FOptions.idleMs, waitUntil);
    if (settled == Settled::Exited) {
        std::fprintf(stderr, "firstpaint: FAIL %s exited after its first paint\n", FOptions.command[0]);
        CloseDisplay();
        return false;
    }
    FIdle = settled == Settled::Idle;
    FRss = residentKiB(FChild.pid);
    FSettledAt = Since(nowMs());
    endChild(FChild.pid, false);
    CloseDisplay();
    if (!FRss) {
        std::fprintf(stderr, "firstpaint: FAIL cannot read VmRSS of process %d\n", static_cast<int>(FChild.pid));
        return false;
    }
    if (!FIdle)
        std::fprintf(stderr, "firstpaint: warning: still busy %.0f ms after the first paint; memory read anyway\n",
            FOptions.maxWaitMs);
    return true;
}

void TFirstPaint::Print() const
{
    const Rect& shown = FWindows.at(FPainted).geometry;
    std::printf("first-paint-ms=%.2f rss-mib=%.2f window=0x%lx size=%dx%d settled-ms=%.0f", Since(*FFirstPaint),
        static_cast<double>(*FRss) / 1024.0, FPainted, shown.width, shown.height, FSettledAt);
    if (FClickShown)
        std::printf(" click-ms=%.2f click-wait-ms=%.2f", Since(*FClickShown), *FClickShown - *FClickReleased);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    toolName = "firstpaint";
    TFirstPaint run(parseOptions(argc, argv));
    if (!run.Open() || !run.Start() || !run.WaitFirstPaint() || !run.ClickAndWatch() || !run.ReadMemory())
        return 2;
    run.Print();
    return 0;
}
