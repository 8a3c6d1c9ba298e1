#!/usr/bin/env bash
# Start-up benchmark: time from exec to the window's first paint, and resident memory once idle,
# of the Release calculator beside an empty Qt Widgets window (emptywindow.cpp), measured by
# firstpaint.cpp under a private Xvfb.
#
#   bench/startup/run.sh [N]        N runs of each program, default 20
#
# Targets, printed and never enforced: the calculator's median first paint at most 1.25 times the
# empty window's from the same run; the calculator's median resident memory under 35 MiB.
# Exit status is 0 when every figure could be measured, whatever the targets say.
#
# What the script controls so the two programs are measured alike:
#   - its own Xvfb on a free display (-displayfd), screen 1920x1080x24, no window manager, no
#     TCP, -noreset (else the server resets whenever its last client leaves, between runs,
#     and may refuse the next one meanwhile); default black root; the server is ended on exit.
#   - QT_QPA_PLATFORM=xcb; XDG_CURRENT_DESKTOP, DESKTOP_SESSION, QT_QPA_PLATFORMTHEME and the
#     like unset, so no desktop's platform theme plugin (GTK or other) loads in one program and
#     not in the other; QT_STYLE_OVERRIDE, scaling and font DPI variables unset; WAYLAND_DISPLAY
#     unset.
#   - no session bus: DBUS_SESSION_BUS_ADDRESS points to a socket that does not exist, so no
#     program autolaunches a bus daemon (which would slow the first run only) and both fail to
#     connect in the same way.
#   - fresh empty XDG_RUNTIME_DIR, XDG_CONFIG_HOME and XDG_DATA_HOME, so no saved settings are
#     read and none of the user's are touched.
#   - one warm-up run of each program, not counted, so both start with warm file caches.
#   - runs interleaved A B A B ..., so drifts in machine load hit both alike; the comparison
#     is between medians.
# It does not control other load on the machine: run it on a quiet one, and compare runs made
# on the same machine only.
#
# Overrides (environment): BUILD_DIR (default <repo>/build/bench), CALCULATOR, EMPTYWINDOW,
# FIRSTPAINT (programs to use instead of the ones in BUILD_DIR), SKIP_BUILD=1 (do not build),
# FIRSTPAINT_ARGS (extra options for firstpaint, e.g. --timeout 20000).
set -euo pipefail

runs=${1:-20}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [N]   (N runs of each program, default 20)" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$repo/build/bench}

