#include "sorting/run.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/path_rules.h"
#include "sorting/closing_message.h"

namespace orvane {
namespace {

// The files a run must not replace, and where the numbered names of each target go on.
//
// A file is kept when this run placed it (or found it already in place), or when it is itself
// on the list, under the destination, and may not have been sorted yet: replacing it would leave
// its bytes nowhere. Paths are compared the way a case-insensitive file system compares names
// (runs of separators as one, letters folded), which holds there and on FUSE file systems that
// give each spelling its own inode number; on a case-sensitive file system it only makes the run
// more careful: a name that differs from a kept one only in case is numbered too. Placed files
// are recognised by their identity as well, for the other spellings a file system may take as
// the same (accents composed or not, short names, trailing dots). Paths are kept as 64-bit hashes
// so that a million items stay small: two paths that share a hash only give a file a numbered name
// it did not need.
struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return std::hash<std::uint64_t>{}(id.index * 0x9E3779B97F4A7C15ull ^ id.volume);
  }
};

class TargetsToKeep {
 public:
  explicit TargetsToKeep(FileSystem& fs) : fs_(fs), separator_(fs.separator()) {}

  // Notes the listed items that lie under `destination`: they may stand at a target.
  void note_listed(const ControlOps& ui, int count, const std::string& destination) {
    placed_.reserve(static_cast<std::size_t>(count));
    ids_.reserve(static_cast<std::size_t>(count));
    std::string prefix = key(destination);
    if (prefix.empty() || prefix.back() != separator_) prefix += separator_;
    for (int i = 0; i < count; ++i) {
      const std::string item = key(ui.item_text(控件::列表框1, i));
      if (item.compare(0, prefix.size(), prefix) == 0) listed_.insert(hash(item));
    }
  }

  // True when a file stands at `target` that `item` must not replace. An item that is its own
  // target is left to the transfer, which finds it already in place.
  bool kept(const std::string& target, const std::string& item) const {
    const std::uint64_t h = hash(key(target));
    if (placed_.count(h)) return true;
    if (listed_.count(h) && !is_itself(target, item)) return true;
    if (ids_.empty() || !may_have_other_spellings(target)) return false;
    const auto standing = fs_.identity(target);
    return standing && ids_.count(*standing);
  }

  // Notes the file now at `target`; `id` is who it is, when the transfer said so.
  void placed(const std::string& target, std::optional<FileId> id) {
    placed_.insert(hash(key(target)));
    if (!id) id = fs_.identity(target);
    if (id) ids_.insert(*id);
  }

  // The next number to try for the numbered names of `target`: numbers below it are taken.
  unsigned& next_number(const std::string& target) {
    return next_.try_emplace(hash(key(target)), 2u).first->second;
  }

 private:
  std::string collapsed(const std::string& path) const {
    return collapse_separators(path, separator_);
  }
  std::string key(const std::string& path) const { return fs_.case_key(collapsed(path)); }
  static std::uint64_t hash(const std::string& key) { return std::hash<std::string>{}(key); }
  // Whether a file system may take another spelling than the folded one for this path: a name
  // with characters beyond ASCII (composed or decomposed accents), a short-name tilde, or a
  // trailing dot or space (which Windows drops). Only for such targets is the identity read
  // before the transfer: on FUSE file systems each such read costs a round trip.
  static bool may_have_other_spellings(const std::string& path) {
    if (!path.empty() && (path.back() == '.' || path.back() == ' ')) return true;
    for (const char c : path)
      if (static_cast<unsigned char>(c) >= 0x80 || c == '~') return true;
    return false;
  }
  // Only an exact spelling or an equal identity proves it: where neither does, the item is
  // numbered beside what may be itself rather than risk replacing another file.
  bool is_itself(const std::string& target, const std::string& item) const {
    if (collapsed(target) == collapsed(item)) return true;
    const auto a = fs_.identity(target);
    return a && a == fs_.identity(item);
  }

