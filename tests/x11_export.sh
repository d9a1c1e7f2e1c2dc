#!/usr/bin/env bash
# Exports a song list through the real program's File menu and Qt's own
# save dialog, then plays the list through a real PulseAudio server whose
# sink runs at 48 kHz, and the exported file through the same server with
# paplay, recording each: the tones come in the same order and lengths,
# and every gap of the exported file is the gap the list is played with,
# to the frame. The list: tones of 0.6, 0.8 (mono) and 1.0 s with a 500 ms
# interval.
# Usage: x11_export.sh PROGRAM ARTIFACT_FOLDER FIND_SOUNDS
set -euo pipefail
helpers=$(cd "$(dirname "$0")" && pwd)/x11/belvorin_window.sh
program=$(realpath "$1")
mkdir -p "$2"
artifacts=$(realpath "$2")
find_sounds=$(realpath "$3")
rm -f "$artifacts"/export_*
source "$(dirname "$0")/pulse/private_server.sh"
# Float samples at the sink's rate: what is recorded is what was played.
start_private_server ci "$artifacts/export_server.log" "rate=48000 format=float32le"
mkdir -p "$work/songs"
sleep 2.5

# Whole cycles of 500 Hz at the sink's rate: each tone starts and ends at a
# zero crossing, so its edges are exact to the frame in both recordings.
sox -n -r 48000 -c 2 -b 16 "$work/songs/tone1.wav" synth 0.6 sine 500 vol 0.5
sox -n -r 48000 -c 1 -b 16 "$work/songs/tone2.wav" synth 0.8 sine 500 vol 0.5
sox -n -r 48000 -c 2 -b 16 "$work/songs/tone3.wav" synth 1.0 sine 500 vol 0.5

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$X11_HELPERS"
program=$1
artifacts=$2
cd "$3"
menu=21  # the menu bar above the client area
click() { xdotool mousemove --window "$window" "$1" $(($2 + menu)) click 1; sleep 0.2; }
shot() { import -window root "$artifacts/export_$1.png"; }

write_settings "$PWD" 500
start_belvorin "$program" "$artifacts/export_program.log"
sleep 0.5
for row in 0 1 2; do
  click 60 $((184 + 10 + row * 18))   # the candidate in FileList
  click 216 96                         # Add
done

# File > Export SongList, by the menu's mnemonics; Qt's save dialog
# proposes songlist.wav in the start folder, and the full path is typed
# over it.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key e
wait_for_window '^Save As$'
dialog=$found
xdotool windowfocus --sync "$dialog"
shot dialog
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$PWD/export.wav"
sleep 0.2
xdotool key Return
# The file is in place once the export has ended; its progress window goes.
for _ in $(seq 200); do
  [ -f export.wav ] && ! xdotool search --onlyvisible --name '^Export SongList$' >/dev/null 2>&1 && break
  sleep 0.05
done
[ -f export.wav ] || { shot stuck; echo "FAIL: File > Export SongList wrote no export.wav"; ls -la; exit 1; }
ls -la
shot exported
if xdotool search --onlyvisible --name '^Belvorin$' >/dev/null 2>&1; then
  shot report; echo "FAIL: the export showed a message"; exit 1
fi

click 656 56                           # Play
sleep 4.5
shot played
SESSION

# record NAME COMMAND...: records the sink while COMMAND runs into
# $artifacts/export_NAME.wav and lists its sounds (quiet under 100 ms
# bridged: a stall of the null sink is not a gap) in export_NAME_sounds.txt.
record() {
  local name=$1
  shift
  parecord --device=ci.monitor --file-format=wav --format=float32le --rate=48000 --channels=2 "$work/$name.wav" &
  local recorder=$!
  pids+=($recorder)
  sleep 1  # the recorder connected before anything sounds
  local status=0
  "$@" || status=1
  sleep 0.5
  kill -INT $recorder
  wait $recorder || true
  cp "$work/$name.wav" "$artifacts/export_$name.wav"
  "$find_sounds" "$artifacts/export_$name.wav" >"$artifacts/export_${name}_stretches.txt"
  awk '$4 > 0 && $4 < 100 { print "note: a dropout of " $4 " ms at " $1 " ms" }' "$artifacts/export_${name}_stretches.txt"
  "$find_sounds" "$artifacts/export_$name.wav" 100 | tee "$artifacts/export_${name}_sounds.txt"
  return $status
}

play_list() {
  unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
  X11_HELPERS=$helpers xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$work/session.sh" "$program" "$artifacts" \
    "$work/songs"
}

attempt() {
  rm -f "$work/songs/export.wav"
  record list play_list || return 1
  cp "$work/songs/export.wav" "$artifacts/export_file.wav"
  "$find_sounds" "$artifacts/export_file.wav" >"$artifacts/export_file_sounds.txt"
  record exported paplay "$work/songs/export.wav" || return 1
  # Line by line: the list as played, the exported file as played, and the
  # file itself. The same tones of the same lengths, and the same gaps to
  # the frame (1/48 ms; find_sounds prints thousandths). The first tone's
  # length is left out: the server mixes a new stream's start into what it
  # has already rendered, which its monitor has already recorded, so
  # paplay's first milliseconds are not in the recording (the program
  # opens its stream with silence for this).
  paste "$artifacts/export_list_sounds.txt" "$artifacts/export_exported_sounds.txt" "$artifacts/export_file_sounds.txt" |
    awk '
      { n++; for (i = 1; i <= 12; i++) v[n, i] = $i }
      END {
        frame = 1000 / 48000 + 0.002
        if (n != 3) { print "FAIL: " n " tones in the recordings, not 3 in each"; exit 1 }
        for (t = 2; t <= 3; t++) {
          d = v[t, 3] - v[t, 7]; if (d < 0) d = -d
          if (d > frame) { print "FAIL: tone " t " lasted " v[t, 3] " ms in the list and " v[t, 7] " ms in the exported file"; exit 1 }
          d = v[t, 4] - v[t, 8]; if (d < 0) d = -d
          if (d > frame) { print "FAIL: the gap before tone " t " was " v[t, 4] " ms in the list and " v[t, 8] " ms in the exported file"; exit 1 }
          d = v[t, 8] - v[t, 12]; if (d < 0) d = -d
          if (d > frame) { print "FAIL: the gap before tone " t " sounded " v[t, 8] " ms of the file'"'"'s " v[t, 12]; exit 1 }
        }
        print "PASS: the list and its exported file sound alike, gaps " v[2, 4] " and " v[3, 4] " ms in the list, " \
              v[2, 8] " and " v[3, 8] " ms in the file played, " v[2, 12] " and " v[3, 12] " ms in the file"
      }'
}

# The null sink of a shared virtual machine now and then drops tens of
# milliseconds when the machine stalls; one more attempt tells such a stall
# from a fault of the program, which fails every time.
for try in 1 2; do
  echo "attempt $try"
  if attempt; then exit 0; fi
done
exit 1
