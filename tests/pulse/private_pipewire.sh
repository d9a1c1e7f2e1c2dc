# Sourced by scripts that need a sound server of their own, as Debian 12
# desktops run it: PipeWire with WirePlumber and pipewire-pulse, which our
# libpulse code talks to as if it were PulseAudio. One null sink, in a fresh
# folder, stopped with everything the script started when the script exits.
# The counterpart of private_server.sh; nothing here needs systemd, a display
# or a session of the user's: it runs as root in a bare environment too.
#   start_private_pipewire SINK LOG [RATE]
#       sets `work` (a scratch folder, removed at exit), starts the servers
#       with the sink SINK running at RATE (48000 unless given) and a
#       keep-alive stream of keep_alive_msec (200 unless set before), unless
#       `keep_alive=no` is set before; append other pids to `pids`, which
#       holds the servers' and the keep-alive's too.
#       The servers log to LOG, or to $work/server.log when LOG is empty.
#   stop_pulse_server [SIGNAL], start_pulse_server
#       end pipewire-pulse (with TERM, or SIGNAL such as KILL for a crash)
#       and the keep-alive, and start them again, as `systemctl --user
#       restart pipewire-pulse` does on a desktop: clients see their context
#       fail and can connect again once it is back, while PipeWire and the
#       sink stay.
#   stop_pipewire_server [SIGNAL], start_pipewire_server
#       the same for the whole server: pipewire-pulse, WirePlumber and
#       PipeWire, as `systemctl --user restart pipewire` does.
#   stop_private_pipewire
#       the EXIT trap: ends everything in `pids`, latest first, and removes
#       $work.
# The servers' pids are also in pipewire_pid, wireplumber_pid, pulse_pid
# and keep_alive_pid.

start_private_pipewire() {
  local sink=$1 log=$2 rate=${3:-48000}
  work=$(mktemp -d)
  pipewire_sink=$sink
  pipewire_rate=$rate
  pipewire_log=${log:-$work/server.log}
  keep_alive_msec=${keep_alive_msec:-200}
  export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_STATE_HOME="$HOME/.local/state"
  mkdir -p "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME" \
    "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" \
    "$XDG_CONFIG_HOME/wireplumber/main.lua.d" \
    "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d" \
    "$XDG_CONFIG_HOME/pulse"
  chmod 700 "$XDG_RUNTIME_DIR"
  pids=()
  pipewire_owner=$BASHPID
  trap stop_private_pipewire EXIT

  # The sink lives in PipeWire itself, as a sound card's would, and drives
  # the graph by its own timer. Only RATE is allowed, so that a stream at
  # another rate is resampled rather than switching the graph's rate.
  cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/50-private-sink.conf" <<EOF
context.properties = {
    default.clock.rate          = $rate
    default.clock.allowed-rates = [ $rate ]
}
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "$sink"
            node.description = "$sink"
            media.class      = "Audio/Sink"
            audio.position   = [ FL FR ]
            audio.rate       = $rate
            node.driver      = true
        }
    }
]
EOF
  # On a developer's machine the real sound cards must stay with the
  # desktop's own server: without these, WirePlumber would open them too.
  cat >"$XDG_CONFIG_HOME/wireplumber/main.lua.d/60-private-no-devices.lua" <<EOF
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
  echo 'bluez_monitor.enabled = false' \
    >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/60-private-no-devices.lua"
  # A client that finds no server must not start a PulseAudio of its own in
  # our folder (libpulse does so for users other than root): it would take
  # the socket pipewire-pulse is about to listen on.
  echo 'autospawn = no' >"$XDG_CONFIG_HOME/pulse/client.conf"

  # WirePlumber wants a session bus; the machine's, if any, is not ours.
  dbus-daemon --session --nofork --nopidfile \
    --address="unix:path=$XDG_RUNTIME_DIR/bus" </dev/null >>"$pipewire_log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  wait_for_pipewire "the session bus" test -S "$XDG_RUNTIME_DIR/bus" || return 1

  start_pipewire_server
}

# Runs "$@" until it succeeds, for 10 s at most; then tells what it waited
# for, shows the end of the log and fails.
wait_for_pipewire() {
  local what=$1 deadline=$((${EPOCHREALTIME/./} + 10000000))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ "${EPOCHREALTIME/./}" -gt "$deadline" ]; then
      echo "private_pipewire.sh: no $what after 10 s" >&2
      if [ -f "$pipewire_log" ]; then
        echo "end of $pipewire_log:" >&2
        tail -n 30 "$pipewire_log" >&2
      fi
      return 1
    fi
    sleep 0.05
  done
}

