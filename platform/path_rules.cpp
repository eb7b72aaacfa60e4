/*
 * Implements the pure path rules: where an extension starts, a POSIX path's folder, collapsing
 * separator runs and a case-folding key. fold_case steps through text with a local UTF-8 decoder
 * that rejects overlong forms, surrogates and values above U+10FFFF, so malformed bytes are copied
 * unchanged rather than folded.
 */
#include "platform/path_rules.h"

#include "platform/case_fold.h"
#include "platform/utf8.h"

namespace orvane {
namespace {

struct Utf8 {
  char32_t code = 0;
  std::size_t length = 0;  // 0: no well-formed character starts here
};

// The UTF-8 character that starts at `at` (never an ASCII byte).
Utf8 decode_utf8(std::string_view s, std::size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  // Bytes C0, C1, F5 and above, and lone trail bytes get length 0; overlong E0 and F0 forms pass
  // here and are caught by `least` below.
  const std::size_t length = b >= 0xF0 && b <= 0xF4  ? 4
                             : b >= 0xE0             ? 3
                             : b >= 0xC2 && b < 0xE0 ? 2
                                                     : 0;
  if (length == 0 || at + length > s.size()) return {};
  // Keeps the payload bits of the lead byte: for "é" (C3 A9), 0xC3 & 0x1F = 3, then (3 << 6) |
  // 0x29 = 0xE9.
  char32_t code = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto t = static_cast<unsigned char>(s[at + k]);
    if ((t & 0xC0) != 0x80) return {};
    code = (code << 6) | (t & 0x3F);
  }
  // An overlong form decodes below its length's minimum: E0 80 80 gives 0, under 0x800, and is
  // rejected.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

}  // namespace

std::size_t last_dot_extension(std::string_view item, char separator,
                               bool (*is_lead_byte)(unsigned char)) {
  std::size_t dot = std::string_view::npos;
  std::size_t i = 0;
  while (i < item.size()) {
    const auto b = static_cast<unsigned char>(item[i]);
    if (is_lead_byte(b) && i + 1 < item.size()) {
      i += 2;
      continue;
    }
    // A later space or separator cancels the dot: "a.b c" returns 5 (its size), while "x.tar.gz"
    // returns 5.
    if (item[i] == separator || item[i] == ' ') {
      dot = std::string_view::npos;
    } else if (item[i] == '.') {
      dot = i;
    }
    ++i;
  }
  return dot == std::string_view::npos ? item.size() : dot;
}

std::string posix_folder_of(std::string_view path) {
  // "a" has no '/', so it becomes "./"; "/a" gives "/".
  const std::string_view folder = folder_with_separator(path, '/', no_lead_bytes);
  return folder.empty() ? std::string("./") : std::string(folder);
}

std::string collapse_separators(std::string_view path, char separator) {
  std::string out;
  out.reserve(path.size());
  for (const char c : path)
    if (c != separator || out.empty() || out.back() != separator) out += c;
  return out;
}

}  // namespace orvane

namespace orvane {

std::string fold_case(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      key += static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
      ++i;
      continue;
    }
    // A UTF-8 sequence is folded as one character; bytes that form none are kept as they are.
    const Utf8 c = decode_utf8(text, i);
    if (c.length == 0) {
      // One byte is copied, so the next byte is tried as the start of its own character.
      key += text[i++];
      continue;
    }
    append_utf8(fold_code_point(c.code), key);
    i += c.length;
  }
  return key;
}

}  // namespace orvane
