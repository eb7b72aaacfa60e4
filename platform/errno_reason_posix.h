// What the system's error numbers mean for the program's user: the reason a file could not be
// read, written or named, decided by what was being done when the system refused.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace orvane::errno_reason {

// An error number met while the source was being opened or read.
Reason at_source(int e);
// An error number met while the target, or its folder, was being written.
Reason at_target(int e);
// An error number met while a name was being made at `path` (a folder made, a copy renamed to
// its name). A file system that cannot hold a name says so in its own way: the kernel's FAT and
// exFAT drivers with EINVAL, fusefat with EPERM, exfat-fuse with ENOENT. Where the folder is there
// and nothing stands at the name, those mean the name itself was refused.
Reason at_new_name(int e, const std::string& path);

}  // namespace orvane::errno_reason
