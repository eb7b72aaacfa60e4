// Where the page the credit line opens lies. The page ships with the program: on Linux in the
// package's documentation folder (../share/doc/orvane from the program's folder), on Windows
// beside orvane.exe; the build puts a copy beside the program, so that a program run from the
// build folder finds one as well.
#pragma once

#include <filesystem>
#include <optional>

namespace orvane {

// The page for a program in `program_folder`, if it is there as a file. Linux: the installed
// page, else the one beside the program. Windows: the one beside the program.
std::optional<std::filesystem::path> credit_page_near(const std::filesystem::path& program_folder);

// The page for this process's own executable.
std::optional<std::filesystem::path> credit_page();

}  // namespace orvane
