// The classification run: the click handler of the start button.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"
#include "window/contract/control_ops.h"

namespace orvane {

// Copies, or moves when the check box is ticked, every listed file into the folder of its
// extension under the destination, advancing the progress bar, and reports the end: which files
// were not sorted, and why.
void 分类文件(ControlOps& ui, FileSystem& fs);

// The name of the folder `item` is sorted into: its extension without the dot; empty when it has
// none (or only a dot), so that it goes into the destination itself.
std::string extension_folder(FileSystem& fs, const std::string& item);

// The name the run gives a file whose own `name` is taken at its target: " (n)" before its
// extension (which starts at `extension`), or at its end when the extension is all of the name
// or there is none: "IMG_0001 (2).JPG", "changelog.Debian (2).gz", "copyright (2)",
// ".bashrc (2)".
std::string numbered_name(const std::string& name, std::size_t extension, unsigned n);

}  // namespace orvane