# A pactl that came while pipewire-pulse and WirePlumber were starting has
# been seen to get no answer for 5 s: ask again rather than wait it out.
default_sink_is_ours() {
  [ "$(timeout 1 pactl get-default-sink 2>/dev/null)" = "$pipewire_sink" ]
}

start_pipewire_server() {
  # A socket left by a PipeWire that had to be killed would pass for the
  # new one's.
  rm -f "$XDG_RUNTIME_DIR/pipewire-0"
  pipewire </dev/null >>"$pipewire_log" 2>&1 &
  pids+=($!)
  pipewire_pid=$!
  wait_for_pipewire "PipeWire socket" test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
  wireplumber </dev/null >>"$pipewire_log" 2>&1 &
  pids+=($!)
  wireplumber_pid=$!
  start_pulse_server
}

start_pulse_server() {
  # pipewire-pulse makes its folder when it finds none, and gives up ("could
  # not load mandatory module ...: File exists") when a client's libpulse,
  # asking for it meanwhile, has made it between its look and its mkdir.
  mkdir -p -m 700 "$XDG_RUNTIME_DIR/pulse"
  pipewire-pulse </dev/null >>"$pipewire_log" 2>&1 &
  pids+=($!)
  pulse_pid=$!
  # The sink is there as soon as the socket is, but it becomes the default
  # only when WirePlumber has chosen it; a client that comes earlier finds
  # no default sink.
  wait_for_pipewire "default sink $pipewire_sink from pipewire-pulse" default_sink_is_ours || return 1
  # PipeWire runs the whole graph at the shortest latency that any stream
  # asks for, so the keep-alive asks for a long one: it must keep the sink
  # running without making the cycles of the streams under test shorter.
  # At 200 ms it asks for 3840 frames, more than the longest cycle (2048).
  # It complains into the log, not into the test's output, when the server
  # goes away under it.
  keep_alive_pid=
  if [ "${keep_alive:-yes}" != no ]; then
    pacat --playback --raw --rate="$pipewire_rate" --latency-msec="$keep_alive_msec" \
      </dev/zero >>"$pipewire_log" 2>&1 &
    pids+=($!)
    keep_alive_pid=$!
    wait_for_pipewire "keep-alive stream" keep_alive_is_playing || return 1
  fi
}

keep_alive_is_playing() {
  # grep reads it all: under pipefail a pactl cut short would count as a miss.
  timeout 1 pactl list sink-inputs | grep -F "application.process.id = \"$keep_alive_pid\"" >/dev/null
}

stop_pulse_server() {
  # The keep-alive would end with the server; it goes first, as clients do
  # in stop_private_pipewire, and start_pulse_server starts a new one.
  if [ -n "${keep_alive_pid:-}" ]; then stop_pipewire_pid "$keep_alive_pid"; fi
  keep_alive_pid=
  stop_pipewire_pid "$pulse_pid" "${1:-TERM}"
}

stop_pipewire_server() {
  stop_pulse_server "${1:-TERM}"
  stop_pipewire_pid "$wireplumber_pid" "${1:-TERM}"
  stop_pipewire_pid "$pipewire_pid" "${1:-TERM}"
}

# Ends a process with TERM (or SIGNAL), or KILL if it is still there after
# 5 s, and drops it from `pids`. Disowned first, so that bash does not
# report a job killed as "Killed" in the test's output.
stop_pipewire_pid() {
  local pid=$1 signal=${2:-TERM} p n kept=()
  disown "$pid" 2>/dev/null || true
  if kill -s "$signal" "$pid" 2>/dev/null; then
    for ((n = 0; n < 100; n++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  for p in "${pids[@]}"; do [ "$p" = "$pid" ] || kept+=("$p"); done
  pids=("${kept[@]}")
  return 0
}

stop_private_pipewire() {
  local i
  # A child of this shell that is killed before it has started its program
  # runs this trap too, with copies of `pids` and `work`: only the shell
  # that started the servers may stop them.
  [ "$BASHPID" = "$pipewire_owner" ] || return 0
  # Latest first: the clients, then pipewire-pulse, WirePlumber, PipeWire
  # and the bus, each gone before the next, so none of them complains about
  # the one it needs being gone, and nothing writes into $work once removed.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_pipewire_pid "${pids[i]}"; done
  rm -rf "$work"
}
