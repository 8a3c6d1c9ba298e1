// SPDX-FileCopyrightText: 2026 Kalkulyator contributors
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Helpers shared by the start-up benchmark's X11 tools (firstpaint, picturemode, firstinstructions):
// starting and ending the measured program, reading its CPU time and memory, reading pixels
// back, and pointer input through XTEST.
#pragma once

#include <X11/Xlib.h>

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace xbench {

// Prefix of the messages the helpers print; each tool sets its own name.
extern const char* toolName;

double ToMs(const timespec& t);
// Now on CLOCK_MONOTONIC, in milliseconds.
double NowMs();

// Windows can vanish between an event and our request about them; such errors are expected.
int IgnoreXError(Display*, XErrorEvent*);

struct TChild {
    pid_t Pid = -1;
    double ExecMs = 0;
};

// Forks and execs the program. The child takes the start time right before exec and sends it
// through a close-on-exec pipe; end-of-file on the pipe then means exec succeeded.
std::optional<TChild> Spawn(char* const* command);

std::optional<long> CpuTicks(pid_t pid);
std::optional<long> ResidentKiB(pid_t pid);
bool Exited(pid_t pid, int* status);
// Ends the program and its process group: SIGTERM, then SIGKILL after a second.
void EndChild(pid_t pid, bool alreadyReaped);

enum class TSettled { Idle, Busy, Exited };

// Waits until the program's CPU time has not grown for idleMs, no sooner than settleUntil and no
// later than deadline (times on NowMs()'s clock). A program that exits meanwhile is reaped.
TSettled WaitIdle(pid_t pid, double settleUntil, double idleMs, double deadline);

// Pixels as 0xRRGGBB, row by row, whatever the visual's layout.
using TPixels = std::vector<std::uint32_t>;

struct TRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TRect&) const = default;
};

std::optional<TPixels> Grab(Display* display, Drawable drawable, const TRect& rect);

// Moves the pointer to the screen's bottom-right corner, away from the measured windows. Xvfb
// starts it at the centre, where the calculator centres itself: a key under the pointer would
// be drawn hot in some first frames and not in others, as the pointer's crossing event comes
// before or after the first paint.
void ParkPointer(Display* display);

std::optional<pid_t> WindowPid(Display* display, Window window, Atom netWmPid);

// Whether an event is queued, waiting for one at most 50 ms and at most leftMs: the callers'
// loops wake up now and then to notice a program that exited.
bool EventWithin(Display* display, double leftMs);

// A number option's value, whole and not negative; anything else is a usage error. Made for
// int and double.
template <class TNumber>
TNumber ParseNumber(std::string_view text, const char* option, void (*usage)(const char*));

// Whether a tool's command line ends in the program it runs.
enum class TProgram { Required, NotTaken };

// The tools' command line: options ("--verbose", or "--name VALUE", which
// option(name, value) takes and answers false for a name it does not know),
// then "--" or the first word that is not an option, then the program to run.
// Returns that program's argv, ending in a null pointer; with TProgram::NotTaken,
// where no program may follow, an empty one.
std::vector<char*> ParseCommandLine(int argc, char** argv, bool& verbose,
    const std::function<bool(std::string_view, std::string_view)>& option, void (*usage)(const char*),
    TProgram program = TProgram::Required);

// Pointer input through the X server's XTEST extension, for the tools that click like a user.
class TFakeInput {
public:
    explicit TFakeInput(Display* display);

    bool Available() const { return FAvailable; }

    void Move(int x, int y);
    void Button(bool press);

private:
    void Send(int type, int detail, int x, int y);

    Display* FDisplay;
    int FOpcode = 0;
    bool FAvailable = false;
};

} // namespace xbench
