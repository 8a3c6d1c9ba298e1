// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// firstinstructions: counts the instructions a program executes from its start to its first
// painted frame, under valgrind's callgrind, and checks that the moment counted is that frame.
// Output, how the moment is checked and the options: bench/startup/README.md.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "xbench.h"

namespace {

using namespace xbench;

// Where a Qt Widgets frame ends: after this the frame is on its way to the screen.
constexpr const char* flushFunction = "QBackingStore::flush(QRegion const&, QWindow*, QPoint const&)";

// Settings from the command line. An empty Expect means the frame is not compared, and an empty
// Save means it is not written.
struct TOptions {
    double TimeoutMs = 120000; // the program runs some 50 times slower under callgrind
    // The longest time main keeps rereading the window while it waits for it to match Expect.
    double SettleMs = 2000;
    // Applies to width and height separately: with 64, a window of 300x40 is passed over.
    int MinSize = 64;
    bool Verbose = false;
    std::string Valgrind = "valgrind";
    std::string Expect;
    std::string Save;
    std::vector<char*> Command;
};

// Ends the tool with status 2, the same status main returns for a failed measurement. A null
// reason prints the usage text alone.
[[noreturn]] void Usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "firstinstructions: %s\n", why);
    std::fprintf(stderr,
        "usage: firstinstructions [--timeout MS] [--settle MS] [--min-size PX] [--valgrind PATH]\n"
        "                         [--expect FRAME.ppm] [--save FRAME.ppm] [--verbose] [--] PROGRAM [ARGS...]\n");
    std::exit(2);
}

TOptions ParseOptions(int argc, char** argv)
{
    TOptions options;
    options.Command = ParseCommandLine(
        argc, argv, options.Verbose,
        [&options](std::string_view arg, std::string_view value) {
            if (arg == "--timeout")
                options.TimeoutMs = ParseNumber<double>(value, "--timeout", Usage);
            else if (arg == "--settle")
                options.SettleMs = ParseNumber<double>(value, "--settle", Usage);
            else if (arg == "--min-size")
                options.MinSize = ParseNumber<int>(value, "--min-size", Usage);
            else if (arg == "--valgrind")
                options.Valgrind = value;
            else if (arg == "--expect")
                options.Expect = value;
            else if (arg == "--save")
                options.Save = value;
            else
                return false;
            // True means the option was taken, false that it is not one of this tool's.
            return true;
        },
        Usage);
    return options;
}

// An image as rows from top to bottom, each pixel 0xRRGGBB. The comparison in main needs both
// sizes and all pixels equal, without tolerance.
struct TFrame {
    int Width = 0;
    int Height = 0;
    TPixels Pixels;
};

// A binary PPM as firstpaint --save writes it.
std::optional<TFrame> ReadPpm(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    // The header must be plain numbers with a maximum of 255, one byte per channel; a header with
    // a comment line fails here, since "#" does not read as a number.
    if (!(file >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
        return std::nullopt;
    file.get(); // the one whitespace character before the pixels
    TFrame frame{width, height, {}};
    frame.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Unsigned, so that a byte of 128 or more is not sign-extended when it is widened: 255, 128, 0
    // gives 0xff8000.
    unsigned char rgb[3];
    while (frame.Pixels.size() < frame.Pixels.capacity() && file.read(reinterpret_cast<char*>(rgb), 3))
        frame.Pixels.push_back(std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]);
    if (frame.Pixels.size() != frame.Pixels.capacity())
        return std::nullopt;
    return frame;
}

void WritePpm(const std::string& path, const TFrame& frame)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << frame.Width << ' ' << frame.Height << "\n255\n";
    for (std::uint32_t pixel : frame.Pixels) {
        // Each cast keeps the low eight bits, so 0xff8000 is written as ff 80 00 and anything
        // above the red byte is dropped.
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        file.write(rgb, 3);
    }
    // Stream errors stick, so one test after the loop covers the opening and the writes before it.
    // A failure is only reported; the measurement goes on.
    if (!file)
        std::fprintf(stderr, "firstinstructions: cannot write %s\n", path.c_str());
}

