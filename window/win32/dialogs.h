// The Windows program's own dialogs: the message box (with the details box where there are
// details) and the folder browser, each task-modal: every window of the program is disabled while
// one is open, and enabled again, with its activation and the focus on the control that had it,
// once it has gone, however it was closed. Texts are UTF-8 and go through the wide calls.
#pragma once

#include <windows.h>

#include <string>

namespace orvane {

// Shows `message` under the title "信息：" with one OK button; with `details`, in the details
// box (window/win32/details_box.h), the details hidden at first. Returns once it is closed.
void show_message(HINSTANCE instance, const std::string& message, const std::string& details);

// The system's folder browser over the whole namespace, with `prompt` above its tree: the path
// of the folder picked, at any length; empty when it was cancelled or the pick is no folder of
// the file system.
std::string browse_for_folder(const std::string& prompt);

}  // namespace orvane
