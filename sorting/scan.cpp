#include "sorting/scan.h"

#include <optional>
#include <utility>
#include <vector>

#include "sorting/closing_message.h"
#include "sorting/entry_search.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

// A folder on the current line of descent. Its identity is read only when a folder link has to
// be checked against it, so that ordinary trees cost nothing more.
struct Ancestor {
  const std::string* path;
  bool known = false;
  std::optional<FileId> id;
};

struct Scan {
  FileSystem& fs;
  const FileListSink& sink;
  const std::function<void()>& each_folder;
  std::vector<Ancestor> line;
  std::vector<Unread> unread;

  // A folder, or an entry of unknown kind, whose files could not be listed. Folders the system
  // keeps for itself at a volume's root are passed over without a word.
  void could_not_read(const std::string& path, const Reason& why) {
    if (why.why != Why::kKeptBySystem) unread.push_back({path, why});
  }

  // True when the folder link at `path` leads back to a folder being scanned: descending it
  // would list the same files again, and two such links would never end.
  bool leads_into_line(const std::string& path) {
    const std::optional<FileId> id = fs.identity(path);
    if (!id) return false;
    for (Ancestor& a : line) {
      if (!a.known) {
        a.id = fs.identity(*a.path);
        a.known = true;
      }
      if (a.id == id) return true;
    }
    return false;
  }

  void folder(const std::string& path) {
    struct Subfolder {
      std::string name;
      bool linked;
    };
    std::vector<Subfolder> subfolders;

    if (each_folder) each_folder();
    SearchHandle search;
    std::string name = search_start(fs, path, attr::kListed, search);
    while (!name.empty()) {
      std::string entry = fs.child(path, name);
      Reason why;
      const std::uint32_t word = fs.attributes(entry, why);
      if (word == attr::kInvalid) {
        could_not_read(entry, why);
      } else if (word & attr::kDirectory) {
        subfolders.push_back({std::move(name), (search.attributes & attr::kReparsePoint) != 0});
      } else {
        sink(entry);
      }
      name = search_next(attr::kListed, search);
    }
    if (!search.failure.ok()) could_not_read(path, search.failure);

    line.push_back({&path, false, std::nullopt});
    for (const Subfolder& sub : subfolders) {
      if (sub.name == "." || sub.name == "..") continue;
      const std::string sub_path = fs.child(path, sub.name);
      if (sub.linked && leads_into_line(sub_path)) continue;
      folder(sub_path);
    }
    line.pop_back();
  }
};

}  // namespace

std::vector<Unread> 列出文件(const std::string& folder, FileSystem& fs, const FileListSink& sink,
                             const std::function<void()>& each_folder) {
  Scan scan{fs, sink, each_folder, {}, {}};
  scan.folder(folder);
  return std::move(scan.unread);
}

void 提取文件名按钮_被单击(ControlOps& ui, FileSystem& fs) {
  ui.clear(控件::列表框1);
  const std::vector<Unread> unread = 列出文件(
      ui.caption(控件::标签1), fs,
      [&ui](const std::string& path) { ui.add_item(控件::列表框1, path); },
      [&ui] { ui.keep_alive(); });
  const bool none = ui.item_text(控件::列表框1, 0).empty();
  if (!unread.empty()) {
    std::vector<Unsorted> named;
    named.reserve(unread.size());
    for (const Unread& u : unread) named.push_back({u.path, reason_words(u.reason, fs)});
    const ClosingMessage m =
        scan_message(static_cast<std::size_t>(ui.item_count(控件::列表框1)), named);
    ui.message_box(m.message, m.details);
  } else if (none) {
    ui.message_box(native_text(kMessageNoFiles), {});
  }
  if (none) {
    ui.set_disabled(控件::保存到按钮, 1);
    ui.set_caption(控件::标签2, "");
    ui.set_disabled(控件::开始分类按钮, 1);
    return;
  }
  ui.set_disabled(控件::保存到按钮, 0);
}

}  // namespace orvane
