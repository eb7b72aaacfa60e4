// What a control of the program's own tells assistive technology about itself beyond what the
// system's standard object for its window tells: its name, and whether it is static text.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace orvane {

struct AccessibleLooks {
  // The control's accessible name (UTF-8), asked each time a tool reads it.
  std::function<std::string()> name;
  // Static text: that role, read-only and never focusable, and no value. Otherwise the standard
  // object's role, state and value (an edit control's text, for one).
  bool static_text = false;
};

// The answer to WM_GETOBJECT (`wp`, `lp` as the message brought them) for `control`: for its client
// object (OBJID_CLIENT), the system's standard client object with `looks` laid over it, through
// LresultFromObject; nothing for any other object, or where the standard object cannot be made,
// which the window procedure leaves to DefWindowProc.
std::optional<LRESULT> answer_get_object(HWND control, WPARAM wp, LPARAM lp, AccessibleLooks looks);

}  // namespace orvane
