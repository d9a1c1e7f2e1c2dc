#!/usr/bin/env bash
# Previews a candidate tone through a real PulseAudio server, driving the
# real program by mouse as a user would, and clicks Count while the tone
# sounds: the count measures the song list on the other player and must
# leave the preview sounding. Checks in a recording of the server's output
# that the tone is heard whole and once, with no gap inside it, and in
# pictures of the window that the count ran while the preview button read
# "Stop", that the button reads "Play" again once the tone is over, and that
# the program still runs with its caption and no report up.
# Usage: x11_pulse_preview.sh PROGRAM ARTIFACT_FOLDER FIND_SOUNDS
set -euo pipefail
helpers=$(cd "$(dirname "$0")" && pwd)/x11/belvorin_window.sh
program=$(realpath "$1")
mkdir -p "$2"
artifacts=$(realpath "$2")
find_sounds=$(realpath "$3")
rm -f "$artifacts"/pulse_preview_*
source "$(dirname "$0")/pulse/private_server.sh"
start_private_server ci "$artifacts/pulse_preview_server.log"
mkdir -p "$work/songs"
# The keep-alive stream has the sink running once the sink says so.
for _ in $(seq 100); do
  [ "$(pactl list short sinks | awk '$2 == "ci" { print $NF }')" = RUNNING ] && break
  sleep 0.05
done

# The candidate: 2 s of 500 Hz, whole cycles, so it starts and ends at a
# zero crossing and its edges are exact. The songs of the list are of other
# lengths, rates and channel counts; they are only counted, never heard.
tone_ms=2000
sox -n -r 48000 -c 2 -b 16 "$work/songs/tone.wav" synth 2 sine 500 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/songs/song1.wav" synth 0.7 sine 700 vol 0.5
sox -n -r 22050 -c 1 -b 16 "$work/songs/song2.wav" synth 2.3 sine 300 vol 0.5
sox -n -r 48000 -c 1 -b 24 "$work/songs/song3.wav" synth 4.1 sine 900 vol 0.5

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
source "$X11_HELPERS"
program=$1
artifacts=$2
cd "$3"
prefix=$4  # of every file this session leaves in the artifacts folder
export SDL_AUDIODRIVER=pulseaudio
write_settings "$PWD" 2000
start_belvorin "$program" "$artifacts/${prefix}_program.log"
sleep 0.5  # let it paint before the pictures are taken
menu=21  # the menu bar above the client area
click() { xdotool mousemove --window "$window" "$1" $(($2 + menu)) click 1; sleep 0.2; }
shot() { import -window root "$artifacts/${prefix}_$1.png"; }
fail() { echo "FAIL: $1"; exit 1; }
# Milliseconds since the preview was clicked.
since() { echo $((($(date +%s%N) - started) / 1000000)); }
# look PICTURE AREA...: a picture of the window, PICTURE.png, taken at once
# and `taken` set to its time; then each AREA (NAME:X:Y:WIDTH:HEIGHT, in
# client coordinates) cut from it into PICTURE_NAME.png, all in one run of
# convert, and pixels[PICTURE_NAME] set to a hash of its pixels: areas alike
# to the pixel have the same.
declare -A pixels
look() {
  local picture=$1 name x y width height area cuts=()
  shift
  import -window "$window" "$artifacts/${prefix}_$picture.png"
  taken=$(since)
  for area; do
    IFS=: read -r name x y width height <<<"$area"
    cuts+=('(' +clone -crop "${width}x$height+$x+$((y + menu))" +repage
           -write "$artifacts/${prefix}_${picture}_$name.png" -format "${picture}_$name %#\n" -write info:- +delete ')')
  done
  while read -r name value; do pixels[$name]=$value; done < <(convert "$artifacts/${prefix}_$picture.png" "${cuts[@]}" null:)
}
test_play=test_play:184:40:65:33   # ButtonTestPlay
play=play:624:40:65:33             # ButtonPlay
count=count:624:232:65:33          # ButtonCount
times=times:544:32:73:60           # the first rows of ListTime

# The candidates, sorted by name: song1, song2, song3, tone.
for row in 0 1 2; do
  click 60 $((184 + 10 + row * 18))   # the song in FileList
  click 216 96                         # Add
done
click 60 $((184 + 10 + 3 * 18))       # the tone
# ButtonTestPlay reads "Play" here, neither focused nor under the mouse, as
# it is again once Count has taken the focus and the mouse: alike to the
# pixel, the two read the same. The time list is empty until a count.
started=$(date +%s%N)  # the time of this picture is not used
look idle $test_play $play $count $times

started=$(date +%s%N)
click 216 56                           # ButtonTestPlay: the preview
xdotool mousemove --window "$window" 656 $((248 + menu)) click 1   # ButtonCount
counted=$(since)
# The count holds the window until it is over, and at its end the lengths
# come into the time list in one step: the first picture that shows them
# shows what the count left.
pictured=""
while [ "$(since)" -lt $((TONE_MS + 3000)) ]; do
  look counted $test_play $play $count $times
  if [ "${pixels[counted_times]}" != "${pixels[idle_times]}" ]; then pictured=$taken; break; fi
  sleep 0.02
