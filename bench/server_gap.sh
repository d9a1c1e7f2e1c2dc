#!/usr/bin/env bash
# The gap heard through a real sound server: starts a private server with a
# null sink at 44.1 kHz (PulseAudio, or with --pipewire PipeWire's pulse
# server), records the sink's monitor while gap_player plays tones of 150 ms
# with 30 gaps each of 0, 500, 2000 and 10000 ms (or the intervals in GAPS)
# through the program's own output, then prints the gap heard minus the
# interval and each tone's length beside the server's underruns of the
# player's stream (from PulseAudio's debug log, and as the stream was told
# of them) and the engine's starved frames. Takes about 7 minutes, 5 of them
# the 10000 ms gaps.
# Usage: server_gap.sh BENCH_BUILD_FOLDER [--pipewire]
set -euo pipefail
player=$1/bench/gap_player
gaps=(${GAPS:-0 500 2000 10000})
if [ "${2:-}" = --pipewire ]; then
  source "$(dirname "$0")/../tests/pulse/private_pipewire.sh"
  start_private_pipewire bench "" 44100
  echo "server: $(pactl info | sed -n 's/^Server Name: //p')"
else
  source "$(dirname "$0")/../tests/pulse/private_server.sh"
  # At debug level the server logs each underrun of a stream, with the time.
  start_private_server bench "" "" "--log-level=debug --log-time=1"
  echo "server: PulseAudio $(pactl info | sed -n 's/^Server Version: //p')"
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
sleep 1
# At the sink's own rate, so that the server converts nothing; a short
# latency, or PipeWire's server drops what the recorder holds when it stops.
parecord --device=bench.monitor --rate=44100 --latency-msec=20 --file-format=wav "$work/recording.wav" &
recorder=$!
pids+=($recorder)
# A recording settles within its first second or so.
sleep 2
SDL_AUDIODRIVER=pulseaudio "$player" play "$work/events.txt" "${gaps[@]}" 2>"${PLAYER_LOG:-/dev/null}"
sleep 0.3
kill -INT "$recorder"
wait "$recorder" || true
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
"$player" analyse "$work/events.txt" "$work/recording.wav" "$work/server.log"
# BENCH_KEEP=FOLDER keeps the recording, the times of the reports and plays
# and the server's log; PLAYER_LOG=FILE keeps what the player wrote to its
# standard error.
if [ -n "${BENCH_KEEP:-}" ]; then cp "$work/events.txt" "$work/recording.wav" "$work/server.log" "$BENCH_KEEP"/; fi
