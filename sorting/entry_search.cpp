#include "sorting/entry_search.h"

namespace orvane {

std::string search_start(FileSystem& fs, const std::string& folder, std::uint32_t mask,
                         SearchHandle& handle) {
  handle.open.reset();
  handle.failure = {};
  handle.open = fs.open_listing(folder, handle.failure);
  return search_next(mask, handle);
}

std::string search_next(std::uint32_t mask, SearchHandle& handle) {
  if (!handle.open) return {};
  std::string name;
  while (handle.open->next(name, handle.attributes)) {
    // An empty name could not be told from the end of the search; no system delivers one.
    if ((handle.attributes & mask) != 0 && !name.empty()) return name;
  }
  handle.failure = handle.open->failure();
  handle.open.reset();
  handle.attributes = 0;
  return {};
}

}  // namespace orvane
