// The entry search the scan relies on: start / next over a caller-owned handle, with the
// attribute-mask filter applied to the word delivered with each entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace orvane {

// The caller-owned variable that holds an open listing, if any, the attribute word that came with
// the entry it gave last, and why the last search could not be opened or broke off.
struct SearchHandle {
  std::unique_ptr<FolderListing> open;
  std::uint32_t attributes = 0;
  Reason failure;
};

// Closes a search still held in `handle`, opens one over the folder `folder` and gives the first
// entry that passes the filter. The empty Text (and an empty handle) when it cannot be opened or
// has none; `handle.failure` then says why it could not be opened or broke off, and is fine when
// the folder was read to its end.
std::string search_start(FileSystem& fs, const std::string& folder, std::uint32_t mask,
                         SearchHandle& handle);
// The following entry that passes the filter; the empty Text when the handle holds no search.
// At the end of the folder, or on a failure, the search is closed and the handle emptied;
// `handle.failure` says why when it was a failure.
std::string search_next(std::uint32_t mask, SearchHandle& handle);

}  // namespace orvane
