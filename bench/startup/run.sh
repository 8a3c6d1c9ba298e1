#!/usr/bin/env bash
# Start-up benchmark: first paint, memory, first click, picture mode and instructions to the first
# frame of the calculator beside a one-label and an empty window, on private X servers.
#   bench/startup/run.sh [N]        N runs of each, default 30; COUNT_RUNS counted runs, default 5
# What it measures, how, the targets and the overrides: bench/startup/README.md.
set -euo pipefail

runs=${1:-30}
count_runs=${COUNT_RUNS:-5}
if ! [[ $runs =~ ^[1-9][0-9]*$ && $count_runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [N]   (N runs of each, default 30; COUNT_RUNS=M runs under callgrind, default 5)" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$repo/build/bench}

if [ "${SKIP_BUILD:-0}" != 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCALC_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
    fi
    cmake --build "$build" -j2 --target calculator labelwindow emptywindow firstpaint picturemode firstinstructions \
        >/dev/null || {
        echo "run.sh: the Release build in $build failed; see: cmake --build $build" >&2
        exit 1
    }
fi

calculator=${CALCULATOR:-$build/src/calculator}
labelwindow=${LABELWINDOW:-$build/bench/startup/labelwindow}
emptywindow=${EMPTYWINDOW:-$build/bench/startup/emptywindow}
firstpaint=${FIRSTPAINT:-$build/bench/startup/firstpaint}
picturemode=${PICTUREMODE:-$build/bench/startup/picturemode}
firstinstructions=${FIRSTINSTRUCTIONS:-$build/bench/startup/firstinstructions}
picture=${PICTURE:-$repo/res/picture.jpg}
for program in "$calculator" "$labelwindow" "$emptywindow" "$firstpaint" "$picturemode" "$firstinstructions"; do
    if [ ! -x "$program" ]; then
        echo "run.sh: $program is missing (set CALCULATOR, LABELWINDOW, EMPTYWINDOW, FIRSTPAINT, PICTUREMODE" \
            "or FIRSTINSTRUCTIONS to use another)" >&2
        exit 1
    fi
done
[ -r "$picture" ] || { echo "run.sh: the picture $picture cannot be read (set PICTURE)" >&2; exit 1; }
for tool in Xvfb openbox valgrind; do
    command -v "$tool" >/dev/null || {
        echo "run.sh: $tool is not installed (Debian packages xvfb, openbox, valgrind: scripts/deps.sh bench)" >&2
        exit 1
    }
done

work=$(mktemp -d /tmp/startup-bench.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# start_xvfb NAME: starts an Xvfb and sets started_display to its display name. Xvfb writes the
# display number it picked to the -displayfd descriptor once it is ready. (Not run in a command
# substitution: that subshell would keep the server's pid from the cleanup.)
start_xvfb() {
    local name=$1
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/$name.display" >"$work/$name.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$work/$name.display" ] && break
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$work/$name.display" ]; then
        echo "run.sh: Xvfb did not start:" >&2
        cat "$work/$name.log" >&2
        exit 1
    fi
    started_display=":$(head -n1 "$work/$name.display")"
}

start_xvfb plain
display=$started_display
start_xvfb wm
wm_display=$started_display
sed -E '/<context name="Client">/,/<\/context>/d' /etc/xdg/openbox/rc.xml >"$work/openbox.xml"
DISPLAY=$wm_display openbox --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
pids+=($!)

mkdir -m 700 "$work/runtime" "$work/config" "$work/data"
clean_env=(env -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID
    -u KDE_FULL_SESSION -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR
    -u QT_SCREEN_SCALE_FACTORS -u QT_AUTO_SCREEN_SCALE_FACTOR -u QT_ENABLE_HIGHDPI_SCALING -u QT_FONT_DPI
    -u QT_DEBUG_PLUGINS -u WAYLAND_DISPLAY -u SESSION_MANAGER
    QT_QPA_PLATFORM=xcb
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
    XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data")
read -r -a extra <<<"${FIRSTPAINT_ARGS:-}"
read -r -a picture_extra <<<"${PICTUREMODE_ARGS:-}"

# fields LINE NAME...: the values of the tool's NAME=VALUE fields, in the order asked.
fields() {
    local line=$1 name values=()
    shift
    for name in "$@"; do
        values+=("$(sed -nE "s/.*(^| )$name=([^ ]+).*/\2/p" <<<"$line")")
    done
    echo "${values[*]}"
}

# The calculator's key «7» (row 0, column 0 of the 4 x 4 keypad, which fills the 300 x 262 px
# below the 38 px display at the window's bottom) and its display, in window coordinates counted
# from the bottom edge, so that the menu bar's height does not matter.
click_at=37,-229
display_area=0,-300,300,38

# measure NAME PROGRAM [VAR=VALUE...]: one first-paint run; appends "ms mib" ("ms mib click-ms
# click-wait-ms" for the clicked row), or "fail", as a line to $work/NAME. With save_frames=1 the
# first painted frame is kept in $work/frame.NAME.ppm.
measure() {
    local name=$1 program=$2 line tool_args=()
    shift 2
    [ "$name" = calculator_click ] && tool_args+=(--click "$click_at" --watch "$display_area")
    [ "${save_frames:-0}" = 1 ] && tool_args+=(--save "$work/frame.$name.ppm")
    if line=$("${clean_env[@]}" DISPLAY="$display" "$@" "$firstpaint" "${extra[@]}" "${tool_args[@]}" "$program" \
        2>>"$work/$name.err"); then
        fields "$line" first-paint-ms rss-mib click-ms click-wait-ms >>"$work/$name"
    else
        echo fail >>"$work/$name"
    fi
}

# count NAME PROGRAM: one run under callgrind; appends the instructions to the first painted
# frame, or "fail", as a line to $work/count.NAME. The frame must be the warm-up's first paint.
count() {
    local name=$1 program=$2 line
    if line=$("${clean_env[@]}" DISPLAY="$display" "$firstinstructions" --expect "$work/frame.$name.ppm" \
        "$program" 2>>"$work/count.$name.err"); then
        fields "$line" instructions >>"$work/count.$name"
    else
        echo fail >>"$work/count.$name"
    fi
}

# measure_picture: one picture-mode run; appends the milliseconds, or "fail", to $work/picture.
measure_picture() {
    local line
    if line=$("${clean_env[@]}" DISPLAY="$wm_display" "$picturemode" "${picture_extra[@]}" --picture "$picture" \
        "$calculator" 2>>"$work/picture.err"); then
        sed -E 's/.*picture-ms=([0-9.]+).*/\1/' <<<"$line" >>"$work/picture"
    else
        echo fail >>"$work/picture"
    fi
}

gnome=(XDG_CURRENT_DESKTOP=GNOME)
# Each program runs right before its GNOME twin, so the two meet the same load.
names=(calculator calculator_gnome label label_gnome empty calculator_click)
labels=("calculator" "calculator GNOME" "one-label window" "one-label GNOME" "empty window" "calculator+click")
run_one() {
    case $1 in
        calculator) measure calculator "$calculator" ;;
        calculator_click) measure calculator_click "$calculator" ;;
        label) measure label "$labelwindow" ;;
        empty) measure empty "$emptywindow" ;;
        calculator_gnome) measure calculator_gnome "$calculator" "${gnome[@]}" ;;
        label_gnome) measure label_gnome "$labelwindow" "${gnome[@]}" ;;
    esac
}

