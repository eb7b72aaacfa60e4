// Checks what the Windows installer leaves behind, as a user of Windows meets it.
//
//   install_check installed <folder>   the program in <folder> with its licence and the page
//                                      its credit line opens beside it, its entry in
//                                      Add/Remove Programs and its Start-menu shortcut; the
//                                      program started from the shortcut shows its window and Esc
//                                      ends it with code 0
//   install_check uninstall <folder>   runs the entry's uninstall command silently, then waits
//                                      until the folder, the shortcut and the entry are gone
//
// Prints one line per check and exits with 1 when any failed.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

#include "window/win32/main_window.h"

namespace {

// The registry path of the uninstall entry under HKEY_LOCAL_MACHINE. It is always read through the
// 64-bit view (KEY_WOW64_64KEY, RRF_SUBKEY_WOW6464KEY), so a 32-bit build of this checker sees the
// same key as a 64-bit one.
constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane";

// Owns one process or thread handle and closes it when it leaves scope. It skips both null and
// INVALID_HANDLE_VALUE, and because copies are deleted a handle is never closed twice.
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Owns a registry key that a call fills through out(). The key is closed only if that call set it,
// so a failed open leaves nothing to close.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (k_) ::RegCloseKey(k_);
  }
  HKEY* out() { return &k_; }
  HKEY get() const { return k_; }

 private:
  HKEY k_ = nullptr;
};

// Initialises COM as a single-threaded apartment for the lifetime of the object, which the
// CoCreateInstance in read_shortcut needs. CoUninitialize runs only when the initialisation
// succeeded (S_FALSE counts as success), so the two calls stay paired.
class ComScope {
 public:
  ComScope() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (ok_) ::CoUninitialize();
  }

 private:
  bool ok_;
};

// Owns one COM interface pointer that a call fills through out(), and releases it once on
// destruction. It never calls AddRef, so the pointer must come from a call that hands over a
// reference, as CoCreateInstance and QueryInterface do.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The number of failed checks so far, counted by check(). wmain exits with 1 when it is not zero.
int failures = 0;

// Converts UTF-16 to UTF-8 in two passes: the first gets the byte count, the second writes into a
// string of exactly that size. Because the lengths are passed explicitly, no terminator is counted
// or written. Empty input returns early, since a zero-length call would report failure as 0.
std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

// Prints ok or FAIL, the check's name and, when given, what was seen. Output is flushed after each
// line so it keeps its order even if a started program or a crash follows.
void check(bool ok, const std::string& what, const std::wstring& seen = L"") {
  if (!ok) ++failures;
  std::printf("%s: %s%s%s\n", ok ? "ok" : "FAIL", what.c_str(), seen.empty() ? "" : ": ",
              utf8(seen).c_str());
  std::fflush(stdout);
}

// Anything whose attributes can be read counts as existing, whether it is a file or a folder.
bool exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Compares ordinally while ignoring case (the TRUE argument), as Windows matches paths. Nothing is
// normalised, so C:\a\..\b does not match C:\b.
bool same_path(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool entry_present() {
  Key key;
  return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY,
                         key.out()) == ERROR_SUCCESS;
}

// A text value of the Add/Remove Programs entry; empty when missing.
std::wstring entry_value(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  // The size is given in bytes, and one wchar_t is held back so that the last, zeroed element
  // always remains a terminator.
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                     nullptr, buffer, &size) != ERROR_SUCCESS)
    return {};
  return buffer;
}

std::wstring shortcut_path() {
  wchar_t* programs = nullptr;
  std::wstring path;
  // CoTaskMemFree below is called even when this call fails, which is harmless because it accepts
  // null.
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_CommonPrograms, 0, nullptr, &programs)))
    path = std::wstring(programs) + L"\\Orvane.lnk";
  ::CoTaskMemFree(programs);
  return path;
}

struct Shortcut {
  std::wstring target, icon;
  // Starts at -1 so that a shortcut that could not be read fails the check that the icon index is
  // 0.
  int icon_index = -1;
};

// Loads the .lnk file through IShellLinkW and its IPersistFile, then reads the target path and the
// icon location. It returns false if any step up to and including the target fails. The icon
// call's result is ignored, so text is emptied first and a failed read leaves the icon path empty.
bool read_shortcut(const std::wstring& path, Shortcut& out) {
  ComPtr<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.out()))))
    return false;
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()))) ||
      FAILED(file->Load(path.c_str(), STGM_READ)))
    return false;
  wchar_t text[MAX_PATH] = {};
  if (FAILED(link->GetPath(text, MAX_PATH, nullptr, 0))) return false;
  out.target = text;
  text[0] = L'\0';
  link->GetIconLocation(text, MAX_PATH, &out.icon_index);
  out.icon = text;
  return true;
}

