#!/usr/bin/env bash
# How soon each command of the media player is heard through a real sound
# server: starts a private server with a null sink at 48 kHz (PulseAudio, or
# with --pipewire PipeWire's pulse server) and runs command_player, which
# records the sink's monitor itself, on the steady clock, while it pauses,
# resumes, stops, seeks and plays through the program's own output (straight
# to the server), and starts and kills paplay and pauses and resumes mpv on
# the same server for comparison (mpv left out when it is not installed).
# Prints every command's figures, in ms. Takes about 3 minutes.
# Usage: server_commands.sh BENCH_BUILD_FOLDER [--pipewire]
#   ROUNDS=N (10) rounds counted; FRAGMENT_MS=N (5) the recorder's read size;
#   RATE=N (48000) the sink's rate; KEEP_ALIVE=no starts no keep-alive
#   stream, so that with FRAGMENT_MS=200 nothing but the player itself sets
#   the sink's latency, as on a desktop where nothing else plays (the 5 ms
#   reads set it short); BENCH_KEEP=FOLDER keeps the recording, each read's
#   placement and each command given.
set -euo pipefail
player=$1/bench/command_player
keep_alive=${KEEP_ALIVE:-yes}
if [ "${2:-}" = --pipewire ]; then
  source "$(dirname "$0")/../tests/pulse/private_pipewire.sh"
  start_private_pipewire bench "" "${RATE:-48000}"
else
  source "$(dirname "$0")/../tests/pulse/private_server.sh"
  start_private_server bench "" "rate=${RATE:-48000}"
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# A recording begun in the server's first seconds loses time.
sleep 1
SDL_AUDIODRIVER=pulseaudio "$player" "${ROUNDS:-10}" "${FRAGMENT_MS:-5}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
