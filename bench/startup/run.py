# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Start-up benchmark driver: builds the programs (unless SKIP_BUILD=1), runs the
tools on the X11 tests' private X servers (tests/pylib/xharness.py), interleaved,
and prints the report with its targets.

    /usr/bin/python3 bench/startup/run.py [N]    (through run.sh)

What it measures, how, the targets and the overrides: bench/startup/README.md.
"""

import argparse
import collections
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

import calcfacts  # tests/pylib, on PYTHONPATH (run.sh)
import processes
import xharness

SCREEN = (1920, 1080)
# The calculator's key «7» (the keypad fills the client area below the display, at the window's
# bottom) and its display, in window coordinates counted from the bottom edge, so that the menu
# bar's height does not matter.
CLIENT_WIDTH, CLIENT_HEIGHT = calcfacts.CLIENT  # the menu bar takes the rest of the window
_row, _column = calcfacts.key_position("7")
CLICK_AT = (f"{int((_column + 0.5) * calcfacts.KEY_SIZE[0])},"
            f"{int((_row + 0.5) * calcfacts.KEY_SIZE[1] - (CLIENT_HEIGHT - calcfacts.DISPLAY_HEIGHT))}")
DISPLAY_AREA = f"0,{-CLIENT_HEIGHT},{CLIENT_WIDTH},{calcfacts.DISPLAY_HEIGHT}"
GNOME = {"XDG_CURRENT_DESKTOP": "GNOME"}
# Desktop-session variables Session.env keeps and a measured program must not see.
DESKTOP_VARIABLES = ("DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "SESSION_MANAGER")

# Each program runs right before its GNOME twin, so the two meet the same load.
ROWS = [
    ("calculator", "calculator"),
    ("calculator_gnome", "calculator GNOME"),
    ("label", "one-label window"),
    ("label_gnome", "one-label GNOME"),
    ("empty", "empty window"),
    ("calculator_click", "calculator+click"),
]


def fail(message):
    print(f"run.py: {message}", file=sys.stderr)
    sys.exit(1)


def fields(line, *names):
    """The values of a tool's NAME=VALUE fields, in the order asked; None for a missing one."""
    values = dict(word.split("=", 1) for word in line.split() if "=" in word)
    return [values.get(name) for name in names]


def rounded(value, digits):
    """value as the report's "%.{digits}f" step hands it on."""
    return float(f"{value:.{digits}f}")


def stats(values):
    """(count, median, min, q1, q3, max) of the values, None for no value; quartiles by the
    median-of-halves rule, each rounded to two places."""
    v = sorted(values)
    n = len(v)
    if n == 0:
        return None

    def median(lo, hi):  # of v[lo..hi], inclusive
        count = hi - lo + 1
        m = lo + (count - 1) // 2
        return v[m] if count % 2 else (v[m] + v[m + 1]) / 2

    h = n // 2
    q1 = median(0, h - 1) if h else v[0]
    q3 = median(n - h, n - 1) if h else v[n - 1]
    return (n,) + tuple(rounded(x, 2) for x in (median(0, n - 1), v[0], q1, q3, v[n - 1]))


