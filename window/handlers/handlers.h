// Which handler each button's click runs: one table for every window.
#pragma once

#include "platform/file_system.h"
#include "window/contract/control_ops.h"

namespace orvane {

// Runs the click handler of `button`; clicks of other controls do nothing. A click that arrives
// while a handler runs (a window that keeps itself alive can still be sent one from elsewhere) is
// dropped: handlers run one at a time, each to its end.
void on_click(控件 button, ControlOps& ui, FileSystem& fs);

// True while on_click runs a handler: a window holds a request to close until it is false.
bool handler_running();

}  // namespace orvane
