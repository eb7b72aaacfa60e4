#include "platform/long_path_win32.h"

#include <windows.h>

#include "platform/wide_text_win32.h"

namespace orvane {
namespace {

bool separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool drive_letter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Appends the segments of `rest` to `out`, whose first `root` units are the root with its
// separator: runs of separators read as one, "." dropped, ".." back one segment but not past the
// root.
void append_segments(std::wstring& out, std::size_t root, std::wstring_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && separator(rest[i])) ++i;
    std::size_t end = i;
    while (end < rest.size() && !separator(rest[end])) ++end;
    const std::wstring_view segment = rest.substr(i, end - i);
    i = end;
    if (segment.empty() || segment == L".") continue;
    if (segment == L"..") {
      const std::size_t cut = out.rfind(L'\\');
      out.resize(cut == std::wstring::npos || cut < root ? root : cut);
      continue;
    }
    if (out.size() > root) out += L'\\';
    out += segment;
  }
}

// The extended form of an absolute wide path, or empty when `wide` is none.
std::wstring extended(std::wstring_view wide) {
  // "C:\..." and the bare "C:".
  if (wide.size() >= 2 && drive_letter(wide[0]) && wide[1] == L':' &&
      (wide.size() == 2 || separator(wide[2]))) {
    std::wstring out = L"\\\\?\\";
    out += wide.substr(0, 2);
    out += L'\\';
    const std::size_t root = out.size();
    append_segments(out, root, wide.substr(2));
    return out;
  }
  // "\\server\share\...": the server and the share are the root.
  if (wide.size() > 2 && separator(wide[0]) && separator(wide[1]) && !separator(wide[2])) {
    std::wstring_view rest = wide.substr(2);
    std::wstring out = L"\\\\?\\UNC\\";
    for (int part = 0; part < 2; ++part) {
      while (!rest.empty() && separator(rest.front())) rest.remove_prefix(1);
      std::size_t end = 0;
      while (end < rest.size() && !separator(rest[end])) ++end;
      if (end == 0) return {};  // no share named
      out += rest.substr(0, end);
      out += L'\\';
      rest.remove_prefix(end);
    }
    const std::size_t root = out.size();
    append_segments(out, root, rest);
    return out;
  }
  return {};
}

}  // namespace

std::wstring system_path(std::string_view path) {
  const std::wstring wide = wide_from_utf8(path);
  if (wide.size() >= 4 && separator(wide[0]) && separator(wide[1]) &&
      (wide[2] == L'?' || wide[2] == L'.') && separator(wide[3]))
    return wide;
  if (std::wstring out = extended(wide); !out.empty()) return out;
  // Relative ("a\b"), rooted on the current drive ("\a") or relative on a drive ("C:a"): the
  // system knows the current folders.
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return wide;
  full.resize(length);
  if (std::wstring out = extended(full); !out.empty()) return out;
  return wide;
}

}  // namespace orvane
