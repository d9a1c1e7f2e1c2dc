#!/usr/bin/env bash
# The processor time of playing through a real PulseAudio server: starts a
# private server with a null sink, and nothing else playing, and runs
# bench_engine_cpu against it.
# Usage: server_cpu.sh BENCH_BUILD_FOLDER
set -euo pipefail
source "$(dirname "$0")/../tests/pulse/private_server.sh"
start_private_server bench /dev/null
# The stream that keeps the sink busy is there for recordings; a desktop at
# rest plays nothing else, and a stream of 20 ms would set the sink's pace.
kill "${pids[0]}"
sleep 1
SDL_AUDIODRIVER=pulseaudio "$1/bench/bench_engine_cpu"
