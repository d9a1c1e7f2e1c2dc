# Sourced after private_server.sh or private_pipewire.sh has started a
# server: runs PROGRAM, and while it runs does to the server what PROGRAM
# asks, one line at a time, through the pipe $BELVORIN_SERVER_CONTROL,
# answering "done" (or what failed) in the file $BELVORIN_SERVER_REPLY,
# which appears whole once the request has been carried out. The program
# forks nothing itself, so that it can run under ThreadSanitizer.
#   stop, start             the server goes away as in a crash, and comes back
#   add-sink NAME           a second null sink, kept busy like the first
#   move NAME               our stream (the client named Belvorin) to sink NAME
#   suspend SINK, resume SINK
#   record SINK FILE        records SINK's monitor into FILE (WAV), from a
#                           second on, when a recording has settled
#   stop-recording
#   serve_control PROGRAM [ARGUMENTS...]   exits with the program's status
serve_control() {
  local control="$work/control" reply="$work/reply" program command= part words recorder=
  mkfifo "$control"
  export BELVORIN_SERVER_CONTROL="$control" BELVORIN_SERVER_REPLY="$reply"
  "$@" &
  program=$!
  # Opened both ways, the pipe never reports an end while the program runs.
  exec 8<>"$control"
  while kill -0 "$program" 2>/dev/null; do
    # A read that times out mid-line keeps what it has read in `part`: it
    # is the start of the request, and the next read has the rest.
    if ! read -r -t 0.2 -u 8 part; then
      command+=$part
      continue
    fi
    command+=$part
    read -r -a words <<<"$command"
    command=
    case ${words[0]} in
      stop) stop_pulse_server ;;
      start) start_pulse_server ;;
      add-sink)
        pactl load-module module-null-sink sink_name="${words[1]}" rate=48000 >/dev/null
        (trap - EXIT; exec pacat --playback --raw --device="${words[1]}" --latency-msec="${keep_alive_msec:-20}" </dev/zero) &
        pids+=($!) ;;
      move) move_our_stream "${words[1]}" ;;
      suspend) pactl suspend-sink "${words[1]}" 1 ;;
      resume) pactl suspend-sink "${words[1]}" 0 ;;
      record)
        # A short latency: PipeWire's server drops what a long one still
        # holds when the recorder is stopped. A server just started again
        # may not have its sink yet, and the recorder then gives up at once:
        # it is started again until it keeps running.
        for _ in 1 2 3 4 5; do
          parecord --device="${words[1]}.monitor" --rate=48000 --latency-msec=20 --file-format=wav "${words[2]}" &
          recorder=$!
          sleep 1
          kill -0 "$recorder" 2>/dev/null && break
          wait "$recorder" || true
        done
        pids+=($recorder)
        kill -0 "$recorder" ;;
      stop-recording)
        kill -INT "$recorder"
        wait "$recorder" || true ;;
      *)
        echo "no such request: ${words[*]}" >&2
        false ;;
    esac >"$work/control.log" 2>&1 && echo done >"$reply.part" || echo "failed: ${words[0]}: $(tail -1 "$work/control.log")" >"$reply.part"
    mv "$reply.part" "$reply"
  done
  exec 8<&-
  wait "$program"
}

# The index of the sink input whose client is the program, and the index
# of the sink it plays on.
our_sink_input() {
  pactl list sink-inputs | awk '/^Sink Input #/ { index_ = substr($3, 2) } /^\tSink: / { sink = $2 }
    /application.name = "Belvorin"/ { print index_, sink; exit }'
}

# Moves our stream to sink NAME, and makes sure it got there: PipeWire's
# pulse server has been seen to take a move and not carry it out.
move_our_stream() {
  local target stream sink n
  target=$(pactl list short sinks | awk -v name="$1" '$2 == name { print $1 }')
  for ((n = 0; n < 5; n++)); do
    read -r stream sink <<<"$(our_sink_input)"
    [ "$sink" = "$target" ] && return 0
    pactl move-sink-input "$stream" "$1"
    for _ in $(seq 10); do
      read -r stream sink <<<"$(our_sink_input)"
      [ "$sink" = "$target" ] && return 0
      sleep 0.05
    done
  done
  echo "our stream did not move to $1" >&2
  return 1
}
