/*
 * Finds the credit page on Linux: credit_page reads the executable's path from the /proc/self/exe
 * link, and credit_page_near tries the installed location first, then the program's own folder.
 */
#include <system_error>

#include "window/contract/controls.h"
#include "window/contract/credit_page.h"

namespace orvane {

namespace fs = std::filesystem;

std::optional<fs::path> credit_page_near(const fs::path& program_folder) {
  const fs::path installed =
      (program_folder / ORVANE_CREDIT_PAGE_FROM_PROGRAM / kCreditPage).lexically_normal();
  for (const fs::path& page : {installed, program_folder / kCreditPage}) {
    std::error_code error;
    // A check that fails counts as no file, so the next candidate is tried.
    if (fs::is_regular_file(page, error)) return page;
  }
  return std::nullopt;
}

std::optional<fs::path> credit_page() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return credit_page_near(program.parent_path());
}

}  // namespace orvane
