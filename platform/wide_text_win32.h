// The program's text is UTF-8 bytes on Windows as everywhere, whatever the ANSI code page; it
// becomes UTF-16 only at a wide call of the system, and what the system answers comes back as
// UTF-8. Names the system holds that are no valid UTF-16 (a lone surrogate, which NTFS takes)
// travel as the generalised UTF-8 that encodes a surrogate like any other code point, so that
// every name the system delivers reaches the same file again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace orvane {

// `wide` as UTF-8: a surrogate pair as one four-byte character, a lone surrogate as three bytes.
inline std::string utf8_from(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char16_t>(wide[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    append_utf8(c, out);
  }
  return out;
}

// `utf8` as UTF-16, the inverse of utf8_from. A byte that starts no complete sequence (text that
// never was UTF-8) becomes U+FFFD; the program itself never makes such text.
inline std::wstring wide_from_utf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t n = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 0;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool whole = n != 0 && i + n <= utf8.size();
    for (std::size_t k = 1; whole && k < n; ++k) {
      const auto t = static_cast<unsigned char>(utf8[i + k]);
      whole = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!whole || c < kLeast[n] || c > 0x10FFFF) {
      out += static_cast<wchar_t>(0xFFFD);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    i += n;
  }
  return out;
}

// How many bytes of UTF-8 the first `units` UTF-16 units of `wide` take (a pair cut in the middle
// counts as the lone surrogate it then is).
inline std::size_t utf8_length(std::wstring_view wide, std::size_t units) {
  return utf8_from(wide.substr(0, units)).size();
}

}  // namespace orvane