// The program's main window in the given process, once its controls exist (the list box is made
// last but one, after the window itself).
HWND find_list_box(DWORD process) {
  // Walks every top-level window of the program's class, each FindWindowExW call continuing after
  // w, and takes the one owned by the given process. Its LISTBOX child is null until the controls
  // exist, so the caller keeps polling.
  for (HWND w = ::FindWindowW(orvane::启动窗口::kWindowClass, nullptr); w;
       w = ::FindWindowExW(nullptr, w, orvane::启动窗口::kWindowClass, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(w, &owner);
    if (owner == process) return ::FindWindowExW(w, nullptr, L"LISTBOX", nullptr);
  }
  return nullptr;
}

void start_and_close_with_esc(const std::wstring& program) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The path is quoted so that one containing spaces stays a single argument, and command is
  // non-const because CreateProcessW may write into that buffer.
  std::wstring command = L"\"" + program + L"\"";
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    check(false, "the program starts", program);
    return;
  }
  Handle process(pi.hProcess), thread(pi.hThread);
  HWND list = nullptr;
  // Polls up to 400 times with a 50 ms wait each, about 20 seconds. It stops early when the
  // process ends or once the list box appears.
  for (int i = 0; i < 400 && !list; ++i) {
    if (::WaitForSingleObject(process.get(), 50) == WAIT_OBJECT_0) break;
    list = find_list_box(pi.dwProcessId);
  }
  check(list != nullptr, "the program's window shows its controls");
  // A program whose window never showed its controls is terminated so that it does not outlive the
  // check.
  if (!list) {
    ::TerminateProcess(process.get(), 1);
    return;
  }
  ::PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
  // The Esc key press goes to the list box, after which the program gets up to 20 seconds to end.
  const bool ended = ::WaitForSingleObject(process.get(), 20000) == WAIT_OBJECT_0;
  check(ended, "Esc ends the program");
  if (!ended) {
    ::TerminateProcess(process.get(), 1);
    return;
  }
  // The code starts at 1, so if GetExitCodeProcess fails the exit-code check fails too.
  DWORD code = 1;
  ::GetExitCodeProcess(process.get(), &code);
  check(code == 0, "the program's exit code is 0", std::to_wstring(code));
}

void check_installed(const std::wstring& folder) {
  const std::wstring program = folder + L"\\orvane.exe";
  const std::wstring uninstaller = folder + L"\\uninstall.exe";
  check(exists(program), "program installed", program);
  check(exists(uninstaller), "uninstaller installed", uninstaller);
  check(exists(folder + L"\\LICENSE.txt"), "licence installed", folder + L"\\LICENSE.txt");
  // This is joined to L"\\" by literal concatenation, so the macro must expand to a wide string
  // literal.
  const std::wstring page = folder + L"\\" ORVANE_CREDIT_PAGE;
  check(exists(page), "the page the credit line opens, beside the program", page);

  check(entry_present(), "Add/Remove Programs entry", kUninstallKey);
  // Each of these values only has to be present and not empty; their text is printed but not
  // compared.
  for (const wchar_t* name : {L"DisplayName", L"Publisher", L"DisplayVersion"}) {
    const std::wstring value = entry_value(name);
    check(!value.empty(), "entry " + utf8(name), value);
  }
  const std::wstring icon = entry_value(L"DisplayIcon");
  // DisplayIcon may end in ",index", so everything before the last comma is compared with the
  // program. Without a comma, rfind gives npos and substr keeps the whole value.
  check(same_path(icon.substr(0, icon.rfind(L',')), program), "entry DisplayIcon is the program",
        icon);
  const std::wstring uninstall = entry_value(L"UninstallString");
  // UninstallString must be exactly the uninstaller's path in double quotes.
  check(same_path(uninstall, L"\"" + uninstaller + L"\""),
        "entry UninstallString is the uninstaller", uninstall);

  const std::wstring link_path = shortcut_path();
  Shortcut link;
  check(read_shortcut(link_path, link), "Start-menu shortcut", link_path);
  check(same_path(link.target, program), "the shortcut starts the program", link.target);
  check(same_path(link.icon, program) && link.icon_index == 0,
        "the shortcut shows the program's icon",
        link.icon + L"," + std::to_wstring(link.icon_index));

  // The program is started only when the shortcut named an existing file, so a broken shortcut is
  // reported by the checks above and not again as a failed start.
  if (!link.target.empty() && exists(link.target)) start_and_close_with_esc(link.target);
}

void uninstall_and_check_removed(const std::wstring& folder) {
  // Non-const because CreateProcessW may write into the command buffer.
  std::wstring command = entry_value(L"QuietUninstallString");
  check(!command.empty(), "entry QuietUninstallString", command);
  if (command.empty()) return;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &si, &pi);
  check(started, "the uninstaller starts", command);
  if (!started) return;
  Handle process(pi.hProcess), thread(pi.hThread);
  ::WaitForSingleObject(process.get(), 60000);

  // The uninstaller hands over to a copy of itself in the temporary folder and returns at once;
  // the copy does the work.
  const std::wstring link_path = shortcut_path();
  // Polls up to 600 times with 100 ms between rounds, about a minute, until the folder, the
  // shortcut and the entry are all gone. The first round checks without sleeping.
  bool folder_gone = false, link_gone = false, entry_gone = false;
  for (int i = 0; i < 600 && !(folder_gone && link_gone && entry_gone); ++i) {
    if (i) ::Sleep(100);
    folder_gone = !exists(folder);
    link_gone = !exists(link_path);
    entry_gone = !entry_present();
  }
  check(folder_gone, "the program's folder is gone", folder);
  check(link_gone, "the Start-menu shortcut is gone", link_path);
  check(entry_gone, "the Add/Remove Programs entry is gone", kUninstallKey);
}

}  // namespace

// Exits with 2 for wrong arguments, kept apart from the 1 that means failed checks. ComScope lives
// for the whole run, so COM is ready when the shortcut is read.
int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: install_check installed|uninstall <folder>\n");
    return 2;
  }
  ComScope com;
  const std::wstring mode = argv[1], folder = argv[2];
  if (mode == L"installed") {
    check_installed(folder);
  } else if (mode == L"uninstall") {
    uninstall_and_check_removed(folder);
  } else {
    std::fprintf(stderr, "unknown mode\n");
    return 2;
  }
  return failures ? 1 : 0;
}