done
[ -n "$pictured" ] || fail "the time list stayed empty: no count ran (picture $artifacts/${prefix}_counted.png)"
echo "note: Count clicked ${counted} ms after the preview, its lengths pictured by ${pictured} ms"
[ "${pixels[counted_count]}" != "${pixels[idle_count]}" ] ||
  fail "the Count button still reads Count after the count (picture $artifacts/${prefix}_counted.png)"
if [ "${pixels[counted_test_play]}" = "${pixels[idle_test_play]}" ]; then
  [ "$pictured" -lt "$TONE_MS" ] &&
    fail "the preview button read Play again after the count, ${pictured} ms into a ${TONE_MS} ms tone (picture $artifacts/${prefix}_counted.png)"
  echo "note: the count was pictured only after the tone's end; the machine was slow"
fi

# The tone's end puts the preview button back to "Play".
ended=""
while [ "$(since)" -lt $((TONE_MS + 5000)) ]; do
  look ended $test_play
  if [ "${pixels[ended_test_play]}" = "${pixels[idle_test_play]}" ]; then ended=$taken; break; fi
  sleep 0.02
done
shot after_preview
[ -n "$ended" ] ||
  fail "the preview button did not read Play again within 5 s of the tone's end (screenshot $artifacts/${prefix}_after_preview.png)"
echo "note: the preview button read Play again by ${ended} ms after the preview"
[ "$ended" -ge "$TONE_MS" ] || fail "the preview ended by ${ended} ms, before the ${TONE_MS} ms of the tone"

# The program still runs, its window keeps its caption and no report is up.
kill -0 "$pid" 2>/dev/null || fail "the program is gone (log $artifacts/${prefix}_program.log)"
caption=$(xdotool getwindowname "$window") || fail "the main window is gone"
[ "$caption" = "Belvorin - by the Belvorin developers" ] || fail "the window's caption became '$caption'"
if xdotool search --onlyvisible --name '^(Belvorin|Caution)$' >/dev/null 2>&1; then
  fail "a report came up (screenshot $artifacts/${prefix}_after_preview.png)"
fi
SESSION

# edge RECORDING FROM_MS first|last: the size (of full scale) of the first
# or the last sample above -40 dB in the 4 ms from FROM_MS. A tone that
# begins or ends on a zero crossing has a small one there (0.036 for these
# 500 Hz at 44.1 kHz), one cut in mid-cycle a large one.
edge() {
  sox "$1" -t dat - trim "$(awk -v ms="$2" 'BEGIN { printf "%.4f", (ms < 0 ? 0 : ms) / 1000 }')" 0.004 |
    awk -v which="$3" '!/^;/ && ($2 > 0.01 || $2 < -0.01) { v = $2 < 0 ? -$2 : $2; if (which == "first") exit }
                       END { printf "%.4f\n", v }'
}

attempt() {
  local prefix=pulse_preview_try$1
  parecord --device=ci.monitor --file-format=wav "$work/recording.wav" &
  local recorder=$!
  pids+=("$recorder")

  local session=0
  X11_HELPERS=$helpers TONE_MS=$tone_ms xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    bash "$work/session.sh" "$program" "$artifacts" "$work/songs" "$prefix" || session=1
  sleep 0.5
  kill -INT $recorder
  wait $recorder || true
  local recording=$artifacts/${prefix}_recording.wav
  cp "$work/recording.wav" "$recording"

  # Quiet inside the tone is a dropout of the sound server's stream; on a
  # busy machine the null sink drops a few milliseconds now and then. They
  # are listed, and the tone is judged with quiet of under 100 ms bridged (a
  # dropout also makes the tone end that much later).
  "$find_sounds" "$recording" >"$artifacts/${prefix}_stretches.txt"
  awk '$4 > 0 && $4 < 100 { print "note: a dropout of " $4 " ms at " $1 " ms" }' "$artifacts/${prefix}_stretches.txt"
  "$find_sounds" "$recording" 100 | tee "$artifacts/${prefix}_sounds.txt"
  local start end first last
  read -r start end _ <"$artifacts/${prefix}_sounds.txt" || true
  if [ -n "${start:-}" ]; then
    first=$(edge "$recording" "$(awk -v s="$start" 'BEGIN { print s - 2 }')" first)
    last=$(edge "$recording" "$(awk -v e="$end" 'BEGIN { print e - 2 }')" last)
    echo "note: the tone's first sample is $first of full scale, its last $last"
  fi
  awk -v expected="$tone_ms" -v first="${first:-0}" -v last="${last:-0}" '
    { n++; duration = $3 }
    END {
      if (n != 1) { print "FAIL: " n + 0 " sounds in the recording, not the tone once"; exit 1 }
      if (duration < expected - 10 || duration > expected + 60) {
        why = ""
        if (first > 0.1) why = why ", its start cut in mid-cycle"
        if (last > 0.1) why = why ", its end cut in mid-cycle"
        print "FAIL: the tone lasted " duration " ms, not " expected why; exit 1 }
      print "note: the tone lasted " duration " ms of " expected
    }' "$artifacts/${prefix}_sounds.txt" || return 1
  return $session
}

unset QT_QPA_PLATFORM
# The null sink of a shared virtual machine now and then drops tens of
# milliseconds when the machine stalls; one more attempt tells such a stall
# from a fault of the program, which fails every time.
for try in 1 2; do
  echo "attempt $try"
  if attempt $try; then
    echo "PASS: the preview was heard whole and once while Count ran, and its button read Play again at its end"
    exit 0
  fi
done
exit 1
