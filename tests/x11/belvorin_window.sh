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
  local tries=0
  "$1" >"$2" 2>&1 &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Belvorin - ' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && return 0
    # A program that could not reach the X server (one busy starting or
    # resetting) is started once more; any other early end is a failure.
    if ! kill -0 $pid 2>/dev/null && [ $tries -eq 0 ] && grep -q 'could not connect to display' "$2"; then
      tries=1
      echo "note: the program could not connect to the X server; starting it again"
      sleep 0.5
      "$1" >"$2" 2>&1 &
      pid=$!
    fi
    sleep 0.05
  done
  echo "FAIL: no Belvorin window appeared"
  cat "$2"
  exit 1
}

# wait_for_exit WHAT: waits up to 5 s for the program started by
# start_belvorin to end; fails the test, saying WHAT did not end it, if it
# does not.
wait_for_exit() {
  for _ in $(seq 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 $pid 2>/dev/null; then echo "FAIL: $1 did not end the program"; exit 1; fi
  wait $pid
}

# wait_for_window PATTERN: sets $found to the first visible window whose
# caption matches PATTERN (an extended regular expression, as xdotool
# search takes it, matched without regard to case); fails the test if
# none appears within 10 s.
wait_for_window() {
  found=""
  for _ in $(seq 200); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && return 0
    sleep 0.05
  done
  echo "FAIL: no window captioned like '$1' appeared"
  exit 1
}

# close_window WINDOW: asks the window to close as a window manager's close
# box does, with a WM_DELETE_WINDOW message. Xvfb runs no window manager
# and xdotool windowclose destroys the X window behind the program's back
# (Qt never hears of it), so the message is sent by a few lines of Xlib,
# built here with the compiler the build uses.
close_window() {
  local tool
  tool=$(mktemp -d)
  cat >"$tool/close.c" <<'C'
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (argc != 2 || !display) {
    fprintf(stderr, "usage: close WINDOW (with DISPLAY set)\n");
    return 1;
  }
  Window window = strtoul(argv[1], NULL, 0);
  XEvent message = {0};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &message);
  XCloseDisplay(display);
  return 0;
}
C
  cc -o "$tool/close" "$tool/close.c" -lX11 && "$tool/close" "$1"
  local status=$?
  rm -rf "$tool"
  return $status
}
