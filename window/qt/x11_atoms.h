// The X connection Qt has opened, and its atoms by name.
#pragma once

#include <xcb/xcb.h>

namespace orvane {

// Qt's connection to the X server; nullptr where there is none (the offscreen platform answers as
// an X11 application too, without a connection).
xcb_connection_t* qt_x11_connection();

// The atom named `name` on `connection`, made if the server has none yet; XCB_ATOM_NONE when the
// server does not answer.
xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name);

}  // namespace orvane