class Bench:
    def __init__(self, runs, count_runs):
        self.runs = runs
        self.count_runs = count_runs
        build = os.environ.get("BUILD_DIR", os.path.join(REPO, "build", "bench"))
        tools = os.path.join(build, "bench", "startup")
        self.calculator = os.environ.get("CALCULATOR", os.path.join(build, "src", "calculator"))
        self.labelwindow = os.environ.get("LABELWINDOW", os.path.join(tools, "labelwindow"))
        self.emptywindow = os.environ.get("EMPTYWINDOW", os.path.join(tools, "emptywindow"))
        self.firstpaint = os.environ.get("FIRSTPAINT", os.path.join(tools, "firstpaint"))
        self.picturemode = os.environ.get("PICTUREMODE", os.path.join(tools, "picturemode"))
        self.firstinstructions = os.environ.get("FIRSTINSTRUCTIONS", os.path.join(tools, "firstinstructions"))
        self.picture = os.environ.get("PICTURE", os.path.join(REPO, "res", "picture.jpg"))
        self.firstpaint_args = os.environ.get("FIRSTPAINT_ARGS", "").split()
        self.picturemode_args = os.environ.get("PICTUREMODE_ARGS", "").split()
        for program in (self.calculator, self.labelwindow, self.emptywindow, self.firstpaint, self.picturemode,
                        self.firstinstructions):
            if not os.access(program, os.X_OK):
                fail(f"{program} is missing (set CALCULATOR, LABELWINDOW, EMPTYWINDOW, FIRSTPAINT, PICTUREMODE"
                     " or FIRSTINSTRUCTIONS to use another)")
        if not os.access(self.picture, os.R_OK):
            fail(f"the picture {self.picture} cannot be read (set PICTURE)")
        for tool in ("Xvfb", "openbox", "valgrind"):
            if not shutil.which(tool):
                fail(f"{tool} is not installed (Debian packages xvfb, openbox, valgrind: scripts/deps.sh bench)")
        self.work = tempfile.mkdtemp(prefix="startup-bench.")
        self.sessions = []
        # Each run's figures, or None for a failed run, and what the tools said on failure.
        self.results = collections.defaultdict(list)
        self.errors = collections.defaultdict(list)

    def close(self):
        for session in reversed(self.sessions):
            session.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def start_sessions(self):
        # First paints are followed among the root's children, so without a window manager; only a
        # window manager maximizes a window, so picture mode has openbox.
        self.plain = xharness.Session(window_manager=False, screen=SCREEN)
        self.sessions.append(self.plain)
        self.wm = xharness.Session(window_manager=True, screen=SCREEN)
        self.sessions.append(self.wm)
        for name in ("runtime", "config", "data"):
            os.mkdir(os.path.join(self.work, name), 0o700)

    def env(self, session, **extra):
        """The session's environment for Qt programs, with no session bus, fresh settings
        folders, and no desktop's variables unless a row asks for them."""
        env = session.env(
            DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.work, "no-bus"),
            XDG_RUNTIME_DIR=os.path.join(self.work, "runtime"),
            XDG_CONFIG_HOME=os.path.join(self.work, "config"),
            XDG_DATA_HOME=os.path.join(self.work, "data"),
            **extra)
        for name in DESKTOP_VARIABLES:
            env.pop(name, None)
        return env

    def tool(self, name, argv, env):
        """Runs a tool; its stdout line, or None when it failed (its FAIL lines kept)."""
        done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.errors[name] += [line for line in done.stderr.splitlines() if "FAIL" in line]
        return done.stdout if done.returncode == 0 else None

    # -- the runs ----------------------------------------------------------

    def measure(self, name, save_frame=False):
        """One first-paint run: (ms, MiB), or (ms, MiB, click ms, click wait ms) for the clicked row."""
        program = self.calculator if name.startswith("calculator") else (
            self.labelwindow if name.startswith("label") else self.emptywindow)
        argv = [self.firstpaint] + self.firstpaint_args
        if name == "calculator_click":
            argv += ["--click", CLICK_AT, "--watch", DISPLAY_AREA]
        if save_frame:
            argv += ["--save", os.path.join(self.work, f"frame.{name}.ppm")]
        line = self.tool(name, argv + [program], self.env(self.plain, **(GNOME if name.endswith("_gnome") else {})))
        figures = None
        if line is not None:
            wanted = ["first-paint-ms", "rss-mib"] + (["click-ms", "click-wait-ms"] if "click" in name else [])
            values = fields(line, *wanted)
            figures = tuple(float(v) for v in values) if None not in values else None
        self.results[name].append(figures)

    def count(self, name, program):
        """One run under callgrind: the instructions to the first painted frame, which must be the
        warm-up's first paint."""
        argv = [self.firstinstructions, "--expect", os.path.join(self.work, f"frame.{name}.ppm"), program]
        line = self.tool("count." + name, argv, self.env(self.plain))
        value = fields(line, "instructions")[0] if line is not None else None
        self.results["count." + name].append(int(value) if value is not None else None)

    def measure_picture(self):
        """One picture-mode run: the calculator idle in its window, the watcher ready, the menu
        open and the program idle again; the clock starts right before the release on
        «Вацапки» and stops at the frame that shows the picture."""
        s = self.wm
        calculator = subprocess.Popen([self.calculator], env=self.env(s), start_new_session=True,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        watcher = None
        figure = None
        try:
            try:
                window = s.wait_client(lambda w, t: s.prop(w, "_NET_WM_PID") == [calculator.pid],
                                       "the calculator window", timeout=10)
            except AssertionError as error:
                raise RuntimeError("no mapped window of the program") from error
            if not processes.wait_idle(calculator, 300, 200, 10):
                raise RuntimeError("the program did not settle after its window was mapped")
            menu_bar = s.geometry(window)[3] - CLIENT_HEIGHT
            watcher = subprocess.Popen(
                [self.picturemode] + self.picturemode_args + [
                    "--window", hex(window.id), "--picture", self.picture, "--client-height", str(CLIENT_HEIGHT)],
                env=self.env(s), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if watcher.stdout.readline().strip() != "ready":
                raise RuntimeError("the watcher did not start")
            try:
                menu = s.open_menu(window, menu_bar)
            except AssertionError as error:
                raise RuntimeError("the window menu did not open") from error
            if not processes.wait_idle(calculator, 100, 50, 10):
                raise RuntimeError("the program did not settle after opening the menu")
            s.press_item(menu, calcfacts.PICTURE_ITEM, len(calcfacts.WINDOW_MENU_ITEMS))
            command_at = time.monotonic() * 1000
            s.release()
            line = watcher.stdout.readline()
            watcher.wait()
            shown = fields(line, "shown-ms")[0] if watcher.returncode == 0 else None
            figure = float(shown) - command_at if shown is not None else None
        except RuntimeError as error:
            self.errors["picture"].append(f"run.py: FAIL {error}")
        finally:
            if watcher:
                if watcher.poll() is None:
                    watcher.kill()
                self.errors["picture"] += [line for line in watcher.stderr.read().splitlines() if "FAIL" in line]
                processes.stop(watcher)
            processes.stop(calculator, group=True, timeout=1)
        self.results["picture"].append(figure)

    def progress(self, what, i, n):
        if sys.stdout.isatty():
            print(f"\r  {what}: run {i}/{n}", end="", flush=True)

    def run(self):
        runs, names = self.runs, [name for name, _ in ROWS]
        print(f"Start-up benchmark: {runs} runs of each, interleaved, on Xvfb {self.plain.name}"
              f" {SCREEN[0]}x{SCREEN[1]}x24, no window manager")
        print(f"  calculator:       {self.calculator}")
        print(f"  one-label window: {self.labelwindow}")
        print(f"  empty window:     {self.emptywindow}")
        plugins = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_PLUGINS"], capture_output=True,
                                 text=True).stdout.strip() if shutil.which("qtpaths6") else ""
        gtk_theme = f"{plugins}/platformthemes/libqgtk3.so"
        if os.path.exists(gtk_theme):
            print(f"  GNOME rows: XDG_CURRENT_DESKTOP=GNOME, with Qt's GTK platform theme installed ({gtk_theme})")
        else:
            print("  GNOME rows: XDG_CURRENT_DESKTOP=GNOME; note: Qt's GTK platform theme is not installed"
                  " (Debian package qt6-gtk-platformtheme), so no row can load it")
        # One warm-up run of each, not counted; its first painted frame is kept.
        for name in names:
            self.measure(name, save_frame=True)
            self.results[name].clear()
            self.errors[name].clear()
        for i in range(1, runs + 1):
            for name in names:
                self.measure(name)
            self.progress("first paint", i, runs)
        if sys.stdout.isatty():
            print()

        print(f"Picture mode: {runs} runs on Xvfb {self.wm.name} {SCREEN[0]}x{SCREEN[1]}x24 with openbox")
        self.measure_picture()
        self.results["picture"].clear()
        self.errors["picture"].clear()
        for i in range(1, runs + 1):
            self.measure_picture()
            self.progress("picture mode", i, runs)
        if sys.stdout.isatty():
            print()

        print(f"Instructions from exec to the first painted frame: {self.count_runs} runs of each under callgrind,"
              " interleaved")
        for i in range(1, self.count_runs + 1):
            self.count("calculator", self.calculator)
            self.count("label", self.labelwindow)
            self.progress("instructions", i, self.count_runs)
        if sys.stdout.isatty():
            print()
        return self.report()

    # -- the report --------------------------------------------------------

    def column(self, name, index):
        return [figures[index] for figures in self.results[name] if figures is not None]

    def ratios(self, a, b):
        """The run-by-run ratios of a's runs to b's runs of the same round."""
        return [float(f"{x[0] / y[0]:.6g}") for x, y in zip(self.results[a], self.results[b])
                if x is not None and y is not None and len(x) == len(y) == 2]

    def pairs(self, a, b):
        r = stats(self.ratios(a, b))
        if r:
            n, med, low, q1, q3, high = r
            print(f"    (run by run, {n} pairs: median {med:.2f}, quartiles {q1:.2f} {q3:.2f}, min {low:.2f},"
                  f" max {high:.2f})")

    def counts(self, name):
        """(count, median, min, max, spread %) of the instructions counted for name."""
        v = sorted(x for x in self.results["count." + name] if x is not None)
        n = len(v)
        m = v[(n - 1) // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2
        return n, round(m), v[0], v[-1], rounded(100 * (v[-1] - v[0]) / m, 2)

    def report(self):
        names = [name for name, _ in ROWS]
        failed = False
        for name in names + ["picture", "count.calculator", "count.label"]:
            runs = self.results[name]
            if None in runs:
                print(f"  {name}: {runs.count(None)} of {len(runs)} runs failed; the tool said:", file=sys.stderr)
                for line, times in sorted(collections.Counter(self.errors[name]).items()):
                    print(f"    {times:7d} {line}", file=sys.stderr)
            if all(x is None for x in runs):
                failed = True
        if failed:
            print("run.py: no successful run of one of the programs; no figures", file=sys.stderr)
            return 1

        ms, rss = {}, {}
        print()
        print(f"{'':17} {'runs':>5} | first paint, ms from exec: median (min q1 q3 max) | RSS MiB once idle:"
              " median (max)")
        for name, label in ROWS:
            n, med, low, q1, q3, high = stats(self.column(name, 0))
            _, rss_med, _, _, _, rss_max = stats(self.column(name, 1))
            ms[name], rss[name] = med, rss_med
            print(f"{label:17} {n:5d} | {med:8.1f} ({low:6.1f} {q1:6.1f} {q3:6.1f} {high:6.1f})             |"
                  f" {rss_med:6.1f} ({rss_max:.1f})")
        k_n, k_med, k_min, k_q1, k_q3, k_max = stats(self.column("calculator_click", 2))
        _, w_med, _, _, _, w_max = stats(self.column("calculator_click", 3))
        print()
        print(f"first handled click, ms from exec to the display showing «7» clicked at the first paint: {k_n} runs,")
        print(f"    median {k_med:.1f} (min {k_min:.1f} q1 {k_q1:.1f} q3 {k_q3:.1f} max {k_max:.1f});"
              f" from the click: median {w_med:.1f} (max {w_max:.1f})")
        p_n, p_med, p_min, p_q1, p_q3, p_max = stats(x for x in self.results["picture"] if x is not None)
        print()
        print(f"picture mode, ms from the command to the picture: {p_n} runs, median {p_med:.1f} (min {p_min:.1f}"
              f" q1 {p_q1:.1f} q3 {p_q3:.1f} max {p_max:.1f})")

        print()
        c_n, c_med, c_min, c_max, c_spread = self.counts("calculator")
        l_n, l_med, l_min, l_max, l_spread = self.counts("label")
        print()
        print("instructions from exec to the first painted frame (callgrind): median (min max),"
              " spread = (max - min) / median")
        print(f"  {'calculator':17} {c_n:2d} runs | {c_med:11.0f} ({c_min} {c_max})  spread {c_spread:.2f} %")
        print(f"  {'one-label window':17} {l_n:2d} runs | {l_med:11.0f} ({l_min} {l_max})  spread {l_spread:.2f} %")

        def verdict(ok):
            return "PASS" if ok else "MISS"

        print()
        ratio = c_med / l_med
        print(f"instructions, calculator / one-label window:  {ratio:.3f}  target <= 1.15   {verdict(ratio <= 1.15)}")
        ratio = ms["calculator"] / ms["label"]
        print(f"first paint, calculator / one-label window:   {ratio:.2f}   target <= 1.20   {verdict(ratio <= 1.2)}")
        self.pairs("calculator", "label")
        print(f"    (for scale: calculator / empty window {ms['calculator'] / ms['empty']:.2f},"
              f" one-label / empty window {ms['label'] / ms['empty']:.2f})")
        memory = rss["calculator"]
        print(f"resident memory, calculator:                  {memory:.1f} MiB   target <= 31 MiB   "
              f"{verdict(memory <= 31)}")
        ratio = ms["calculator_gnome"] / ms["calculator"]
        print(f"calculator as on GNOME / without:             {ratio:.2f}   target <= 1.05   {verdict(ratio <= 1.05)}")
        self.pairs("calculator_gnome", "calculator")
        d = rss["calculator_gnome"] - rss["calculator"]
        print(f"  resident memory as on GNOME minus without:  {d:+.1f} MiB   target within 1 MiB   "
              f"{verdict(-1 <= d <= 1)}")
        print(f"    (the one-label window as on GNOME / without: {ms['label_gnome'] / ms['label']:.2f},"
              f" {rss['label_gnome'] - rss['label']:+.1f} MiB)")
        print(f"picture mode, command to picture:             {p_med:.1f} ms   target <= 40 ms   "
              f"{verdict(p_med <= 40)}")
        return 0


def count(text):
    """A number of runs: a whole number from 1, as written (no leading zero)."""
    if not (text.isdigit() and text[0] != "0"):
        raise argparse.ArgumentTypeError(f"not a number of runs: {text!r}")
    return int(text)


def build():
    """Builds the Release programs in BUILD_DIR (by default build/bench); False when that fails."""
    folder = os.environ.get("BUILD_DIR", os.path.join(REPO, "build", "bench"))
    quiet = {"stdout": subprocess.DEVNULL}
    if not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        # The bench preset of CMakePresets.json, in another folder if asked;
        # its output stays visible, warnings included.
        subprocess.run(["cmake", "--preset", "bench", "-B", folder], cwd=REPO)
    targets = ["calculator", "labelwindow", "emptywindow", "firstpaint", "picturemode", "firstinstructions"]
    if subprocess.run(["cmake", "--build", folder, "--target", *targets], **quiet).returncode != 0:
        print(f"run.sh: the Release build in {folder} failed; see: cmake --build {folder}", file=sys.stderr)
        return False
    return True


def main():
    parser = argparse.ArgumentParser(
        prog="run.sh", description="Start-up benchmark (bench/startup/README.md).",
        epilog="COUNT_RUNS=M: runs under callgrind, default 5; SKIP_BUILD=1: use the programs as built")
    parser.add_argument("runs", nargs="?", type=count, default=30, help="timed runs of each program, default 30")
    args = parser.parse_args()
    try:
        count_runs = count(os.environ.get("COUNT_RUNS", "5"))
    except argparse.ArgumentTypeError as error:
        parser.error(f"COUNT_RUNS: {error}")
    if os.environ.get("SKIP_BUILD", "0") != "1" and not build():
        return 1
    # Ctrl-C or a TERM still ends the X servers and the programs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    bench = Bench(args.runs, count_runs)
    try:
        try:
            bench.start_sessions()
        except (RuntimeError, AssertionError) as error:  # Xvfb or openbox did not start
            print(f"run.py: {error}", file=sys.stderr)
            return 1
        return bench.run()
    except KeyboardInterrupt:
        return 130
    finally:
        bench.close()


if __name__ == "__main__":
    sys.exit(main())
