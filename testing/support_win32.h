// Temporary folders and files for the tests under Windows. Paths are UTF-8, as the program holds
// them, and reach the system through its wide calls in the extended-length form, at any length
// and whatever the ANSI code page.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/long_path_win32.h"
#include "platform/wide_text_win32.h"

namespace orvane::testing {

inline std::wstring wide(const std::string& path) {
  return system_path(path);
}

// A fresh folder under the temporary folder, removed with what it holds at the end.
class Win32TempDir {
 public:
  Win32TempDir() {
    wchar_t base[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, base);
    static int counter = 0;
    path_ = utf8_from(base) + "orvane-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(::GetTickCount64()) + "-" + std::to_string(++counter);
    if (!path_.empty() && path_.back() == '\\') path_.pop_back();
    path_ = utf8_from(wide(path_)).substr(4);  // the temporary folder's path read plainly
    ::CreateDirectoryW(wide(path_).c_str(), nullptr);
  }
  ~Win32TempDir() { remove(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rest) const { return path_ + "\\" + rest; }

  static void remove(const std::string& path) {
    WIN32_FIND_DATAW d;
    HANDLE h = ::FindFirstFileW(wide(path + "\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = utf8_from(d.cFileName);
        if (name == "." || name == "..") continue;
        const std::string p = path + "\\" + name;
        ::SetFileAttributesW(wide(p).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          remove(p);
        } else {
          ::DeleteFileW(wide(p).c_str());
        }
      } while (::FindNextFileW(h, &d));
      ::FindClose(h);
    }
    ::RemoveDirectoryW(wide(path).c_str());
  }

 private:
  std::string path_;
};

// Writes `content` to a file opened by `h` (taken and closed), reporting whether all of it went.
inline bool write_all(HANDLE h, const std::string& content) {
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  ::CloseHandle(h);
  return ok && written == content.size();
}

// Everything the file opened by `h` holds (the handle is taken and closed), or "<missing>".
inline std::string read_all(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  ::CloseHandle(h);
  return out;
}

inline bool write_file(const std::string& path, const std::string& content) {
  return write_all(::CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_ARCHIVE, nullptr),
                   content);
}

inline std::string read_file(const std::string& path) {
  return read_all(::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
}

inline bool make_folder(const std::string& path) {
  return ::CreateDirectoryW(wide(path).c_str(), nullptr) != 0;
}

inline bool set_attributes(const std::string& path, DWORD attributes) {
  return ::SetFileAttributesW(wide(path).c_str(), attributes) != 0;
}

inline DWORD attributes(const std::string& path) {
  return ::GetFileAttributesW(wide(path).c_str());
}

// Writes `content` to the file at the wide path `path`, whatever the ANSI code page can spell.
inline bool write_wide_file(const std::wstring& path, const std::string& content) {
  return write_all(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_ARCHIVE, nullptr),
                   content);
}

inline std::string read_wide_file(const std::wstring& path) {
  return read_all(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr));
}

// tree() read through the wide calls, each path in upper case (the file system ignores case).
inline std::map<std::wstring, std::string> wide_tree(const std::wstring& root,
                                                     const std::wstring& prefix = L"") {
  std::map<std::wstring, std::string> out;
  WIN32_FIND_DATAW d;
  HANDLE h = ::FindFirstFileW((root + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = d.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring key = prefix + name;
    ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[key + L"\\"] = "";
      out.merge(wide_tree(root + L"\\" + name, key + L"\\"));
    } else {
      out[key] = read_wide_file(root + L"\\" + name);
    }
  } while (::FindNextFileW(h, &d));
  ::FindClose(h);
  return out;
}

inline bool exists(const std::string& path) {
  return attributes(path) != INVALID_FILE_ATTRIBUTES;
}

// Every file and folder under `root` by its path relative to it: a file with its contents, a
// folder with a trailing separator and no contents. Temporaries show up like any other file.
inline std::map<std::string, std::string> tree(const std::string& root,
                                               const std::string& prefix = "") {
  std::map<std::string, std::string> out;
  WIN32_FIND_DATAW d;
  HANDLE h = ::FindFirstFileW(wide(root + "\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string name = utf8_from(d.cFileName);
    if (name == "." || name == "..") continue;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[prefix + name + "\\"] = "";
      out.merge(tree(root + "\\" + name, prefix + name + "\\"));
    } else {
      out[prefix + name] = read_file(root + "\\" + name);
    }
  } while (::FindNextFileW(h, &d));
  ::FindClose(h);
  return out;
}

// The characters of `text` that `font` has no glyph for (GetGlyphIndicesW: what the font itself
// draws, the system's font linking not counted on). Line breaks and other control characters are
// not drawn and not counted.
inline std::wstring without_glyph(HFONT font, const std::wstring& text) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, font);
  std::vector<WORD> glyphs(text.size());
  ::GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                     GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  std::wstring missing;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (glyphs[i] == 0xFFFF && text[i] >= L' ') missing += text[i];
  return missing;
}

// A dialog (class #32770) of the given thread, for another thread to find; null when there is
// none.
inline HWND find_own_dialog(DWORD thread) {
  HWND found = nullptr;
  for (HWND w = ::FindWindowW(L"#32770", nullptr); w && !found;
       w = ::FindWindowExW(nullptr, w, L"#32770", nullptr))
    if (::GetWindowThreadProcessId(w, nullptr) == thread) found = w;
  return found;
}

// The DPI the test run expects the screen to have (ORVANE_EXPECT_DPI; 96 without it).
inline int expected_dpi() {
  const char* dpi = std::getenv("ORVANE_EXPECT_DPI");
  return dpi ? std::atoi(dpi) : 96;
}

// A window's text read as wide text.
inline std::wstring window_text(HWND h) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The Wine path of the small volume the test fixture mounts (a 1 MiB tmpfs), or nothing when it
// is not there: not named, or not small (the fixture could not mount it).
inline std::string small_volume() {
  const char* named = std::getenv("ORVANE_SMALL_VOLUME");
  if (!named) return {};
  std::string path = named;
  std::replace(path.begin(), path.end(), '/', '\\');
  ULARGE_INTEGER available, total, free;
  if (!::GetDiskFreeSpaceExW(wide_from_utf8(path + "\\").c_str(), &available, &total, &free))
    return {};
  return total.QuadPart <= (std::uint64_t{4} << 20) ? path : std::string();
}

}  // namespace orvane::testing
