#!/usr/bin/env bash
# Plays a song list of three tones with a 500 ms gap through a real
# PulseAudio server, driving the real program by mouse as a user would, and
# checks in a recording of the server's output that the tones come in order
# with their gaps.
# Usage: x11_pulse_playlist.sh PROGRAM ARTIFACT_FOLDER FIND_SOUNDS
set -euo pipefail
helpers=$(cd "$(dirname "$0")" && pwd)/x11/belvorin_window.sh
program=$1
artifacts=$2
find_sounds=$3
mkdir -p "$artifacts"
source "$(dirname "$0")/pulse/private_server.sh"
start_private_server ci "$artifacts/pulse_playlist_server.log"
mkdir -p "$work/songs"
sleep 2.5

# Tones of 0.6, 0.8 and 1.0 s: whole cycles of 500 Hz, so each starts and
# ends at a zero crossing and its edges are exact.
for t in 1:0.6 2:0.8 3:1.0; do
  sox -n -r 48000 -c 2 -b 16 "$work/songs/tone${t%%:*}.wav" synth "${t##*:}" sine 500 vol 0.5
done

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$X11_HELPERS"
program=$1
artifacts=$2
cd "$3"
export SDL_AUDIODRIVER=pulseaudio
write_settings "$PWD" 2000
start_belvorin "$program" "$artifacts/pulse_playlist_program.log"
sleep 0.5
menu=21  # the menu bar above the client area
click() { xdotool mousemove --window "$window" "$1" $(($2 + menu)) click 1; sleep 0.2; }
for row in 0 1 2; do
  click 60 $((184 + 10 + row * 18))   # the candidate in FileList
  click 216 96                         # Add
done
for _ in 1 2 3; do click 682 338; done # SpinInterval down: 2000 -> 500
import -window root "$artifacts/pulse_playlist_before_play.png"
click 656 56                           # Play
sleep 4.5
import -window root "$artifacts/pulse_playlist_after_play.png"
SESSION

attempt() {
  parecord --device=ci.monitor --file-format=wav "$work/recording.wav" &
  local recorder=$!
  pids+=($recorder)

  X11_HELPERS=$helpers xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$work/session.sh" "$program" "$artifacts" "$work/songs"
  sleep 0.5
  kill -INT $recorder
  wait $recorder || true
  cp "$work/recording.wav" "$artifacts/pulse_playlist_recording.wav"

  # Quiet inside a tone is a dropout of the sound server's stream; on a busy
  # machine the null sink drops a few milliseconds now and then. They are
  # listed, and the tones are judged with quiet of under 100 ms bridged (a
  # dropout also makes its tone end that much later).
  "$find_sounds" "$work/recording.wav" >"$artifacts/pulse_playlist_stretches.txt"
  awk '$4 > 0 && $4 < 100 { print "note: a dropout of " $4 " ms at " $1 " ms" }' "$artifacts/pulse_playlist_stretches.txt"
  "$find_sounds" "$work/recording.wav" 100 | tee "$artifacts/pulse_playlist_sounds.txt"
  awk '
    { n++; duration[n] = $3; gap[n] = $4 }
    END {
      expected[1] = 600; expected[2] = 800; expected[3] = 1000
      if (n != 3) { print "FAIL: " n " tones, not 3"; exit 1 }
      for (i = 1; i <= 3; i++) {
        if (duration[i] < expected[i] - 10 || duration[i] > expected[i] + 60) {
          print "FAIL: tone " i " lasted " duration[i] " ms, not " expected[i]; exit 1 }
        # The exactness of the gap is measured by the benchmarks; through a
        # sound server on a shared machine it wanders by some milliseconds.
        if (i > 1 && (gap[i] < 475 || gap[i] > 525)) {
          print "FAIL: the gap before tone " i " was " gap[i] " ms, not 500"; exit 1 }
      }
      print "PASS: three tones in order, gaps " gap[2] " and " gap[3] " ms"
    }' "$artifacts/pulse_playlist_sounds.txt"
}

unset QT_QPA_PLATFORM
# The null sink of a shared virtual machine now and then drops tens of
# milliseconds when the machine stalls; one more attempt tells such a stall
# from a fault of the program, which fails every time.
for try in 1 2; do
  echo "attempt $try"
  if attempt; then exit 0; fi
done
exit 1
