/*
 * Builds the source and destination folders for real runs and checks what a run left in them.
 * SortedTree writes the source files and old targets and gives the run its list. Each check then
 * reads the destination once into a Snapshot and compares every SourceFile with that snapshot and
 * with the bytes still at its source. placed_in accepts a copy under the target or under a
 * numbered sibling, through same_name_family.
 */
#include "testing/sorted_tree_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/file_system_linux.h"
#include "platform/path_rules.h"
#include "sorting/run.h"

namespace orvane::testing {

// Each byte is the low byte of one step of a 32-bit xorshift sequence, so the same size and seed
// always give the same bytes. The added 1 keeps seed 0 from starting at zero, where xorshift would
// yield only zeros.
std::string distinct_bytes(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>(x & 0xFF);
  }
  return s;
}

// A failed check sets `reason` and returns before any folder is made, leaving src and dst empty,
// so callers test `reason` first. Only differing st_dev values prove the file systems differ.
RunPlaces::RunPlaces(bool across) {
  if (!across) {
    src_root = std::make_unique<TempDir>();
    src = src_root->path() + "/src";
    dst = src_root->path() + "/dst";
  } else {
    struct stat shm, cwd;
    char here[4096];
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) {
      reason = "/dev/shm does not exist on this machine";
      return;
    }
    if (!::getcwd(here, sizeof here) || ::stat(here, &cwd) != 0) {
      reason = "the working folder cannot be read";
      return;
    }
    if (shm.st_dev == cwd.st_dev) {
      reason = "/dev/shm is on the same file system as the build folder";
      return;
    }
    src_root = std::make_unique<TempDir>("/dev/shm");
    dst_root = std::make_unique<TempDir>(here);
    src = src_root->path() + "/src";
    dst = dst_root->path() + "/dst";
  }
  make_dirs(src);
  make_dirs(dst);
}

namespace {
std::string folder_of(const std::string& path) {
  return std::string(folder_with_separator(path, '/', no_lead_bytes));
}
std::string name_of(const std::string& path) {
  return file_name_of(path, '/', no_lead_bytes);
}
}  // namespace

bool is_name_or_numbered(const std::string& found, const std::string& name) {
  if (found == name) return true;
  // The run's numbered names differ only in the number: what stands around it is what two of
  // them share.
  const std::size_t extension = last_dot_extension(name, '/', no_lead_bytes);
  // Following the header's example for "c.jpg": two is "c (2).jpg" and three is "c (3).jpg". They
  // part at index 3, so before is "c (" and after is ").jpg", and "c (12).jpg" leaves n as "12".
  const std::string two = numbered_name(name, extension, 2);
  const std::string three = numbered_name(name, extension, 3);
  const auto at = static_cast<std::size_t>(
      std::mismatch(two.begin(), two.end(), three.begin()).first - two.begin());
  const std::string before = two.substr(0, at), after = two.substr(at + 1);
  if (found.size() <= before.size() + after.size() || !found.starts_with(before) ||
      !found.ends_with(after))
    return false;
  const std::string n = found.substr(before.size(), found.size() - before.size() - after.size());
  // The number must be all digits, have no leading zero and not be 1, so "c (1).jpg" and "c
  // (02).jpg" fail. The size check above keeps n non-empty, so n[0] exists.
  return n.find_first_not_of("0123456789") == std::string::npos && n[0] != '0' && n != "1";
}

bool same_name_family(const std::string& rel, const std::string& target) {
  return folder_of(rel) == folder_of(target) && is_name_or_numbered(name_of(rel), name_of(target));
}

SortedTree::Snapshot SortedTree::destination() const {
  Snapshot out;
  for (const std::string& rel : files_under(dst)) out[rel] = read_file(dst + "/" + rel);
  return out;
}

// Returns the first entry in path order that is in the file's name family and holds exactly its
// bytes. A copy that was cut short or changed does not count.
std::string SortedTree::placed_in(const Snapshot& dst, const SourceFile& f) {
  for (const auto& [rel, content] : dst)
    if (same_name_family(rel, f.target) && content == f.content) return rel;
  return "";
}

std::string SortedTree::placed_at(const SourceFile& f) const {
  return placed_in(destination(), f);
}

std::size_t SortedTree::unsorted(bool copying) const {
  const Snapshot placed = destination();
  std::size_t n = 0;
  for (const SourceFile& f : files)
    n += copying ? placed_in(placed, f).empty() : read_file(src + "/" + f.rel) == f.content;
  return n;
}

Progress SortedTree::progress(bool copying) const {
  const Snapshot placed = destination();
  Progress p;
  for (const SourceFile& f : files) {
    ++p.files;
    const bool copied = !placed_in(placed, f).empty();
    const bool at_source = read_file(src + "/" + f.rel) == f.content;
    // A moved file is finished once its source no longer holds the original bytes. It is halfway
    // only while its source is intact and a complete copy exists. When copying, every copied file
    // counts as finished, so halfway stays 0.
    if (copying ? copied : !at_source)
      ++p.finished;
    else if (copied)
      ++p.halfway;
    else
      ++p.untouched;
  }
  return p;
}

void SortedTree::write() const {
  for (const SourceFile& f : files) {
    make_dirs(folder_of(src + "/" + f.rel));
    write_file(src + "/" + f.rel, f.content);
  }
  for (const auto& [target, content] : old_targets) {
    make_dirs(folder_of(dst + "/" + target));
    write_file(dst + "/" + target, content);
  }
}

std::vector<std::string> SortedTree::items() const {
  std::vector<std::string> out;
  for (const SourceFile& f : files) out.push_back(src + "/" + f.rel);
  return out;
}

std::string SortedTree::damage(bool copying, bool temporaries_allowed) const {
  std::string wrong;
  const auto note = [&wrong](const std::string& what) { wrong += what + "\n"; };
  const Snapshot placed = destination();

  for (const SourceFile& f : files) {
    const std::string at_source = read_file(src + "/" + f.rel);
    // An intact source is never a fault. A source that changed is noted, and a file whose bytes
    // stand neither at its source nor under the destination is lost.
    if (at_source == f.content) continue;
    if (copying) note("copying changed or removed the source " + f.rel);
    if (at_source != "<missing>") note("source " + f.rel + " holds other bytes");
    if (placed_in(placed, f).empty()) note("lost: " + f.rel);
  }

  for (const auto& [rel, content] : placed) {
    // Temporaries are judged only by `temporaries_allowed`.
    if (name_of(rel).starts_with(kTemporaryPrefix)) {
      if (!temporaries_allowed) note("temporary left: " + rel);
      continue;
    }
    bool known = false;
    const auto old = old_targets.find(rel);
    if (old != old_targets.end() && old->second == content) known = true;
    for (const SourceFile& f : files)
      if (same_name_family(rel, f.target) && f.content == content) known = true;
    if (!known) note("damaged or unknown file at the destination: " + rel);
  }

  std::set<std::string> sources;
  for (const SourceFile& f : files) sources.insert(f.rel);
  // A file under the source that is not one of the tree's files means the run wrote there.
  for (const std::string& rel : files_under(src)) {
    if (!sources.count(rel)) note("file appeared under the source: " + rel);
  }
  return wrong;
}

std::vector<std::string> temporaries(const std::string& root) {
  std::vector<std::string> out;
  for (const std::string& rel : files_under(root))
    if (name_of(rel).starts_with(kTemporaryPrefix)) out.push_back(rel);
  return out;
}

}  // namespace orvane::testing
