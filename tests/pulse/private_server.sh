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
#   stop_pulse_server, start_pulse_server
#       kill the server as a crash does (its clients see the connection
#       fail) and start it again as it was, with its keep-alive.
start_private_server() {
  server_sink=$1 server_log=$2 server_arguments=${3:-} server_options=${4:-}
  work=$(mktemp -d)
  server_log=${server_log:-$work/server.log}
  export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  pids=()
  server_owner=$BASHPID
  trap stop_private_server EXIT
  start_pulse_server
}

start_pulse_server() {
  # $server_options unquoted: each of its words is an option of its own.
  pulseaudio -D -n --exit-idle-time=-1 --log-target=file:"$server_log" $server_options \
    --load="module-null-sink sink_name=$server_sink $server_arguments" \
    --load="module-native-protocol-unix auth-anonymous=1" </dev/null
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null
  # An idle null sink starts a new stream late and records short; keep it busy.
  # Its subshell must not inherit the trap: ending it would stop the server.
  if [ "${keep_alive:-yes}" != no ]; then
    (trap - EXIT; exec pacat --playback --raw --latency-msec=20 </dev/zero) &
    pids+=($!)
  fi
}

stop_pulse_server() {
  local pid
  pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null) || return 0
  kill -KILL "$pid" 2>/dev/null || true
  wait_until_gone "$pid"
  rm -f "$XDG_RUNTIME_DIR/pulse/pid" "$XDG_RUNTIME_DIR/pulse/native"
}

# Waits, 5 s at most, until process PID is gone, or a zombie that nobody
# has reaped yet: either way it serves no more.
wait_until_gone() {
  for _ in $(seq 500); do [ -n "$(ps -o stat= -p "$1" | grep -v Z)" ] || return 0; sleep 0.01; done
}

stop_private_server() {
  # A child of this shell killed before it has started its program runs
  # this trap too: only the shell that started the server may stop it.
  [ "$BASHPID" = "$server_owner" ] || return 0
  local pid server
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # The server removes its files as it exits: the folder goes once it has.
  server=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null) || server=
  pulseaudio --kill 2>/dev/null || true
  [ -z "$server" ] || wait_until_gone "$server"
  rm -rf "$work" || true
}
