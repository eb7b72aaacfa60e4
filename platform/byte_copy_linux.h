// Copying a file's bytes on Linux: a clone of the source's blocks where the file system shares
// them (FICLONE), else a copy inside the kernel (copy_file_range), else through a buffer.
#pragma once

#include <sys/stat.h>

#include <vector>

#include "platform/file_system.h"

namespace orvane {

// The ways of copying a file's bytes the kernel may offer between two file systems; one it
// refused once is not tried again between them.
struct CopyWays {
  bool clone = true;      // FICLONE: the target shares the source's blocks
  bool in_kernel = true;  // copy_file_range
};

// Copies all bytes of `in` (at offset 0) to the empty file `out`, by the first of the ways still
// open in `ways`; a way the kernel refuses is marked off there. `buffer` is the caller's, kept
// from copy to copy. Why not, where the bytes could not all be copied.
Reason copy_contents(int in, int out, const struct stat& in_stat, CopyWays& ways,
                     std::vector<char>& buffer);

}  // namespace orvane
