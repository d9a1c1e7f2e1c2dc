# Sourced by the sessions of the X11 tests: starts the program in the
# background and waits for its main window, which at start is captioned
# "Belvorin - ..." (an error report at start is captioned "Belvorin").
# write_settings FOLDER INTERVAL: a settings file in the current folder,
# so that the program starts without a report.
# start_belvorin PROGRAM LOG: sets $pid and $window; fails the test if no
# main window appears within 10 s.
write_settings() {
  printf 'workdirectory=%s\r\ninterval=%s\r\n' "$1" "$2" >belvorin.ini
}

start_belvorin() {
  "$1" >"$2" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Belvorin - ' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && return 0
    sleep 0.05
  done
  echo "FAIL: no Belvorin window appeared"
  cat "$2"
  exit 1
}