echo "Start-up benchmark: $runs runs of each, interleaved, on Xvfb $display 1920x1080x24, no window manager"
echo "  calculator:       $calculator"
echo "  one-label window: $labelwindow"
echo "  empty window:     $emptywindow"
gtk_theme="$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)/platformthemes/libqgtk3.so"
if [ -e "$gtk_theme" ]; then
    echo "  GNOME rows: XDG_CURRENT_DESKTOP=GNOME, with Qt's GTK platform theme installed ($gtk_theme)"
else
    echo "  GNOME rows: XDG_CURRENT_DESKTOP=GNOME; note: Qt's GTK platform theme is not installed" \
        "(Debian package qt6-gtk-platformtheme), so no row can load it"
fi
save_frames=1
for name in "${names[@]}"; do
    : >"$work/$name"
    run_one "$name"
    mv "$work/$name" "$work/warmup.$name"
    : >"$work/$name"
done
save_frames=0
for ((i = 1; i <= runs; i++)); do
    for name in "${names[@]}"; do
        run_one "$name"
    done
    [ -t 1 ] && printf '\r  first paint: run %d/%d' "$i" "$runs"
done
[ -t 1 ] && echo

echo "Picture mode: $runs runs on Xvfb $wm_display 1920x1080x24 with openbox"
: >"$work/picture"
measure_picture
: >"$work/picture"
for ((i = 1; i <= runs; i++)); do
    measure_picture
    [ -t 1 ] && printf '\r  picture mode: run %d/%d' "$i" "$runs"
