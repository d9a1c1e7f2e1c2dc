#!/usr/bin/env bash
# How soon each command of the media player is heard through a real sound
# server: starts a private server with a null sink at 48 kHz (PulseAudio, or
# with --pipewire PipeWire's pulse server) and runs command_player, which
# records the sink's monitor itself, on the steady clock, while it pauses,
# resumes, stops, seeks and plays through the program's own output (straight
# to the server), and starts and kills paplay and pauses and resumes mpv on
# the same server for comparison (mpv left out when it is not installed).
# Prints every command's figures, in ms. Takes about 3 minutes, 4 with MOVE.
# Usage: server_commands.sh BENCH_BUILD_FOLDER [--pipewire]
#   ROUNDS=N (10) rounds counted; FRAGMENT_MS=N (5) the recorder's read size;
#   RATE=N (48000) the sink's rate; KEEP_ALIVE=no starts no keep-alive
#   stream, so that with FRAGMENT_MS=200 nothing but the player itself sets
#   the sink's latency, as on a desktop where nothing else plays (the 5 ms
#   reads set it short); MOVE=yes adds a second null sink, headset, kept
#   busy and recorded like the first, and each round moves our stream there
#   while a song plays, as a desktop does when a headset is plugged in, and
#   gives the commands again: the figures before the move and after it, side
#   by side; MOVE_AFTER_MS=N (1000) how long after the move the first
#   command is given (100 at least); BENCH_KEEP=FOLDER keeps the recordings,
#   each read's placement and each command given.
set -euo pipefail
player=$1/bench/command_player
keep_alive=${KEEP_ALIVE:-yes}
move_to=
if [ "${2:-}" = --pipewire ]; then
  source "$(dirname "$0")/../tests/pulse/private_pipewire.sh"
  start_private_pipewire bench "" "${RATE:-48000}"
else
  source "$(dirname "$0")/../tests/pulse/private_server.sh"
  start_private_server bench "" "rate=${RATE:-48000}"
fi
if [ "${MOVE:-no}" = yes ]; then
  move_to=headset
  pactl load-module module-null-sink sink_name="$move_to" rate="${RATE:-48000}" >/dev/null
  # Busy like the first sink, with the same keep-alive: PipeWire's asks for
  # a long latency (keep_alive_msec) at the sink's rate, PulseAudio's for
  # 20 ms at pacat's own.
  if [ "$keep_alive" != no ]; then
    (trap - EXIT; exec pacat --playback --raw ${pipewire_rate:+--rate="$pipewire_rate"} --device="$move_to" \
      --latency-msec="${keep_alive_msec:-20}" </dev/zero) &
    pids+=($!)
    moved_keep_alive=$!
    # grep reads it all: under pipefail a pactl cut short would count as a miss.
    moved_keep_alive_plays() {
      timeout 1 pactl list sink-inputs | grep -F "application.process.id = \"$moved_keep_alive\"" >/dev/null
    }
    for _ in $(seq 100); do moved_keep_alive_plays && break; sleep 0.1; done
    moved_keep_alive_plays || { echo "server_commands.sh: no keep-alive stream on $move_to" >&2; exit 1; }
  fi
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# A recording begun in the server's first seconds loses time.
sleep 1
SDL_AUDIODRIVER=pulseaudio "$player" "${ROUNDS:-10}" "${FRAGMENT_MS:-5}" ${move_to:+"$move_to"}
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
