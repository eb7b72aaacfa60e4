#include "window/win32/dialogs.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "platform/wide_text_win32.h"
#include "window/contract/texts.h"
#include "window/win32/details_box.h"

namespace orvane {
namespace {

// While it lives, a dialog of the program's own is open: every enabled top-level window of this
// thread is disabled, so that none takes a click. When it goes it enables exactly those again,
// then gives the foreground, the activation and the focus back to the windows that had them, if
// they still exist (and the focus only to a control that can take it). Disabling the window that
// holds the focus takes the focus away, so it is noted first.
class ModalScope {
 public:
  ModalScope()
      : active_(::GetActiveWindow()), foreground_(::GetForegroundWindow()), focus_(::GetFocus()) {
    ::EnumThreadWindows(::GetCurrentThreadId(), disable_enabled,
                        reinterpret_cast<LPARAM>(&disabled_));
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
  ~ModalScope() {
    for (HWND h : disabled_)
      if (::IsWindow(h)) ::EnableWindow(h, TRUE);
    if (foreground_ && ::IsWindow(foreground_)) ::SetForegroundWindow(foreground_);
    if (active_ && ::IsWindow(active_)) ::SetActiveWindow(active_);
    if (focus_ && ::IsWindow(focus_) && ::IsWindowVisible(focus_) && ::IsWindowEnabled(focus_) &&
        ::GetAncestor(focus_, GA_ROOT) == ::GetActiveWindow())
      ::SetFocus(focus_);
  }
  // The window active when the dialog opened, its owner; null when there is none.
  HWND owner() const { return ::IsWindow(active_) ? active_ : nullptr; }

 private:
  static BOOL CALLBACK disable_enabled(HWND h, LPARAM lp) {
    if (::IsWindowEnabled(h)) {
      ::EnableWindow(h, FALSE);
      reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    }
    return TRUE;
  }

  HWND active_;
  HWND foreground_;
  HWND focus_;
  std::vector<HWND> disabled_;
};

// The path of a folder the browser returned, through a call without MAX_PATH's limit; empty for
// an item that is no folder of the file system (a printer, the network's root).
std::string path_of(PCIDLIST_ABSOLUTE item) {
  wchar_t* path = nullptr;
  if (FAILED(::SHGetNameFromIDList(item, SIGDN_FILESYSPATH, &path)) || !path) return {};
  std::string utf8 = utf8_from(path);
  ::CoTaskMemFree(path);
  return utf8;
}

}  // namespace

void show_message(HINSTANCE instance, const std::string& message, const std::string& details) {
  if (details.empty()) {
    // The system's box: no icon, no owner, task-modal; the scope brings the focus home after it.
    const ModalScope modal;
    ::MessageBoxW(nullptr, wide_from_utf8(message).c_str(), wide_from_utf8(kMessageTitle).c_str(),
                  MB_OK | MB_TASKMODAL);
    return;
  }
  // Task-modal, as the message box is.
  const ModalScope modal;
  show_details_box(instance, modal.owner(), message, details);
}

std::string browse_for_folder(const std::string& prompt) {
  PIDLIST_ABSOLUTE item = nullptr;
  {
    const ModalScope modal;
    // The folder's display name only: the path comes from the item below.
    wchar_t display_name[MAX_PATH] = {};
    const std::wstring wide_prompt = wide_from_utf8(prompt);
    BROWSEINFOW info{};
    info.hwndOwner = modal.owner();
    info.pidlRoot = nullptr;  // the desktop: the whole namespace
    info.pszDisplayName = display_name;
    info.lpszTitle = wide_prompt.c_str();
    info.ulFlags = BIF_EDITBOX;
    item = ::SHBrowseForFolderW(&info);
  }
  if (!item) return {};
  std::string path = path_of(item);
  ::CoTaskMemFree(item);
  return path;
}

}  // namespace orvane