done
[ -t 1 ] && echo

echo "Instructions from exec to the first painted frame: $count_runs runs of each under callgrind, interleaved"
: >"$work/count.calculator"
: >"$work/count.label"
for ((i = 1; i <= count_runs; i++)); do
    count calculator "$calculator"
    count label "$labelwindow"
    [ -t 1 ] && printf '\r  instructions: run %d/%d' "$i" "$count_runs"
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

failed=0
for name in "${names[@]}" picture count.calculator count.label; do
    if grep -q fail "$work/$name"; then
        echo "  $name: $(grep -c fail "$work/$name") of $(wc -l <"$work/$name") runs failed; the tool said:" >&2
        grep -h FAIL "$work/$name.err" | sort | uniq -c | sed 's/^/    /' >&2
    fi
    if [ "$(stats "$work/$name" 1 | cut -d' ' -f1)" -eq 0 ]; then
        failed=1
    fi
done
if [ "$failed" = 1 ]; then
    echo "run.sh: no successful run of one of the programs; no figures" >&2
    exit 1
fi

declare -A ms rss
echo
printf '%-17s %5s | %s | %s\n' "" "runs" "first paint, ms from exec: median (min q1 q3 max)" \
    "RSS MiB once idle: median (max)"
row='%-17s %5d | %8.1f (%6.1f %6.1f %6.1f %6.1f)             | %6.1f (%.1f)\n'
for i in "${!names[@]}"; do
    name=${names[$i]}
    read -r n med min q1 q3 max <<<"$(stats "$work/$name" 1)"
    read -r _ rss_med _ _ _ rss_max <<<"$(stats "$work/$name" 2)"
    ms[$name]=$med
    rss[$name]=$rss_med
    # shellcheck disable=SC2059 # the format is ours
    printf "$row" "${labels[$i]}" "$n" "$med" "$min" "$q1" "$q3" "$max" "$rss_med" "$rss_max"
done
read -r k_n k_med k_min k_q1 k_q3 k_max <<<"$(stats "$work/calculator_click" 3)"
read -r _ w_med _ _ _ w_max <<<"$(stats "$work/calculator_click" 4)"
echo
printf 'first handled click, ms from exec to the display showing «7» clicked at the first paint: %d runs,\n' "$k_n"
printf '    median %.1f (min %.1f q1 %.1f q3 %.1f max %.1f); from the click: median %.1f (max %.1f)\n' \
    "$k_med" "$k_min" "$k_q1" "$k_q3" "$k_max" "$w_med" "$w_max"
read -r p_n p_med p_min p_q1 p_q3 p_max <<<"$(stats "$work/picture" 1)"
echo
printf 'picture mode, ms from the command to the picture: %d runs, median %.1f (min %.1f q1 %.1f q3 %.1f max %.1f)\n' \
    "$p_n" "$p_med" "$p_min" "$p_q1" "$p_q3" "$p_max"

