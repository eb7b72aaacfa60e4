// The ANSI code page a Win32 test program runs under, and names that need more than one byte a
// character in it. win32_tests carry the program's manifest, so theirs is UTF-8 as the program's
// is; win32_ansi_tests carry none and take the locale's, as on Windows before 10 version 1903
// (936, GBK, under the Chinese locale they run in).
#pragma once

#include <string>

namespace orvane::testing {

#if ORVANE_TEST_ANSI_CODE_PAGE == 936
inline constexpr unsigned kAnsiCodePage = 936;
// "乗": its second byte is the byte of "\".
inline const std::string kJou = "\x81\x5C";
// "表"
inline const std::string kBiao = "\xB1\xED";
#else
inline constexpr unsigned kAnsiCodePage = 65001;
// "乗" and "表" in UTF-8: three bytes each, none of them "\", "." or a space.
inline const std::string kJou = "\xE4\xB9\x97";
inline const std::string kBiao = "\xE8\xA1\xA8";
#endif

}  // namespace orvane::testing
