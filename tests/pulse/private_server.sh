# Sourced by scripts that need a sound server of their own: a PulseAudio
# server with one null sink, in a fresh folder, stopped with everything the
# script started when the script exits.
#   start_private_server SINK LOG [SINK_ARGUMENTS] [SERVER_OPTIONS]
#       sets `work` (a scratch folder, removed at exit), starts the server
#       with the sink (given module-null-sink's SINK_ARGUMENTS, such as
#       "rate=48000") and a keep-alive stream, unless `keep_alive=no` is set
#       before; append other pids to `pids`.
#       The server logs to LOG, or to $work/server.log when LOG is empty;
#       SERVER_OPTIONS are more of pulseaudio's options, such as
#       "--log-level=debug --log-time=1".
start_private_server() {
  local sink=$1 log=$2 arguments=${3:-} options=${4:-}
  work=$(mktemp -d)
  log=${log:-$work/server.log}
  export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  pids=()
  trap stop_private_server EXIT
  # $options unquoted: each of its words is an option of its own.
  pulseaudio -D -n --exit-idle-time=-1 --log-target=file:"$log" $options \
    --load="module-null-sink sink_name=$sink $arguments" --load="module-native-protocol-unix auth-anonymous=1" </dev/null
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null
  # An idle null sink starts a new stream late and records short; keep it busy.
  # Its subshell must not inherit the trap: ending it would stop the server.
  if [ "${keep_alive:-yes}" != no ]; then
    (trap - EXIT; exec pacat --playback --raw --latency-msec=20 </dev/zero) &
    pids+=($!)
  fi
}

stop_private_server() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  rm -rf "$work"
}
