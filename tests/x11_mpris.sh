#!/usr/bin/env bash
# The real program's desktop player controls: started in a real X server on
# a session bus of the test's own, with two songs added by mouse, it is
# driven through MPRIS2 with dbus-send as a desktop shell would, and its
# PlaybackStatus and the song Metadata names are read back after each call.
# Quit ends it as File > Exit does. Before that, a first start: its report
# is up with the controls already on the bus.
# Usage: x11_mpris.sh PROGRAM ARTIFACT_FOLDER
set -euo pipefail
helpers=$(cd "$(dirname "$0")" && pwd)/x11/belvorin_window.sh
program=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Long enough that nothing ends while the calls are made.
for song in song0 song1; do sox -n -r 44100 -c 2 -b 16 "$song.wav" synth 30 sine 441 vol 0.5; done

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$X11_HELPERS"
program=$1
artifacts=$2
export SDL_AUDIODRIVER=dummy
menu=21  # the menu bar above the client area
click() { xdotool mousemove --window "$window" "$1" $(($2 + menu)) click 1; sleep 0.2; }
mpris() {
  dbus-send --session --print-reply --reply-timeout=10000 --dest=org.mpris.MediaPlayer2.belvorin \
    /org/mpris/MediaPlayer2 "$@"
}
property() { mpris org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player "string:$1"; }
# expect CALL STATUS [TITLE]: after CALL, PlaybackStatus is STATUS and the
# song in Metadata is TITLE (no song without one).
expect() {
  local status title
  status=$(property PlaybackStatus | sed -n 's/.*variant *string "\(.*\)"/\1/p')
  title=$(property Metadata | awk '/"xesam:title"/ { getline; sub(/.*string "/, ""); sub(/"$/, ""); print }')
  echo "after $1: PlaybackStatus $status, title '${title}'"
  [ "$status" = "$2" ] || { echo "FAIL: after $1 PlaybackStatus is '$status', not '$2'"; exit 1; }
  [ "$title" = "${3:-}" ] || { echo "FAIL: after $1 the song is '$title', not '${3:-}'"; exit 1; }
}

on_the_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.mpris.MediaPlayer2.belvorin | grep -q 'boolean true'
}

# A first start, with no settings file, reports it while the window is
# being made; the player controls are on the bus while the report is up.
"$program" >"$artifacts/x11_mpris_first_start.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for_window '^Belvorin$'
on_the_bus || { echo "FAIL: the player controls are not on the bus while the start's report is up"; exit 1; }
echo "the start's report is up with the player controls on the bus"
xdotool windowfocus --sync "$found"
xdotool key Return
wait_for_window '^Belvorin - '
mpris org.mpris.MediaPlayer2.Quit >/dev/null
wait_for_exit "Quit after the first start"

write_settings "$PWD" 2000
start_belvorin "$program" "$artifacts/x11_mpris.log"
for _ in $(seq 200); do
  on_the_bus && break
  sleep 0.05
done
expect "the start" Stopped
mpris org.mpris.MediaPlayer2.Player.Play >/dev/null
expect "Play with no songs" Stopped
sleep 0.5
click 216 136  # AddAll
# The click reaches the window through the X server, the calls through the
# bus: Play is sent once the bus shows the songs there.
for _ in $(seq 100); do property CanPlay | grep -q 'boolean true' && break; sleep 0.05; done
mpris org.mpris.MediaPlayer2.Player.Play >/dev/null
expect Play Playing song0.wav
mpris org.mpris.MediaPlayer2.Player.Pause >/dev/null
expect Pause Paused song0.wav
mpris org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
expect PlayPause Playing song0.wav
mpris org.mpris.MediaPlayer2.Player.Next >/dev/null
expect Next Playing song1.wav
import -window root "$artifacts/mpris_playing.png"
mpris org.mpris.MediaPlayer2.Player.Stop >/dev/null
expect Stop Stopped
mpris org.mpris.MediaPlayer2.Quit >/dev/null
wait_for_exit Quit
echo "PASS: Play, Pause, PlayPause, Next and Stop over the bus, Quit ended the program"
SESSION

unset QT_QPA_PLATFORM
X11_HELPERS=$helpers dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
  bash "$work/session.sh" "$program" "$artifacts"
