// One table of names and path lengths for the Windows tests: names of many scripts (none of which
// one ANSI code page holds all of, one beyond the BMP and beyond GBK), and files whose full paths
// pass MAX_PATH by far. Every one of them must be listed and sorted whole.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/wide_text_win32.h"
#include "testing/support_win32.h"

namespace orvane::testing {

struct NamedFile {
  std::string folder;     // under the source folder; empty for the folder itself
  std::string name;       // the file's name, UTF-8
  std::string extension;  // the folder it is sorted into
};

// Folders under `root` that bring the full path of `name` in them to about `length` UTF-16 units:
// segments of 100 ASCII letters, the last one made with `script` (a character repeated, 80 at
// most, so that no name passes the 255 bytes the Linux file systems under Wine take) and cut to
// fit.
inline std::string deep_folder(const std::string& root, const std::string& name, std::size_t length,
                               const std::string& script) {
  const auto units = [](const std::string& s) { return wide_from_utf8(s).size(); };
  std::string folder;
  for (char letter = 'a';; ++letter) {
    const std::size_t used = units(root + "\\" + folder + "\\" + name);
    if (used + 80 >= length) break;
    folder += std::string(std::min<std::size_t>(100, length - used - 40), letter) + "\\";
  }
  std::string last;
  while (units(root + "\\" + folder + last + "\\" + name) < length && units(last) < 80)
    last += script;
  return folder + last;
}

// The table, with the deep folders made for `root`.
inline std::vector<NamedFile> names_table(const std::string& root) {
  return {
      {"", "readme.txt", "txt"},
      {"", "中文.txt", "txt"},
      {"", "\xF0\xA0\x80\x80.txt", "txt"},  // 𠀀: beyond the BMP and beyond GBK
      {"", "한국어.md", "md"},
      {"", "日本語のファイル.csv", "csv"},
      {"", "🎉.jpg", "jpg"},
      {"", "Ελληνικά.doc", "doc"},
      {"", "café.pdf", "pdf"},
      {deep_folder(root, "三百.log", 300, "x"), "三百.log", "log"},
      {deep_folder(root, "六百.dat", 600, "长"), "六百.dat", "dat"},
  };
}

inline std::string path_of(const std::string& root, const NamedFile& f) {
  return root + "\\" + (f.folder.empty() ? "" : f.folder + "\\") + f.name;
}

// Writes every file of the table under `root`, each holding its own name; false when one could
// not be made.
inline bool make_names(const std::string& root, const std::vector<NamedFile>& files) {
  for (const NamedFile& f : files) {
    std::string folder = root;
    std::size_t start = 0;
    while (start < f.folder.size()) {
      std::size_t end = f.folder.find('\\', start);
      if (end == std::string::npos) end = f.folder.size();
      folder += '\\';
      folder.append(f.folder, start, end - start);
      if (!exists(folder) && !make_folder(folder)) return false;
      start = end + 1;
    }
    if (!write_file(path_of(root, f), f.name)) return false;
  }
  return true;
}

// What the destination holds once every file of the table is sorted into it.
inline std::map<std::string, std::string> sorted_names(const std::vector<NamedFile>& files) {
  std::map<std::string, std::string> out;
  for (const NamedFile& f : files) {
    out[f.extension + "\\"] = "";
    out[f.extension + "\\" + f.name] = f.name;
  }
  return out;
}

}  // namespace orvane::testing
