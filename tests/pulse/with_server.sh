#!/usr/bin/env bash
# Runs a test program against a sound server of its own, with a null sink
# at 48 kHz, started here rather than by the program: a program that forks
# to start one cannot run under ThreadSanitizer.
# The server is PulseAudio, or with --pipewire PipeWire's pulse server, as
# Debian 12 desktops run it.
# While it runs, the program can have the server stopped, started, given
# another sink and more (see server_control.sh).
# Usage: with_server.sh [--pipewire] PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ "${1:-}" = --pipewire ]; then
  shift
  source "$(dirname "$0")/private_pipewire.sh"
  start_private_pipewire test "" 48000
  export BELVORIN_TEST_SERVER=pipewire
else
  source "$(dirname "$0")/private_server.sh"
  start_private_server test /dev/null "rate=48000"
  export BELVORIN_TEST_SERVER=pulseaudio
  # A PulseAudio server that has just started does not ask its first
  # streams for more for a second or two (a bare libpulse client meets the
  # same): what the tests hear is the program's, not that.
  sleep 3
fi
# The program may ask for the server to be stopped, started, recorded...
source "$(dirname "$0")/server_control.sh"
serve_control "$@"
