#!/usr/bin/env bash
# Starts the real program in a real X server, waits for its window, saves a
# screenshot, checks the window's size and icon and closes it through
# File > Exit.
# Usage: x11_window.sh PROGRAM ARTIFACT_FOLDER
set -euo pipefail
helpers=$(cd "$(dirname "$0")" && pwd)/x11/belvorin_window.sh
program=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$X11_HELPERS"
program=$1
artifacts=$2
write_settings "$PWD" 2000
start_belvorin "$program" "$artifacts/x11_window.log"
sleep 1  # let it paint before the picture is taken
import -window root "$artifacts/main_window.png"
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
echo "window $window: $size"
[ "$size" = "716x482" ] || { echo "FAIL: window is $size, not 716x482"; exit 1; }
# The window hands the X server its icon in every size a desktop shows.
icons=$(xprop -len 100000000 -id "$window" _NET_WM_ICON | grep -oE 'Icon \([0-9]+ x [0-9]+\)' | tr '\n' ' ')
for n in 16 22 24 32 48 64 128 256; do
  [[ $icons == *"Icon ($n x $n)"* ]] || { echo "FAIL: the window's icon has no ${n}x$n size: $icons"; exit 1; }
done
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key x
wait_for_exit "File > Exit"
echo "PASS: window shown with its icon, screenshot in $artifacts/main_window.png, closed by File > Exit"
SESSION

unset QT_QPA_PLATFORM
X11_HELPERS=$helpers xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$work/session.sh" "$program" "$artifacts"
