#!/usr/bin/env bash
# Runs a test program against a PulseAudio server of its own, with a null
# sink at 48 kHz, started here rather than by the program: a program that
# forks to start one cannot run under ThreadSanitizer.
# Usage: with_server.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/private_server.sh"
start_private_server test /dev/null "rate=48000"
"$@"
