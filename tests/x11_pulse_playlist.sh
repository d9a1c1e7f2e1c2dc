#!/usr/bin/env bash
# Plays song lists through a real PulseAudio server whose sink runs at
# 48 kHz, driving the real program by mouse as a user would, and checks
# recordings of the server's output:
# - three tones with a 500 ms gap come in order with their gaps;
# - a 15 kHz tone in a 44.1 kHz file comes out clean of aliases, and a
#   song paused, then moved by -3 and by +3 twice (to its end) while
#   paused, lets out no sound until Resume, after which the next song
#   follows the gap.
# Usage: x11_pulse_playlist.sh PROGRAM ARTIFACT_FOLDER FIND_SOUNDS TONE_PURITY
set -euo pipefail
helpers=$(cd "$(dirname "$0")" && pwd)/x11/belvorin_window.sh
program=$1
artifacts=$2
find_sounds=$3
tone_purity=$4
mkdir -p "$artifacts"
source "$(dirname "$0")/pulse/private_server.sh"
# Float samples at the rate most desktops run: what the recording holds is
# what the program played, with nothing rounded or converted by the server.
start_private_server ci "$artifacts/pulse_playlist_server.log" "rate=48000 format=float32le"
mkdir -p "$work/gaps" "$work/paused"
sleep 2.5

# Tones of 0.6, 0.8 and 1.0 s: whole cycles of 500 Hz, so each starts and
# ends at a zero crossing and its edges are exact.
for t in 1:0.6 2:0.8 3:1.0; do
  sox -n -r 48000 -c 2 -b 16 "$work/gaps/tone${t%%:*}.wav" synth "${t##*:}" sine 500 vol 0.5
done
# The paused list: 4 s of 15 kHz at 44.1 kHz, which the program converts to
# the sink's rate, then 1 s of 500 Hz.
clean_hz=15000
sox -n -r 44100 -c 2 -b 16 "$work/paused/1_clean.wav" synth 4 sine $clean_hz vol 0.5
sox -n -r 48000 -c 2 -b 16 "$work/paused/2_after.wav" synth 1 sine 500 vol 0.5

# Sourced by each session with the session's own arguments: PROGRAM
# ARTIFACT_FOLDER SONG_FOLDER.
cat >"$work/common.sh" <<'COMMON'
set -euo pipefail
source "$X11_HELPERS"
program=$1
artifacts=$2
cd "$3"
export SDL_AUDIODRIVER=pulseaudio
menu=21  # the menu bar above the client area
click() { xdotool mousemove --window "$window" "$1" $(($2 + menu)) click 1; sleep 0.2; }
add_songs() {
  for row in $(seq 0 $(($1 - 1))); do
    click 60 $((184 + 10 + row * 18))   # the candidate in FileList
    click 216 96                         # Add
  done
}
# Milliseconds since the epoch.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
COMMON

cat >"$work/gaps.sh" <<'SESSION'
source "$(dirname "$0")/common.sh"
write_settings "$PWD" 2000
start_belvorin "$program" "$artifacts/pulse_playlist_program.log"
sleep 0.5
add_songs 3
for _ in 1 2 3; do click 682 338; done # SpinInterval down: 2000 -> 500
import -window root "$artifacts/pulse_playlist_before_play.png"
click 656 56                           # Play
sleep 4.5
import -window root "$artifacts/pulse_playlist_after_play.png"
SESSION

cat >"$work/paused.sh" <<'SESSION'
source "$(dirname "$0")/common.sh"
write_settings "$PWD" 500
start_belvorin "$program" "$artifacts/pulse_paused_program.log"
sleep 0.5
add_songs 2
click 656 56                           # Play
sleep 0.8
paused=$(now_ms)
click 656 128                          # Pause, about 1 s into the 4 s song
sleep 0.3
click 640 92                           # -3: to the start, still paused
sleep 0.3
click 672 92                           # +3: to 3 s
sleep 0.3
click 672 92                           # +3: to the end, where it stays paused
sleep 0.8
import -window root "$artifacts/pulse_paused_at_end.png"
resumed=$(now_ms)
click 656 128                          # Resume: the song ends, the gap, the next song
sleep 2.5
import -window root "$artifacts/pulse_paused_after.png"
echo "$((resumed - paused))" >"$artifacts/pulse_paused_held_ms.txt"
SESSION