  FileSystem& fs_;
  const char separator_;
  std::unordered_set<std::uint64_t> placed_, listed_;
  std::unordered_set<FileId, FileIdHash> ids_;
  std::unordered_map<std::uint64_t, unsigned> next_;
};

// The files this run moved, by the folder they were in and their name. A folder link lists the
// files of its folder a second time under other paths. Once a file has been moved through one
// path, its other paths are gone, or, where the move copies across file systems and removes its
// sources at the end, still lead to the very file that was moved: either way the item was sorted
// all the same. The folder's identity is read once for a run of items from the same folder.
class MovedFiles {
 public:
  explicit MovedFiles(FileSystem& fs) : fs_(fs) {}

  // Notes that the item at `index` of the list, `name` in `folder`, was moved.
  void note(const std::string& folder, const std::string& name, int index) {
    if (const auto id = folder_id(folder)) moved_.emplace(key(*id, name), index);
  }
  // True when `item`, `name` in `folder`, is a file this run already moved under another path.
  bool already(const ControlOps& ui, const std::string& item, const std::string& folder,
               const std::string& name) {
    if (moved_.empty()) return false;
    const auto id = folder_id(folder);
    if (!id) return false;
    const auto it = moved_.find(key(*id, name));
    if (it == moved_.end()) return false;
    // The key only points at a candidate: the two paths must lead to one file, or to none.
    const auto now = fs_.identity(item);
    if (!now) {
      Reason unread;
      return fs_.attributes(item, unread) == attr::kInvalid;
    }
    return now == fs_.identity(ui.item_text(控件::列表框1, it->second));
  }

 private:
  std::optional<FileId> folder_id(const std::string& folder) {
    if (folder != last_folder_) {
      last_folder_ = folder;
      last_id_ = fs_.identity(folder);
    }
    return last_id_;
  }
  static std::uint64_t key(const FileId& id, const std::string& name) {
    const std::uint64_t h = std::hash<std::string>{}(name);
    return h ^ (id.volume * 0x9E3779B97F4A7C15ull) ^ (id.index * 0xC2B2AE3D27D4EB4Full);
  }

  FileSystem& fs_;
  std::string last_folder_;
  std::optional<FileId> last_id_;
  std::unordered_map<std::uint64_t, int> moved_;
};

// Copies or moves one item into `folder` under its own name or, when a file there must be kept
// or a folder stands there, under the first free numbered name.
Outcome sort_item(FileSystem& fs, TargetsToKeep& keep, const std::string& item,
                  const std::string& folder, const std::string& name, bool moving) {
  const auto transfer = [&](const std::string& target) {
    const Outcome o = moving ? fs.move_file(item, target) : fs.copy_file(item, target);
    if (o.carried_out()) keep.placed(target, o.placed);
    return o;
  };
  const std::string target = folder + fs.separator() + name;
  if (!keep.kept(target, item)) {
    const Outcome o = transfer(target);
    if (o.transfer != Transfer::kTargetIsFolder) return o;
  }
  const std::size_t extension = fs.extension_start(name);
  unsigned& n = keep.next_number(target);
  for (;; ++n) {
    const std::string candidate = folder + fs.separator() + numbered_name(name, extension, n);
    if (keep.kept(candidate, item)) continue;
    const Outcome o = transfer(candidate);
    if (o.transfer == Transfer::kTargetIsFolder) continue;
    if (o.carried_out()) ++n;
    return o;
  }
}

// The items a run did not carry out, by their index in the list, and why. Words are found only
// for the closing message, once the run is over.
struct NotCarriedOut {
  int index;
  Reason reason;
  bool folder;  // the reason is why the item's extension folder could not be made
};

