// The program's texts in the ANSI code page, so that the A calls show them right.
#include <windows.h>

#include "platform/wide_text_win32.h"
#include "window/contract/texts.h"

namespace orvane {

std::string native_text(std::string_view utf8) {
  return ansi_from(wide_from(CP_UTF8, utf8));
}

}  // namespace orvane
