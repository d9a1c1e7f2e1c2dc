#!/usr/bin/env bash
# The gap heard through a real PulseAudio server: starts a private server
# with a null sink, records the sink's monitor while gap_player plays tones
# of 150 ms with 30 gaps each of 0, 500, 2000 and 10000 ms through SDL's
# PulseAudio output, then prints the gap heard minus the interval beside the
# server's underruns of the player's stream (from its debug log) and the
# engine's starved frames. Takes about 7 minutes, 5 of them the 10000 ms gaps.
# Usage: server_gap.sh BENCH_BUILD_FOLDER
set -euo pipefail
player=$1/bench/gap_player
source "$(dirname "$0")/../tests/pulse/private_server.sh"
# At debug level the server logs each underrun of a stream, with the time.
start_private_server bench "" "" "--log-level=debug --log-time=1"
sleep 1
parecord --device=bench.monitor --file-format=wav "$work/recording.wav" &
recorder=$!
pids+=($recorder)
# A recording settles within its first second or so.
sleep 2
SDL_AUDIODRIVER=pulseaudio "$player" play "$work/events.txt" 0 500 2000 10000 2>"${PLAYER_LOG:-/dev/null}"
sleep 0.3
kill -INT "$recorder"
wait "$recorder" || true
"$player" analyse "$work/events.txt" "$work/recording.wav" "$work/server.log"
# BENCH_KEEP=FOLDER keeps the recording, the times of the reports and plays
# and the server's log; PLAYER_LOG=FILE keeps what the player wrote to its
# standard error.
if [ -n "${BENCH_KEEP:-}" ]; then cp "$work/events.txt" "$work/recording.wav" "$work/server.log" "$BENCH_KEEP"/; fi
