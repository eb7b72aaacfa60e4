// How names are folded for comparing them as a case-insensitive file system does (exFAT, FAT,
// NTFS, ext4 with casefold). The walk over the text is a text rule (path_rules.cpp); the case
// mapping of one character comes from the system's Unicode tables, one implementation per
// operating system (case_fold_posix.cpp, case_fold_win32.cpp).
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The character `c` (a Unicode scalar value beyond ASCII) lowered, then raised, so that letters
// such as the Kelvin sign or the long s meet their ASCII kin; `c` itself where it has no case or
// the system has no table.
char32_t fold_code_point(char32_t c);

// `text` (UTF-8) with every character folded: ASCII letters raised, each well-formed UTF-8
// sequence folded as one character by fold_code_point, and bytes that form no character kept as
// they are, so that no two such names meet by accident. Equal results for every spelling a
// case-insensitive file system takes as one name; folding more than a file system does is
// harmless to callers that only use the result to be careful.
std::string fold_case(std::string_view text);

}  // namespace orvane
