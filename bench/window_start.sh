#!/usr/bin/env bash
# The program's start beside an empty Qt 6 window's, and beside that of a
# Qt 6 window with a label and a spin box, whose text costs the font
# database's loading (bench/tools/text_window.cpp): each launched RUNS
# times (5), in turn, under one Xvfb on a session bus of its own, and timed
# from the launch to its first window mapped (bench/tools/window_start).
# The program starts in a folder with a settings file, as at every start
# after the first. Prints each time and the medians, in ms.
# Usage: [BASELINE=PROGRAM] window_start.sh BENCH_BUILD_FOLDER
# BASELINE, another build of the program (an older commit's), is timed in
# the same turns.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/start"
printf 'workdirectory=%s\r\ninterval=2000\r\n' "$work/start" >"$work/start/belvorin.ini"

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
build=$1 runs=$2 start=$3 baseline=${4:-}
cd "$start"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# One launch of each first, not counted: the files they read come into the
# page cache.
"$build/bench/window_start" "$build/bench/empty_window" >/dev/null
"$build/bench/window_start" "$build/bench/text_window" >/dev/null
"$build/bench/window_start" "$build/belvorin" >/dev/null
[ -z "$baseline" ] || "$build/bench/window_start" "$baseline" >/dev/null
empty=() text=() ours=() theirs=()
for _ in $(seq "$runs"); do
  empty+=("$("$build/bench/window_start" "$build/bench/empty_window")")
  text+=("$("$build/bench/window_start" "$build/bench/text_window")")
  ours+=("$("$build/bench/window_start" "$build/belvorin")")
  [ -z "$baseline" ] || theirs+=("$("$build/bench/window_start" "$baseline")")
done
echo "launch to first window, ms ($runs runs each, in turn)"
echo "  empty Qt 6 window:           ${empty[*]}; median $(printf '%s\n' "${empty[@]}" | median)"
echo "  with a label and a spin box: ${text[*]}; median $(printf '%s\n' "${text[@]}" | median)"
echo "  Belvorin:                    ${ours[*]}; median $(printf '%s\n' "${ours[@]}" | median)"
[ -z "$baseline" ] || echo "  the baseline:                ${theirs[*]}; median $(printf '%s\n' "${theirs[@]}" | median)"
SESSION

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
unset QT_QPA_PLATFORM
# A desktop session has its runtime folder.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$work/session.sh" "$build" "$runs" "$work/start" "${BASELINE:-}" 2>&1 \
  | grep -v "Failed to set fd limit"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