// The closing message for the items in `left` and the moved sources in `kept`, in list order.
ClosingMessage closing_for(const ControlOps& ui, FileSystem& fs, int count,
                           const std::vector<NotCarriedOut>& left,
                           const std::vector<KeptSource>& kept) {
  std::vector<std::pair<int, Unsorted>> found;
  found.reserve(left.size() + kept.size());
  for (const NotCarriedOut& l : left) {
    std::string item = ui.item_text(控件::列表框1, l.index);
    std::string words = l.folder ? folder_reason_words(extension_folder(fs, item), l.reason, fs)
                                 : reason_words(l.reason, fs);
    found.push_back({l.index, {std::move(item), std::move(words)}});
  }
  if (!kept.empty()) {
    // A kept source is an item the run moved; it takes that item's place in the list.
    std::unordered_map<std::string, const KeptSource*> by_path;
    for (const KeptSource& k : kept) by_path.emplace(k.source, &k);
    for (int i = 0; i < count && !by_path.empty(); ++i) {
      const auto it = by_path.find(ui.item_text(控件::列表框1, i));
      if (it == by_path.end()) continue;
      found.push_back({i, {it->first, reason_words(it->second->reason, fs)}});
      by_path.erase(it);
    }
    for (const auto& [path, k] : by_path)
      found.push_back({count, {path, reason_words(k->reason, fs)}});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Unsorted> unsorted;
  unsorted.reserve(found.size());
  for (auto& f : found) unsorted.push_back(std::move(f.second));
  return closing_message(unsorted);
}

}  // namespace

std::string numbered_name(const std::string& name, std::size_t extension, unsigned n) {
  const std::size_t at = extension == 0 ? name.size() : extension;
  return name.substr(0, at) + " (" + std::to_string(n) + ")" + name.substr(at);
}

std::string extension_folder(FileSystem& fs, const std::string& item) {
  const std::size_t dot = fs.extension_start(item);
  return dot + 1 < item.size() ? item.substr(dot + 1) : std::string();
}

void 分类文件(ControlOps& ui, FileSystem& fs) {
  ui.set_position(控件::进度条1, 0);
  const std::string destination = ui.caption(控件::标签2);
  const int count = ui.item_count(控件::列表框1);
  ui.set_maximum(控件::进度条1, count);

  const std::string separator(1, fs.separator());
  const auto lead_byte = [&fs](unsigned char b) { return fs.is_lead_byte(b); };
  TargetsToKeep keep(fs);
  keep.note_listed(ui, count, destination);
  MovedFiles moved(fs);
  std::vector<NotCarriedOut> left;  // items not carried out: their files are still where they were

  for (int i = 0; i < count; ++i) {
    const std::string item = ui.item_text(控件::列表框1, i);
    const std::string extension = extension_folder(fs, item);
    const std::string folder_path = destination + separator + extension;
    // An item without extension goes into the destination itself, which the run never makes: it
    // was chosen as a folder that stood, and one gone since (removed, or a stick pulled out from
    // under its mount point) must not be made again on whatever disk holds its path now.
    const Reason folder = extension.empty() ? Reason{} : fs.create_folder(folder_path);
    const std::string name = file_name_of(item, fs.separator(), lead_byte);
    const bool moving = ui.ticked(控件::选择框1) != 0;
    const std::string source_folder(moving ? folder_with_separator(item, fs.separator(), lead_byte)
                                           : std::string_view());
    // Reached through a folder link after it was moved under another path: sorted already.
    if (!moving || !moved.already(ui, item, source_folder, name)) {
      const Outcome outcome = sort_item(fs, keep, item, folder_path, name, moving);
      if (outcome.carried_out() && moving) moved.note(source_folder, name, i);
      // Where the folder could not be made, that is why its items could not go into it.
      if (!outcome.carried_out())
        left.push_back({i, folder.ok() ? outcome.reason : folder, !folder.ok()});
    }
    ui.keep_alive();
    // Up to the bar's limit one step per item, read back from the bar; beyond it, the true
    // fraction of the run, so that the bar is full at the last item and not long before.
    if (count <= ProgressValues::kLimit)
      ui.set_position(控件::进度条1, ui.position(控件::进度条1) + 1);
    else
      ui.set_position(控件::进度条1, ProgressValues::position_for(i + 1, count));
  }

  const std::vector<KeptSource> kept = fs.finish_moves();
  const ClosingMessage closing = closing_for(ui, fs, count, left, kept);
  ui.message_box(closing.message, closing.details);
}

}  // namespace orvane
