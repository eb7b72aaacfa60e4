// The program's own path is read as wide text, so the page is found whatever the ANSI code page
// and whatever characters the folder's name holds.
#include <windows.h>

#include <string>
#include <system_error>

#include "window/contract/controls.h"
#include "window/contract/credit_page.h"

namespace orvane {

namespace fs = std::filesystem;

std::optional<fs::path> credit_page_near(const fs::path& program_folder) {
  const fs::path page = program_folder / kCreditPage;
  std::error_code error;
  if (fs::is_regular_file(page, error)) return page;
  return std::nullopt;
}

std::optional<fs::path> credit_page() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(program.size());
    const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), size);
    if (length == 0) return std::nullopt;
    if (length < size) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);  // cut off: try again with more room
  }
  return credit_page_near(fs::path(program).parent_path());
}

}  // namespace orvane
