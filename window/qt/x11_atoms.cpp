/*
 * Finds Qt's X connection and interns atoms by name on it, waiting for the server's answer to each
 * request.
 */
#include "window/qt/x11_atoms.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orvane {

xcb_connection_t* qt_x11_connection() {
  // Null where the application is not an X11 one, for example under Wayland.
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  // Passing no error pointer means any error shows only as a null reply.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // xcb allocates replies with malloc, so they are released with free.
  std::free(reply);
  return atom;
}

}  // namespace orvane
