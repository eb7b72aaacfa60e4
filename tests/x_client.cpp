// A small X client for the tests of the real program: it sends what a window manager sends and
// waits for what comes back, so that a test can wait on an event instead of a fixed time.
//
//   orvane_x_client ping WINDOW [TIMEOUT-MS]   sends _NET_WM_PING to WINDOW as a window manager
//                                              does; prints "reply_ms=N" once the reply is seen on
//                                              the root window (a round trip through the program's
//                                              event queue), or exits 1 when none came in time
//   orvane_x_client close WINDOW               sends WM_DELETE_WINDOW, as a window manager does for
//                                              the close box or Alt+F4
//   orvane_x_client maximise WINDOW            asks the window manager to maximise WINDOW, as a
//                                              title bar's maximise box does
//   orvane_x_client wm-sync [TIMEOUT-MS]       a round trip through the window manager: asks it for
//                                              the frame extents of a new window and waits until it
//                                              has set them; exits 1 without an answer in time
//
// WINDOW is a window id in decimal (as xdotool prints it) or in hexadecimal with 0x. The timeout is
// 5000 ms unless given.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

struct Free {
  void operator()(void* p) const { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, Free>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, Free> reply(xcb_intern_atom_reply(c, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void send_client_message(xcb_connection_t* c, xcb_window_t destination, uint32_t mask,
                         xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::memcpy(event.data.data32, data, sizeof data);
  xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

// The next event that `wanted` accepts, or nothing once `deadline` has passed.
template <typename Wanted>
Event wait_for(xcb_connection_t* c, Clock::time_point deadline, Wanted wanted) {
  for (;;) {
    while (Event event{xcb_poll_for_event(c)}) {
      if (wanted(event.get())) return event;
    }
    if (xcb_connection_has_error(c)) return nullptr;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return nullptr;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
}

int ping(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, int timeout_ms) {
  const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
  const xcb_atom_t net_wm_ping = atom(c, "_NET_WM_PING");
  // The reply is sent to the root window for the window manager's masks (Qt names structure
  // rather than substructure notification, others the latter).
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  // Stands for the time stamp, which the program only echoes: tells this ping from others.
  const uint32_t stamp = static_cast<uint32_t>(getpid()) << 8 | 0x5a;
  const auto start = Clock::now();
  send_client_message(c, window, XCB_EVENT_MASK_NO_EVENT, window, protocols,
                      {net_wm_ping, stamp, window, 0, 0});
  const Event reply =
      wait_for(c, start + std::chrono::milliseconds(timeout_ms), [&](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        return m->type == protocols && m->data.data32[0] == net_wm_ping &&
               m->data.data32[1] == stamp && m->data.data32[2] == window;
      });
  if (!reply) {
    std::printf("no reply within %d ms\n", timeout_ms);
    return 1;
  }
  std::printf("reply_ms=%.1f\n",
              std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  return 0;
}

// Waits until the X server has handled every request sent so far. A client that ends right after
// sending may otherwise lose its last requests: the server can see the connection close before it
// has read them.
void sync(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

int close(xcb_connection_t* c, xcb_window_t window) {
  send_client_message(c, window, XCB_EVENT_MASK_NO_EVENT, window, atom(c, "WM_PROTOCOLS"),
                      {atom(c, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0, 0, 0});
  sync(c);
  return 0;
}

// Asks the window manager to maximise WINDOW both ways, as a title bar's maximise box or a
// pager does (EWMH _NET_WM_STATE, action add, sent to the root window).
int maximise(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  send_client_message(
      c, root, mask, window, atom(c, "_NET_WM_STATE"),
      {1, atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0});
  sync(c);
  return 0;
}

int wm_sync(xcb_connection_t* c, xcb_screen_t* screen, int timeout_ms) {
  const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
  const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_window_t probe = xcb_generate_id(c);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Event set;
  // A window manager that has only just started may not yet listen on the root window, and a
  // request sent then reaches nobody: it is sent again until one is answered.
  while (!set && Clock::now() < deadline) {
    send_client_message(c, screen->root,
                        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                        probe, request, {0, 0, 0, 0, 0});
    set = wait_for(c, std::min(deadline, Clock::now() + std::chrono::milliseconds(200)),
                   [&](xcb_generic_event_t* e) {
                     if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                     const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                     return p->window == probe && p->atom == extents;
                   });
  }
  xcb_destroy_window(c, probe);
  sync(c);
  if (!set) {
    std::printf("the window manager did not answer within %d ms\n", timeout_ms);
    return 1;
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: orvane_x_client ping WINDOW [TIMEOUT-MS] | close WINDOW |"
               " maximise WINDOW | wm-sync [TIMEOUT-MS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  int screen_number = 0;
  Connection connection(xcb_connect(nullptr, &screen_number));
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "orvane_x_client: cannot reach the X server\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  xcb_screen_t* screen = screens.data;

  const auto number = [&](int i, long otherwise) {
    return argc > i ? std::strtol(argv[i], nullptr, 0) : otherwise;
  };
  if (command == "ping" && argc >= 3)
    return ping(c, screen->root, static_cast<xcb_window_t>(number(2, 0)),
                static_cast<int>(number(3, 5000)));
  if (command == "close" && argc == 3) return close(c, static_cast<xcb_window_t>(number(2, 0)));
  if (command == "maximise" && argc == 3)
    return maximise(c, screen->root, static_cast<xcb_window_t>(number(2, 0)));
  if (command == "wm-sync") return wm_sync(c, screen, static_cast<int>(number(2, 5000)));
  return usage();
}