# record NAME SESSION SONGS: runs SESSION in a fresh X server while the
# sink is recorded into $artifacts/NAME_recording.wav, then lists the sounds
# in it: NAME_stretches.txt with every quiet of 0.5 ms or more, and
# NAME_sounds.txt with quiet of under 100 ms bridged. Quiet inside a tone is
# a dropout of the sound server's stream (on a busy machine the null sink
# drops a few milliseconds now and then): those are noted, and the sounds
# are judged with them bridged.
record() {
  local name=$1 session=$2 songs=$3 recording=$artifacts/$1_recording.wav
  parecord --device=ci.monitor --file-format=wav --format=float32le --rate=48000 --channels=2 "$work/recording.wav" &
  local recorder=$!
  pids+=($recorder)
  local status=0
  X11_HELPERS=$helpers xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$session" "$program" "$artifacts" "$songs" ||
    status=1
  sleep 0.5
  kill -INT $recorder
  wait $recorder || true
  cp "$work/recording.wav" "$recording"
  "$find_sounds" "$recording" >"$artifacts/${name}_stretches.txt"
  awk '$4 > 0 && $4 < 100 { print "note: a dropout of " $4 " ms at " $1 " ms" }' "$artifacts/${name}_stretches.txt"
  "$find_sounds" "$recording" 100 | tee "$artifacts/${name}_sounds.txt"
  return $status
}

attempt_gaps() {
  record pulse_playlist "$work/gaps.sh" "$work/gaps" || return 1
  awk '
    { n++; duration[n] = $3; gap[n] = $4 }
    END {
      expected[1] = 600; expected[2] = 800; expected[3] = 1000
      if (n != 3) { print "FAIL: " n " tones, not 3"; exit 1 }
      for (i = 1; i <= 3; i++) {
        if (duration[i] < expected[i] - 10 || duration[i] > expected[i] + 60) {
          print "FAIL: tone " i " lasted " duration[i] " ms, not " expected[i]; exit 1 }
        # The gap is placed on the device'"'"'s frames: what the server plays
        # is exact to the frame (a tone'"'"'s first frame, on a zero crossing,
        # is quiet and counts to the gap: 0.02 ms).
        if (i > 1 && (gap[i] < 499.5 || gap[i] > 500.5)) {
          print "FAIL: the gap before tone " i " was " gap[i] " ms, not 500"; exit 1 }
      }
      # The first song after the program starts opens the stream, whose
      # start must cost it nothing.
      if (duration[1] < expected[1] - 0.1) {
        print "FAIL: the first tone lost " expected[1] - duration[1] " ms of its " expected[1]; exit 1 }
      print "PASS: three tones in order, the first whole (" duration[1] " ms), gaps " gap[2] " and " gap[3] " ms"
    }' "$artifacts/pulse_playlist_sounds.txt"
}

attempt_paused() {
  record pulse_paused "$work/paused.sh" "$work/paused" || return 1
  local held
  held=$(cat "$artifacts/pulse_paused_held_ms.txt")
  # Anything heard while the song was paused is a sound of its own, more
  # than 100 ms from the others: two sounds and no more. The second comes
  # the held time plus the gap after the first: the pause and the end that
  # Resume brings reach the ear with the same latency.
  awk -v held="$held" '
    { n++; start[n] = $1; duration[n] = $3; gap[n] = $4 }
    END {
      if (n != 2) { print "FAIL: " n + 0 " sounds, not the paused song and the next one (was sound let out while paused?)"; exit 1 }
      if (duration[1] < 500 || duration[1] > 1600) {
        print "FAIL: the first song sounded " duration[1] " ms before the pause, not about 1000"; exit 1 }
      if (duration[2] < 990 || duration[2] > 1060) {
        print "FAIL: the next song lasted " duration[2] " ms, not 1000"; exit 1 }
      if (gap[2] < held + 500 - 60 || gap[2] > held + 500 + 60) {
        print "FAIL: the next song came " gap[2] " ms after the pause, not the " held " ms paused and the 500 ms gap"; exit 1 }
      print "note: the song sounded " duration[1] " ms, then nothing for " gap[2] " ms (" held " ms paused, 500 ms gap)"
    }' "$artifacts/pulse_paused_sounds.txt" || return 1
  # 100 ms from 200 ms into the converted tone: 10 Hz bins, on which 15 kHz
  # falls, clear of the tone's start and of the pause's fade.
  local start purity
  read -r start _ <"$artifacts/pulse_paused_sounds.txt"
  purity=$("$tone_purity" "$artifacts/pulse_paused_recording.wav" $clean_hz "$(awk -v s="$start" 'BEGIN { print s + 200 }')" 100)
  awk -v purity="$purity" 'BEGIN {
    split(purity, p, " ")
    if (p[1] > -85) { print "FAIL: the 15 kHz tone at 44.1 kHz came out with a component " (-p[1]) " dB below it at " p[2] " Hz"; exit 1 }
    print "PASS: no sound while paused, the next song after Resume and the gap; the converted 15 kHz tone clean to " (-p[1]) " dB (its strongest other component at " p[2] " Hz)"
  }'
}

unset QT_QPA_PLATFORM
# The null sink of a shared virtual machine now and then drops tens of
# milliseconds when the machine stalls; one more attempt tells such a stall
# from a fault of the program, which fails every time.
for check in attempt_gaps attempt_paused; do
  for try in 1 2; do
    echo "$check, attempt $try"
    if $check; then continue 2; fi
  done
  exit 1
done