// A file that cannot be opened gives an empty string, which Totals treats like a dump that is not
// finished.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The "totals:" line callgrind writes last, once the dump is complete.
std::optional<unsigned long long> Totals(const std::string& dump)
{
    const std::size_t at = dump.rfind("\ntotals:");
    // The line counts only once its newline is there; otherwise a number still being written could
    // be read cut short.
    if (at == std::string::npos || dump.find('\n', at + 1) == std::string::npos)
        return std::nullopt;
    // Skips the eight characters of the newline and "totals:". "totals: 123456" gives 123456; if
    // the line holds several numbers, the first is taken.
    return std::strtoull(dump.c_str() + at + 8, nullptr, 10);
}

// The program's biggest mapped top-level window (Qt maps no helper windows this big).
std::optional<Window> ProgramWindow(Display* display, pid_t pid, Atom netWmPid, int minSize, TRect* rect)
{
    // Goes through the root's direct children, which is why it finds windows only where no window
    // manager wraps them in frames of its own. The rectangle is filled in only when a window is
    // found.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    long best = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // The attributes can be missing because a window may vanish after the list was read.
        // Override-redirect windows are menus, tooltips and the like, not the main window.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.override_redirect
            || attributes.map_state != IsViewable || attributes.width < minSize || attributes.height < minSize)
            continue;
        const std::optional<pid_t> owner = WindowPid(display, children[i], netWmPid);
        const long area = long(attributes.width) * attributes.height;
        // A window without a known process id is never chosen. Of two equally large windows the
        // first one listed stays.
        if (owner && *owner == pid && area > best) {
            best = area;
            found = children[i];
            *rect = {attributes.x, attributes.y, attributes.width, attributes.height};
        }
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    toolName = "firstinstructions";
    const TOptions options = ParseOptions(argc, argv);

    std::optional<TFrame> expected;
    if (!options.Expect.empty()) {
        // Read before anything is started, so a bad file fails at once and not after a slow run
        // under callgrind.
        expected = ReadPpm(options.Expect);
        if (!expected) {
            std::fprintf(stderr, "firstinstructions: FAIL cannot read %s as a binary PPM\n", options.Expect.c_str());
            return 2;
        }
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "firstinstructions: FAIL cannot open display %s\n", XDisplayName(nullptr));
        return 2;
    }
    // Keeps the started program from inheriting this connection to the X server.
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    // Xlib's default handler ends the process on an error such as a window that has just gone
    // away; here the calls that fail are handled where they are made.
    XSetErrorHandler(IgnoreXError);
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    ParkPointer(display);

    char folderTemplate[] = "/tmp/firstinstructions.XXXXXX";
    const char* folderName = mkdtemp(folderTemplate);
    if (!folderName) {
        std::fprintf(stderr, "firstinstructions: FAIL mkdtemp: %s\n", std::strerror(errno));
        return 2;
    }
    const std::string folder = folderName;
    const std::string dumpBase = folder + "/callgrind.out";
    // Callgrind numbers its dumps from 1, so this one belongs to the first return from the flush
    // function.
    const std::string firstDump = dumpBase + ".1";
    auto cleanFolder = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };

    // The watch must exist before the program starts, or the creation of the first dump could be
    // missed.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_CLOSE_WRITE) < 0) {
        std::fprintf(stderr, "firstinstructions: FAIL inotify: %s\n", std::strerror(errno));
        cleanFolder();
        return 2;
    }

    // Qt otherwise seeds its hashes at random, which changes the order of their entries and with
    // it the instruction count. The last 0 leaves a value already set in the environment alone.
    setenv("QT_HASH_SEED", "0", 0);
    // These strings are named variables because the command holds pointers into them, which must
    // stay valid until Spawn has used them.
    std::string dumpAfter = std::string("--dump-after=") + flushFunction;
    std::string outFile = "--callgrind-out-file=" + dumpBase;
    std::string tool = "--tool=callgrind";
    std::string quiet = "-q";
    std::string valgrind = options.Valgrind;
    std::vector<char*> command{valgrind.data(), tool.data(), quiet.data(), dumpAfter.data(), outFile.data()};
    command.insert(command.end(), options.Command.begin(), options.Command.end());

    std::optional<TChild> child = Spawn(command.data());
    if (!child) {
        cleanFolder();
        return 2;
    }
    // Valgrind runs the program inside its own process, so this id also identifies the program's
    // windows.
    const pid_t pid = child->Pid;
    // One deadline, counted from the start of the program, covers both the wait for the flush and
    // the wait for the finished dump.
    const double deadline = child->ExecMs + options.TimeoutMs;
    auto say = [&](const char* what) {
        if (options.Verbose)
            std::fprintf(stderr, "firstinstructions: %9.1f ms %s\n", NowMs() - child->ExecMs, what);
    };
    // The negative id signals the whole process group and the second call the process itself, in
    // case it leads no group. SIGKILL also ends a stopped process. The result is main's exit
    // status.
    auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "firstinstructions: FAIL %s\n", why.c_str());
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        XCloseDisplay(display);
        cleanFolder();
        return 2;
    };

    // Waits for inotify to report `mask` on the first dump; false at the deadline or when the
    // program is gone.
    auto waitDump = [&](std::uint32_t mask) {
        // The events are read in place through a cast pointer, so the buffer needs their
        // alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const double left = deadline - NowMs();
            if (left <= 0 || Exited(pid, nullptr))
                return false;
            pollfd fd{watch, POLLIN, 0};
            // Waits about 100 ms at most, so that a program that has ended is noticed long before
            // the deadline.
            if (poll(&fd, 1, static_cast<int>(std::min(left, 100.0)) + 1) <= 0)
                continue;
            const ssize_t got = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & mask) && event->len > 0 && folder + "/" + event->name == firstDump)
                    return true;
                // Events differ in length: a padded name of len bytes follows the fixed part.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    };

    if (!waitDump(IN_CREATE))
        return fail("no frame was flushed within the timeout, or the program exited");
    // The program is writing the dump now; stop it before it runs on.
    kill(pid, SIGSTOP);
    int status = 0;
    // WUNTRACED makes waitpid report a stop as well as an exit. Only after this is it certain that
    // the program executes nothing more.
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status))
        return fail("the program could not be stopped");
    // Callgrind writes the dump while the program stands still at the end of its flush. If the
    // totals are still missing after the stop, the program has not gone past that point; if they
    // are there, it may have run on and drawn something newer.
    const bool inTime = !Totals(ReadFile(firstDump));
    say(inTime ? "stopped while the first dump was being written" : "stopped after the first dump was complete");
    if (!inTime)
        return fail("late stop: the first dump was complete before the program stopped");

    TRect rect;
    const std::optional<Window> window = ProgramWindow(display, pid, netWmPid, options.MinSize, &rect);
    if (!window)
        return fail("the program has no mapped window at its first flush");
    TFrame seen{rect.Width, rect.Height, {}};
    bool matches = false;
    // The program is stopped, but the X server may still be working through requests it sent
    // earlier, so the window is read every 20 ms until it matches or the settle time is over.
    // Without an expected frame one pass is enough.
    for (const double until = NowMs() + options.SettleMs;;) {
        std::optional<TPixels> pixels = Grab(display, *window, {0, 0, rect.Width, rect.Height});
        // A failed read keeps the pixels of the previous one.
        if (pixels)
            seen.Pixels = std::move(*pixels);
        matches = expected && expected->Width == seen.Width && expected->Height == seen.Height
            && expected->Pixels == seen.Pixels;
        if (matches || !expected || NowMs() >= until)
            break;
        usleep(20000);
    }
    // Saved before the verdict, so that a frame that differs can be looked at afterwards.
    if (!options.Save.empty())
        WritePpm(options.Save, seen);
    if (expected && !matches)
        return fail("the window at the first flush differs from " + options.Expect
            + (options.Save.empty() ? std::string() : " (it is in " + options.Save + ")"));
    say(expected ? "the window shows the expected frame" : "the window was read");

    // The dump is written by the stopped process itself, so it must run again to finish it.
    kill(pid, SIGCONT);
    // Read before waiting: the dump may be complete already, and then no further event for it need
    // come. After each wait the totals decide, not the event alone.
    std::optional<unsigned long long> count = Totals(ReadFile(firstDump));
    while (!count) {
        if (!waitDump(IN_CLOSE_WRITE))
            return fail("the first dump was not completed");
        count = Totals(ReadFile(firstDump));
    }
    say("first dump read");

    // The count is in hand, so the program is ended here and not left to run on slowly under
    // callgrind.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    cleanFolder();
    std::printf("instructions=%llu frame=%s window=0x%lx size=%dx%d\n", *count, expected ? "checked" : "unchecked",
        *window, rect.Width, rect.Height);
    return 0;
}
