// The case mapping of one character from the C library's Unicode tables (the C.UTF-8 locale,
// whatever locale the program runs in).
#include <locale.h>
#include <wctype.h>

#include "platform/case_fold.h"

namespace orvane {

char32_t fold_code_point(char32_t c) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!utf8) return c;
  const wint_t lower = ::towlower_l(static_cast<wint_t>(c), utf8);
  return static_cast<char32_t>(::towupper_l(lower, utf8));
}

}  // namespace orvane