# pairs A B: the run-by-run ratios of A's runs to B's runs of the same round, a second view that
# is less sensitive to load drifting during the whole run.
pairs() {
    paste -d' ' "$work/$1" "$work/$2" | awk 'NF == 4 { print $1 / $3 }' >"$work/ratios"
    if [ -s "$work/ratios" ]; then
        read -r r_n r_med r_min r_q1 r_q3 r_max <<<"$(stats "$work/ratios" 1)"
        printf '    (run by run, %d pairs: median %.2f, quartiles %.2f %.2f, min %.2f, max %.2f)\n' \
            "$r_n" "$r_med" "$r_q1" "$r_q3" "$r_min" "$r_max"
    fi
}

echo
# counts NAME: "count median min max spread%" of the instructions counted for NAME.
counts() {
    { grep -v fail "$work/count.$1" || true; } | sort -n | awk '
        { v[NR] = $1 }
        END { n = NR; if (n == 0) { print 0; exit }
            m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
            printf "%d %.0f %d %d %.2f\n", n, m, v[1], v[n], 100 * (v[n] - v[1]) / m }'
}
read -r c_n c_med c_min c_max c_spread <<<"$(counts calculator)"
read -r l_n l_med l_min l_max l_spread <<<"$(counts label)"
echo
echo "instructions from exec to the first painted frame (callgrind): median (min max), spread = (max - min) / median"
printf '  %-17s %2d runs | %11.0f (%.0f %.0f)  spread %.2f %%\n' calculator "$c_n" "$c_med" "$c_min" "$c_max" "$c_spread"
printf '  %-17s %2d runs | %11.0f (%.0f %.0f)  spread %.2f %%\n' "one-label window" "$l_n" "$l_med" "$l_min" "$l_max" \
    "$l_spread"

echo
awk -v c="$c_med" -v l="$l_med" 'BEGIN {
    printf "instructions, calculator / one-label window:  %.3f  target <= 1.15   %s\n", c / l, c / l <= 1.15 ? "PASS" : "MISS" }'
awk -v c="${ms[calculator]}" -v l="${ms[label]}" 'BEGIN {
    printf "first paint, calculator / one-label window:   %.2f   target <= 1.20   %s\n", c / l, c / l <= 1.2 ? "PASS" : "MISS" }'
pairs calculator label
awk -v c="${ms[calculator]}" -v l="${ms[label]}" -v e="${ms[empty]}" 'BEGIN {
    printf "    (for scale: calculator / empty window %.2f, one-label / empty window %.2f)\n", c / e, l / e }'
awk -v m="${rss[calculator]}" 'BEGIN {
    printf "resident memory, calculator:                  %.1f MiB   target <= 31 MiB   %s\n", m, m <= 31 ? "PASS" : "MISS" }'
awk -v g="${ms[calculator_gnome]}" -v c="${ms[calculator]}" 'BEGIN {
    printf "calculator as on GNOME / without:             %.2f   target <= 1.05   %s\n", g / c, g / c <= 1.05 ? "PASS" : "MISS" }'
pairs calculator_gnome calculator
awk -v gm="${rss[calculator_gnome]}" -v cm="${rss[calculator]}" \
    -v lg="${ms[label_gnome]}" -v l="${ms[label]}" -v lgm="${rss[label_gnome]}" -v lm="${rss[label]}" 'BEGIN {
    d = gm - cm
    printf "  resident memory as on GNOME minus without:  %+.1f MiB   target within 1 MiB   %s\n", d, (d <= 1 && d >= -1) ? "PASS" : "MISS"
    printf "    (the one-label window as on GNOME / without: %.2f, %+.1f MiB)\n", lg / l, lgm - lm }'
awk -v p="$p_med" 'BEGIN {
    printf "picture mode, command to picture:             %.1f ms   target <= 40 ms   %s\n", p, p <= 40 ? "PASS" : "MISS" }'
