#include "window/qt/keep_alive.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "window/qt/vector_state.h"
#include "window/qt/x11_atoms.h"

namespace orvane {

KeepAlive::KeepAlive(QWidget& window) : window_(window) {
  if (xcb_connection_t* x11 = qt_x11_connection()) {
    wm_protocols_ = intern_atom(x11, "WM_PROTOCOLS");
    wm_delete_window_ = intern_atom(x11, "WM_DELETE_WINDOW");
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
}

KeepAlive::~KeepAlive() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
}

void KeepAlive::run_handler(const std::function<void()>& handler) {
  // A click that reaches a button while a handler runs is its dispatcher's to drop; the outer
  // handler's state stays as it is.
  if (in_handler_) return handler();
  in_handler_ = true;
  // The click was preceded by painting (the button's pressed look, at least).
  clear_upper_vector_state();
  handler();
  in_handler_ = false;
  holding_close_ = false;
  if (close_held_) {
    close_held_ = false;
    window_.close();
  }
}

// What one pass of the event loop with these flags does, and why each part is sound in the middle
// of a handler:
// - The window system's events are read. Qt answers the window manager's _NET_WM_PING itself as it
//   reads it, and handles exposure, moves, activation and the frame's properties: the windows are
//   repainted and the outer size is fitted again (posted work of the window's own).
// - ExcludeUserInputEvents: Qt sets aside the X events of keys, buttons, pointer motion and
//   crossing, and WM_DELETE_WINDOW, unread, and keeps its queued input and close events; the next
//   pass without the flag, after the handler or in its closing message box, takes them in order.
//   No click, no key (Esc closes the window) and no close reaches a widget meanwhile, so no second
//   handler can start.
// - X11ExcludeTimers: no timer fires, neither the program's nor one a widget or a dialog left
//   running (a button's animated click, a tooltip): nothing happens on a timer while the handler
//   holds the thread, as before.
// - Posted events are delivered: the list box's news of appended rows, the outer size's fit,
//   assistive technology's requests (a press on a button clicks it on a timer, which waits). A
//   deferred deletion runs only if it was asked for by an event loop that has ended, such as that
//   of a dialog the handler has closed; nothing the handler's callers hold is deleted.
void KeepAlive::tick() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_tick_ < kKeepAliveInterval) return;
  last_tick_ = now;
  holding_close_ = in_handler_;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::X11ExcludeTimers);
  // The pass may have repainted the windows; the handler's own code runs on after it.
  clear_upper_vector_state();
}

// On X11 the close request is held below before it reaches Qt; on Wayland it arrives as a close
// event during tick(), as the compositor's requests are not input, and is held here.
bool KeepAlive::hold_close_request() {
  if (!in_handler_) return false;
  close_held_ = true;
  return true;
}

// A close request set aside above is read at the next full pass, which may be the modal loop of
// the handler's closing message box: Qt drops a close request for a window that a modal box
// blocks, so the request would be lost. It is held here instead and carried out once the handler
// has returned. Requests for the handler's own dialogs are left to them.
bool KeepAlive::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (!holding_close_ || type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  const QWindow* handle = window_.windowHandle();
  if (client->format != 32 || client->type != wm_protocols_ ||
      client->data.data32[0] != wm_delete_window_ || !handle || client->window != handle->winId())
    return false;
  close_held_ = true;
  return true;
}

}  // namespace orvane
