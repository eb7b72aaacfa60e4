// Conversions between the program's byte strings (the ANSI code page: UTF-8 where Windows honours
// the manifest's activeCodePage) and the wide strings of the W calls, for every layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace orvane {

// `bytes` in code page `code_page` as a wide string.
inline std::wstring wide_from(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = static_cast<int>(bytes.size());
  const int size = ::MultiByteToWideChar(code_page, 0, bytes.data(), n, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) ::MultiByteToWideChar(code_page, 0, bytes.data(), n, wide.data(), size);
  return wide;
}

// `wide` in the ANSI code page; characters the code page lacks become "?", as the ANSI calls
// hand them back.
inline std::string ansi_from(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = static_cast<int>(wide.size());
  const int size = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace orvane
