// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Helpers shared by the start-up benchmark's X11 tools; see xbench.h.
#include "xbench.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>

// Last: Xlib's internal header defines macros (min, max) that clash with the standard library.
#include <X11/Xlibint.h>
#include <X11/extensions/xtestproto.h>
#undef min
#undef max

namespace xbench {

const char* toolName = "xbench";

double ToMs(const timespec& t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ToMs(t);
}

// Windows can vanish between an event and our request about them; such errors are expected.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Forks and execs the program. The child takes the start time right before exec and sends it
// through a close-on-exec pipe; end-of-file on the pipe then means exec succeeded.
std::optional<TChild> Spawn(char* const* command)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "%s: pipe: %s\n", toolName, std::strerror(errno));
        return std::nullopt;
    }
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "%s: fork: %s\n", toolName, std::strerror(errno));
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        setpgid(0, 0); // so the program and anything it starts can be ended together
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        if (write(fds[1], &start, sizeof start) != static_cast<ssize_t>(sizeof start))
            _exit(127);
        execvp(command[0], command);
        int error = errno;
        [[maybe_unused]] ssize_t ignored = write(fds[1], &error, sizeof error);
        _exit(127);
    }
    close(fds[1]);
    timespec start{};
    int error = 0;
    ssize_t got = read(fds[0], &start, sizeof start);
    ssize_t failed = got == static_cast<ssize_t>(sizeof start) ? read(fds[0], &error, sizeof error) : 0;
    close(fds[0]);
    if (got != static_cast<ssize_t>(sizeof start) || failed > 0) {
        std::fprintf(stderr, "%s: FAIL cannot start %s: %s\n", toolName, command[0],
            failed > 0 ? std::strerror(error) : "child died before exec");
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return TChild{pid, ToMs(start)};
}

std::optional<long> CpuTicks(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces; the fields after it are plain.
    auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 > text.size())
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::atol(field.c_str());
        if (index == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

std::optional<long> ResidentKiB(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return std::nullopt;
}

bool Exited(pid_t pid, int* status)
{
    return waitpid(pid, status, WNOHANG) == pid;
}

void EndChild(pid_t pid, bool alreadyReaped)
{
    if (alreadyReaped)
        return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    for (double until = NowMs() + 1000; NowMs() < until;) {
        if (Exited(pid, nullptr))
            return;
        usleep(5000);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Waits until the program's CPU time has not grown for idleMs, no sooner than settleUntil and no
// later than deadline (times on NowMs()'s clock). A program that exits meanwhile is reaped.
TSettled WaitIdle(pid_t pid, double settleUntil, double idleMs, double deadline)
{
    std::optional<long> ticks = CpuTicks(pid);
    double since = NowMs();
    while (NowMs() < deadline) {
        usleep(10000);
        if (Exited(pid, nullptr))
            return TSettled::Exited;
        const std::optional<long> current = CpuTicks(pid);
        if (current != ticks) {
            ticks = current;
            since = NowMs();
        } else if (NowMs() >= settleUntil && NowMs() - since >= idleMs) {
            return TSettled::Idle;
        }
    }
    return TSettled::Busy;
}

static unsigned long Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    return ((pixel & mask) >> shift) * 255 / (mask >> shift);
}

std::optional<TPixels> Grab(Display* display, Drawable drawable, const TRect& rect)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return std::nullopt;
    XImage* image = XGetImage(display, drawable, rect.X, rect.Y, static_cast<unsigned>(rect.Width),
        static_cast<unsigned>(rect.Height), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    TPixels pixels;
    pixels.reserve(static_cast<std::size_t>(rect.Width) * static_cast<std::size_t>(rect.Height));
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00
        && image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int y = 0; y < image->height; ++y) {
        if (plain) {
            // The usual 24-bit visual; reading the rows directly keeps the grab cheap.
            const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width; ++x) {
                std::uint32_t value;
                std::memcpy(&value, row + 4 * x, 4);
                pixels.push_back(value & 0xffffff);
            }
        } else {
            for (int x = 0; x < image->width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                pixels.push_back(static_cast<std::uint32_t>(Channel(pixel, image->red_mask) << 16
                    | Channel(pixel, image->green_mask) << 8 | Channel(pixel, image->blue_mask)));
            }
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Moves the pointer to the screen's bottom-right corner, away from the measured windows. Xvfb
// starts it at the centre, where the calculator centres itself: a key under the pointer would
// be drawn hot in some first frames and not in others, as the pointer's crossing event comes
// before or after the first paint.
void ParkPointer(Display* display)
{
    const int screen = DefaultScreen(display);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, screen) - 1,
        DisplayHeight(display, screen) - 1);
    XSync(display, False);
}

std::optional<pid_t> WindowPid(Display* display, Window window, Atom netWmPid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && type == XA_CARDINAL && format == 32 && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool EventWithin(Display* display, double leftMs)
{
    if (XPending(display))
        return true;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min(leftMs, 50.0)) + 1);
    return XPending(display);
}

template <class TNumber>
TNumber ParseNumber(std::string_view text, const char* option, void (*usage)(const char*))
{
    TNumber value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        usage((std::string("bad value for ") + option).c_str());
    return value;
}

template int ParseNumber<int>(std::string_view, const char*, void (*)(const char*));
template double ParseNumber<double>(std::string_view, const char*, void (*)(const char*));

std::vector<char*> ParseCommandLine(int argc, char** argv, bool& verbose,
    const std::function<bool(std::string_view, std::string_view)>& option, void (*usage)(const char*), TProgram program)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.empty() || arg[0] != '-')
            break;
        if (arg == "--verbose") {
            verbose = true;
            continue;
        }
        if (i + 1 >= argc)
            usage("option without a value");
        if (!option(arg, std::string_view(argv[++i])))
            usage((std::string("unknown option ") + std::string(arg)).c_str());
    }
    std::vector<char*> command(argv + i, argv + argc);
    if (program == TProgram::NotTaken) {
        if (!command.empty())
            usage("no program is started; see --window");
        return command;
    }
    if (command.empty())
        usage("no program given");
    command.push_back(nullptr);
    return command;
}

// XTEST's FakeInput request, sent through Xlib's own request buffer.
TFakeInput::TFakeInput(Display* display)
    : FDisplay(display)
{
    int event = 0, error = 0;
    FAvailable = XQueryExtension(display, "XTEST", &FOpcode, &event, &error);
}

void TFakeInput::Move(int x, int y)
{
    Send(MotionNotify, False, x, y);
}

void TFakeInput::Button(bool press)
{
    Send(press ? ButtonPress : ButtonRelease, Button1, 0, 0);
}

void TFakeInput::Send(int type, int detail, int x, int y)
{
    Display* dpy = FDisplay; // the Xlib macros name it so
    LockDisplay(dpy);
    xXTestFakeInputReq* req;
    GetReq(XTestFakeInput, req);
    req->reqType = static_cast<CARD8>(FOpcode);
    req->xtReqType = X_XTestFakeInput;
    req->type = static_cast<BYTE>(type);
    req->detail = static_cast<BYTE>(detail);
    req->time = CurrentTime;
    req->root = type == MotionNotify ? static_cast<CARD32>(DefaultRootWindow(dpy)) : None;
    req->rootX = static_cast<INT16>(x);
    req->rootY = static_cast<INT16>(y);
    req->deviceid = 0;
    UnlockDisplay(dpy);
    SyncHandle();
    XSync(dpy, False);
}

} // namespace xbench