if [ "${SKIP_BUILD:-0}" != 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCALC_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
    fi
    cmake --build "$build" -j2 --target calculator emptywindow firstpaint >/dev/null || {
        echo "run.sh: the Release build in $build failed; see: cmake --build $build" >&2
        exit 1
    }
fi

calculator=${CALCULATOR:-$build/src/calculator}
emptywindow=${EMPTYWINDOW:-$build/bench/startup/emptywindow}
firstpaint=${FIRSTPAINT:-$build/bench/startup/firstpaint}
for program in "$calculator" "$emptywindow" "$firstpaint"; do
    if [ ! -x "$program" ]; then
        echo "run.sh: $program is missing (set CALCULATOR, EMPTYWINDOW or FIRSTPAINT to use another)" >&2
        exit 1
    fi
done
command -v Xvfb >/dev/null || { echo "run.sh: Xvfb is not installed (Debian package xvfb)" >&2; exit 1; }

work=$(mktemp -d /tmp/startup-bench.XXXXXX)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb writes the display number it picked to the -displayfd descriptor once it is ready.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "run.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
display=:$(head -n1 "$work/display")

mkdir -m 700 "$work/runtime" "$work/config" "$work/data"
run_env=(env -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID
    -u KDE_FULL_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR
    -u QT_SCREEN_SCALE_FACTORS -u QT_AUTO_SCREEN_SCALE_FACTOR -u QT_ENABLE_HIGHDPI_SCALING -u QT_FONT_DPI
    -u QT_DEBUG_PLUGINS -u WAYLAND_DISPLAY -u SESSION_MANAGER
    DISPLAY="$display" QT_QPA_PLATFORM=xcb
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
    XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data")
read -r -a extra <<<"${FIRSTPAINT_ARGS:-}"

# measure NAME PROGRAM: one run; appends "ms mib", or "fail", as a line to $work/NAME.
measure() {
    local name=$1 program=$2 line
    if line=$("${run_env[@]}" "$firstpaint" "${extra[@]}" "$program" 2>>"$work/$name.err"); then
        sed -E 's/.*first-paint-ms=([0-9.]+) rss-mib=([0-9.]+).*/\1 \2/' <<<"$line" >>"$work/$name"
    else
        echo fail >>"$work/$name"
    fi
}

echo "Start-up benchmark: $runs runs of each, interleaved, on Xvfb $display 1920x1080x24, no window manager"
echo "  calculator:   $calculator"
echo "  empty window: $emptywindow"
measure warmup "$calculator"
measure warmup "$emptywindow"
: >"$work/calculator"
: >"$work/empty"
for ((i = 1; i <= runs; i++)); do
    measure calculator "$calculator"
    measure empty "$emptywindow"
    [ -t 1 ] && printf '\r  run %d/%d' "$i" "$runs"
done
[ -t 1 ] && echo

# stats FILE COLUMN: "count median min q1 q3 max" of one column over the successful runs
# (quartiles by the median-of-halves rule).
stats() {
    { grep -v fail "$1" || true; } | sort -g -k"$2","$2" | awk -v c="$2" '
        { v[NR] = $c }
        function med(lo, hi,   n, m) { n = hi - lo + 1; m = lo + int((n - 1) / 2)
            return n % 2 ? v[m] : (v[m] + v[m + 1]) / 2 }
        END { n = NR; h = int(n / 2)
            if (n == 0) { print 0; exit }
            printf "%d %.2f %.2f %.2f %.2f %.2f\n", n, med(1, n), v[1], (h ? med(1, h) : v[1]),
                (h ? med(n - h + 1, n) : v[n]), v[n] }'
}

read -r c_n c_med c_min c_q1 c_q3 c_max <<<"$(stats "$work/calculator" 1)"
read -r e_n e_med e_min e_q1 e_q3 e_max <<<"$(stats "$work/empty" 1)"
for name in calculator empty; do
    if grep -q fail "$work/$name"; then
        echo "  $name: $(grep -c fail "$work/$name") of $runs runs failed; firstpaint said:" >&2
        grep -h FAIL "$work/$name.err" | sort | uniq -c | sed 's/^/    /' >&2
    fi
done
if [ "$c_n" -eq 0 ] || [ "$e_n" -eq 0 ]; then
    echo "run.sh: no successful run of one of the programs; no figures" >&2
    exit 1
fi
read -r _ c_rss _ _ _ c_rss_max <<<"$(stats "$work/calculator" 2)"
read -r _ e_rss _ _ _ e_rss_max <<<"$(stats "$work/empty" 2)"

echo
printf '%-14s %5s | %s | %s\n' "" "runs" "first paint, ms from exec: median (min q1 q3 max)" \
    "RSS MiB once idle: median (max)"
row='%-14s %5d | %8.1f (%6.1f %6.1f %6.1f %6.1f)             | %6.1f (%.1f)\n'
# shellcheck disable=SC2059 # the format is ours
printf "$row" calculator "$c_n" "$c_med" "$c_min" "$c_q1" "$c_q3" "$c_max" "$c_rss" "$c_rss_max"
# shellcheck disable=SC2059
printf "$row" "empty window" "$e_n" "$e_med" "$e_min" "$e_q1" "$e_q3" "$e_max" "$e_rss" "$e_rss_max"
echo
awk -v c="$c_med" -v e="$e_med" 'BEGIN {
    r = c / e
    printf "first paint, calculator/empty (medians): %.2f   target <= 1.25   %s\n", r, r <= 1.25 ? "PASS" : "MISS" }'
# Each calculator run beside the empty-window run that followed it: a second view, less
# sensitive to load that drifts during the whole run.
paste -d' ' "$work/calculator" "$work/empty" | awk 'NF == 4 { print $1 / $3 }' >"$work/ratios"
if [ -s "$work/ratios" ]; then
    read -r p_n p_med p_min p_q1 p_q3 p_max <<<"$(stats "$work/ratios" 1)"
    printf '  (run by run, %d pairs: median calculator/empty %.2f, quartiles %.2f %.2f, min %.2f, max %.2f)\n' \
        "$p_n" "$p_med" "$p_q1" "$p_q3" "$p_min" "$p_max"
fi
awk -v m="$c_rss" 'BEGIN {
    printf "resident memory, calculator (median):    %.1f MiB   target < 35 MiB   %s\n", m, m < 35 ? "PASS" : "MISS" }'
