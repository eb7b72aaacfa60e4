// Names and the extension each must give, written with "/" between folders. The Windows build
// runs the same table, with "\" in place of "/", against the system's own extension call, so
// both builds sort the same names into the same folders.
#pragma once

#include <array>
#include <string_view>

namespace orvane::testing {

struct ExtensionCase {
  std::string_view item;
  std::string_view extension;  // from the dot to the end; empty for none
};

inline constexpr std::array<ExtensionCase, 18> kExtensionCases = {{
    {"/src/README", ""},
    {"/src/archive.tar.gz", ".gz"},
    {"/src/.bashrc", ".bashrc"},
    {"/src/name.", "."},
    {"/src/a.b c", ""},
    {"/src/dir.d/file", ""},
    {"/src/photo.JPG", ".JPG"},
    {"/src/a b.txt", ".txt"},
    {"/src/report.pdf ", ""},
    {"/src/x.d/y.e/z", ""},
    {"/src/\xe6\x96\x87\xe4\xbb\xb6.doc", ".doc"},
    {"noseparator.md", ".md"},
    // UTF-8 names: no byte of a character of more than one byte is a separator, a dot or a space.
    {"/src/\xe4\xb8\xad.txt", ".txt"},                            // 中.txt
    {"/src/\xe7\x85\xa7\xe7\x89\x87.JPG", ".JPG"},                // 照片.JPG
    {"/src/notes.\xf0\x9f\x8e\x89", ".\xf0\x9f\x8e\x89"},         // notes.🎉
    {"/src/party\xf0\x9f\x8e\x89", ""},                           // party🎉
    {"/src/\xc3\xbc.Jpg", ".Jpg"},                                // ü.Jpg
    {"/src/\xed\x95\x9c.\xea\xb5\xad.\xec\x96\xb4.txt", ".txt"},  // 한.국.어.txt
}};

}  // namespace orvane::testing
