# Sourced by the sessions of the X11 tests: starts the program in the
# background and waits for its window.
# start_belvorin PROGRAM LOG: sets $pid and $window; fails the test if no
# window appears within 10 s.
start_belvorin() {
  "$1" >"$2" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Belvorin' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && return 0
    sleep 0.05
  done
  echo "FAIL: no Belvorin window appeared"
  cat "$2"
  exit 1
}
