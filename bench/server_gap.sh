#!/usr/bin/env bash
# The gap heard through a real PulseAudio server: starts a private server
# with a null sink, records the sink's monitor while gap_player plays tones
# with gaps of 500 and 2000 ms through SDL's PulseAudio output, then prints
# the gap heard minus the interval.
# Usage: server_gap.sh BENCH_BUILD_FOLDER
set -euo pipefail
player=$1/bench/gap_player
source "$(dirname "$0")/../tests/pulse/private_server.sh"
start_private_server bench /dev/null
sleep 1
parecord --device=bench.monitor --file-format=wav "$work/recording.wav" &
recorder=$!
pids+=($recorder)
# A recording settles within its first second or so.
sleep 2
SDL_AUDIODRIVER=pulseaudio "$player" play "$work/events.txt" 500 2000 2>"${PLAYER_LOG:-/dev/null}"
sleep 0.3
kill -INT "$recorder"
wait "$recorder" || true
"$player" analyse "$work/events.txt" "$work/recording.wav"
# BENCH_KEEP=FOLDER keeps the recording and the times of the reports and plays;
# PLAYER_LOG=FILE keeps what the player wrote to its standard error.
if [ -n "${BENCH_KEEP:-}" ]; then cp "$work/events.txt" "$work/recording.wav" "$BENCH_KEEP"/; fi
