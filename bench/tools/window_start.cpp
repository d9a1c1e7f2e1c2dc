// How long a program takes from its launch to its first window on the
// screen: watches the X server's root window, starts the program, and
// prints the milliseconds until a top-level window of it is mapped; then
// ends the program. Run under a bare X server (Xvfb, no window manager),
// where a map request is mapped at once.
// Usage: window_start PROGRAM [ARGUMENTS...]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {
constexpr auto kGiveUp = std::chrono::seconds(20);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_start PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "window_start: cannot connect to the X server at DISPLAY=%s\n", std::getenv("DISPLAY"));
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
  // The events are asked for before the program starts.
  std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

  const auto launched = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "window_start: cannot start %s\n", argv[1]);
    return 1;
  }
  int result = 1;
  while (std::chrono::steady_clock::now() - launched < kGiveUp) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(x), &std::free);
    if (!event) {
      if (xcb_connection_has_error(x)) break;
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        std::fprintf(stderr, "window_start: %s ended before it showed a window\n", argv[1]);
        return 1;
      }
      // Asleep until the server says something, so that the program timed
      // has the processor to itself; a few ms at most, to see it end.
      pollfd socket{xcb_get_file_descriptor(x), POLLIN, 0};
      poll(&socket, 1, 5);
      continue;
    }
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
    const auto mapped = std::chrono::steady_clock::now();
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(mapped - launched).count());
    result = 0;
    break;
  }
  if (result != 0) std::fprintf(stderr, "window_start: no window within %lld s\n", static_cast<long long>(kGiveUp.count()));
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  xcb_disconnect(x);
  return result;
}
