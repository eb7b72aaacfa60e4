// The message box for a message with details: the message, and below it, behind a toggle, the
// details in a read-only text area that scrolls both ways, so that the user can read (and select
// and copy) all of them however many lines they have and however long these are. The box fits
// the screen's work area at any DPI.
#pragma once

#include <windows.h>

#include <string>

namespace orvane {

// The box's controls by their dialog item ids; its OK button is IDOK.
enum DetailsBoxItem : int {
  kDetailsBoxMessage = 1000,
  kDetailsBoxText,
  kDetailsBoxToggle,
};

// Shows the box titled "信息：" with `message` and `details` (both in the ANSI code page), owned by
// `owner` (none: null), until OK, Enter, Esc or the close box closes it. Modal to its owner as
// every dialog box is; the caller makes it task-modal.
void show_details_box(HINSTANCE instance, HWND owner, const std::string& message,
                      const std::string& details);

}  // namespace orvane
