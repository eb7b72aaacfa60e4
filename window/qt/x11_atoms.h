// Atoms of the X connection Qt has opened, by name.
#pragma once

#include <xcb/xcb.h>

namespace orvane {

// The atom named `name` on `connection`, made if the server has none yet; XCB_ATOM_NONE when the
// server does not answer.
xcb_atom_t intern_atom(xcb_connection_t* connection, const char* name);

}  // namespace orvane
