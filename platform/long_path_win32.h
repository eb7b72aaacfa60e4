// The form in which the Windows layer hands a path to the system's wide calls.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// `path` (UTF-8, as the program holds it) in the extended-length form the wide calls take at any
// length: "\\?\C:\..." for a path on a drive, "\\?\UNC\server\share\..." for one on a share. That
// form is taken literally by the system, so the path is first read as the ordinary form reads it:
// "/" is a separator too, a run of separators counts as one ("E:\" joined with "\jpg"), "." goes
// and ".." takes back the segment before it, never above the drive's root or the share. A
// drive letter alone ("C:") is that drive's root, the form the scan holds a root in; a trailing
// separator is dropped except at a root. A path in the extended or device form already ("\\?\",
// "\\.\") is taken as it is. A relative path is made absolute by the system against the process's
// current folders (GetFullPathNameW), never by a guess; when that fails it goes as it is.
std::wstring system_path(std::string_view path);

}  // namespace orvane
