// The ANSI code page a Win32 test program runs under, and names that a layer working in that code
// page would break. win32_tests carry the program's manifest, whose code page is UTF-8 where
// Windows honours it; win32_before_1903_tests carry the manifest without that setting and keep
// the locale's code page (936, GBK, or 1252), as Windows 7 to 10 before version 1903 run the
// program. The program's text is UTF-8 under both.
#pragma once

#include <cstdlib>
#include <string>

namespace orvane::testing {

// The ANSI code page the run expects (ORVANE_EXPECT_ACP; UTF-8 without it).
inline unsigned expected_ansi_code_page() {
  const char* named = std::getenv("ORVANE_EXPECT_ACP");
  return named ? static_cast<unsigned>(std::atoi(named)) : 65001u;
}

// "乗": in GBK its second byte is the byte of "\". "表": in GBK a plain pair. Both in UTF-8,
// three bytes each, none of them "\", "." or a space.
inline const std::string kJou = "\xE4\xB9\x97";
inline const std::string kBiao = "\xE8\xA1\xA8";

}  // namespace orvane::testing
