// The case mapping of one character as Windows maps names: CharLowerBuffW, then CharUpperBuffW,
// on its UTF-16 form.
#include <windows.h>

#include "platform/case_fold.h"

namespace orvane {

char32_t fold_code_point(char32_t c) {
  wchar_t units[2];
  DWORD count = 1;
  if (c >= 0x10000) {
    units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(c);
  }
  ::CharLowerBuffW(units, count);
  ::CharUpperBuffW(units, count);
  if (count == 2) {
    if (units[0] < 0xD800 || units[0] > 0xDBFF || units[1] < 0xDC00 || units[1] > 0xDFFF) return c;
    return 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) +
           (static_cast<char32_t>(units[1]) - 0xDC00);
  }
  return static_cast<char32_t>(units[0]);
}

}  // namespace orvane
