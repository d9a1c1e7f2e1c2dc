#!/usr/bin/env bash
# The processor time of playing through a real PulseAudio server: starts a
# private server with a null sink, and nothing else playing, and runs
# bench_engine_cpu against it.
# Usage: server_cpu.sh BENCH_BUILD_FOLDER
set -euo pipefail
source "$(dirname "$0")/../tests/pulse/private_server.sh"
# The stream that keeps the sink busy is there for recordings; a desktop at
# rest plays nothing else, and a stream of 20 ms would set the sink's pace.
keep_alive=no
start_private_server bench /dev/null
SDL_AUDIODRIVER=pulseaudio "$1/bench/bench_engine_cpu"
