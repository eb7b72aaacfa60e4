// The real POSIX layer and the real run on the file systems users sort onto: each is made fresh
// in an image and mounted (by the kernel, or through FUSE where the kernel has no driver), and a
// copy run and a move run sort a tree of awkward names onto it, from a folder on the same file
// system and from another one (ext4). Whatever the file system refuses or folds together, no
// file's bytes may be lost, everything it can hold is sorted, and the closing message counts
// what was not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system_linux.h"
#include "platform/path_rules.h"
#include "sorting/run.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "testing/scan_support.h"
#include "testing/sorted_tree_posix.h"
#include "testing/support_posix.h"
#include "testing/volumes_posix.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using testing::FsKind;
using testing::scratch_folder;
using testing::TempDir;

// --- The file systems -------------------------------------------------------------------------

// What each file system is known to do; the test first checks the mounted one does it, so that
// a case meant to show case folding or refused names cannot pass without them.
struct FsCase {
  const char* label;
  FsKind kind;
  bool folds_case;       // "A.JPG" opens "a.jpg"
  bool keeps_read_only;  // a mode of 0444 sticks
  bool takes_colon;      // "a:b.txt" can be made
};

const FsCase kFileSystems[] = {
    {"Ext4", FsKind::ext4, false, true, true},
    {"Btrfs", FsKind::btrfs, false, true, true},
    {"Xfs", FsKind::xfs, false, true, true},
    {"Tmpfs", FsKind::tmpfs, false, true, true},
    // exfat-fuse accepts a chmod and keeps nothing of it; fusefat has no chmod at all.
    {"ExFat", FsKind::exfat, true, false, false},
    {"Fat32", FsKind::fat32, true, false, false},
    // ntfs-3g without a user mapping: names in the POSIX namespace, modes not kept.
    {"Ntfs", FsKind::ntfs, false, false, true},
};

void PrintTo(const FsCase& c, std::ostream* os) {
  *os << c.label;
}

// Answers about one mounted file system, found by trying, in a folder of its own.
class Probe {
 public:
  explicit Probe(const std::string& root) : folder_(root + "/probe") {
    ::mkdir(folder_.c_str(), 0755);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  ~Probe() { testing::remove_tree(folder_); }

  bool takes_name(const std::string& name) const {
    const std::string path = folder_ + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
  }
  bool folds_case() const {
    testing::write_file(folder_ + "/Case.txt", "c");
    const bool folds = testing::exists(folder_ + "/cASE.TXT");
    ::unlink((folder_ + "/Case.txt").c_str());
    return folds;
  }
  bool keeps_read_only() const {
    const std::string path = folder_ + "/ro";
    testing::write_file(path, "r");
    ::chmod(path.c_str(), 0444);
    struct stat st;
    const bool kept = ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
    ::unlink(path.c_str());
    return kept;
  }

 private:
  std::string folder_;
};

// --- The tree ---------------------------------------------------------------------------------

enum class Stand {
  nothing,    // nothing at the target before the run
  file,       // a file stands at the target: it is replaced
  read_only,  // a file of mode 0444 stands there: the item is passed over where that mode sticks
  folder,     // a folder stands there: the item takes a numbered name
};

struct Item {
  const char* rel;
  Stand stand = Stand::nothing;
};

const Item kItems[] = {
    // One name in three spellings: one extension folder and one name on a case-folding system.
    {"p1/a.jpg"},
    {"p2/A.JPG"},
    {"p3/a.Jpg"},
    // The same beyond ASCII: exFAT folds these too.
    {"u1/Ärger.txt"},
    {"u2/ärger.txt"},
    // One name in three folders.
    {"f1/same.txt"},
    {"f2/same.txt"},
    {"f3/same.txt"},
    {"q/standing.txt", Stand::file},
    {"q/locked.txt", Stand::read_only},
    {"q/shelf.txt", Stand::folder},
    // Its extension folder stands as "PNG" before the run.
    {"q/c.png"},
    // Names FAT and exFAT refuse, or that they might trim.
    {"odd/a:b.txt"},
    {"odd/q?.txt"},
    {"odd/x."},
    {"odd/README"},
    {"odd/.bashrc"},
};

// What stands in the destination before the run, besides the targets of the items above.
const char* const kStandingPng = "PNG/keep.png";
const char* const kShelfInner = "txt/shelf.txt/inner.bin";

std::string name_of(const std::string& path) {
  return file_name_of(path, '/', no_lead_bytes);
}
std::string folder_of(const std::string& rel) {
  return std::string(folder_with_separator(rel, '/', no_lead_bytes));
}
std::string folded(std::string s, bool fold) {
  if (fold)
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool write_new(const std::string& path, const std::string& content) {
  testing::make_dirs(folder_of(path));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool whole =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  return ::close(fd) == 0 && whole;
}

// --- The cases --------------------------------------------------------------------------------

struct RealFileSystem : ::testing::TestWithParam<std::tuple<FsCase, bool, bool>> {};

TEST_P(RealFileSystem, SortsWhatItCanAndLosesNothing) {
  const auto& [fs_case, moving, from_ext4] = GetParam();
  TempDir dir(scratch_folder());  // destroyed last: after the volumes in it are unmounted
  std::string why;
  testing::make_dirs(dir / "target");
  const auto target = testing::Volume::make(fs_case.kind, dir / "target", why);
  if (!target) GTEST_SKIP() << "Cannot mount " << fs_case.label << " here: " << why;
  std::unique_ptr<testing::Volume> other;
  if (from_ext4) {
    testing::make_dirs(dir / "source");
    other = testing::Volume::make(FsKind::ext4, dir / "source", why);
    if (!other) GTEST_SKIP() << "Cannot mount the ext4 source here: " << why;
  }
  const std::string src = (other ? other->root() : target->root()) + "/src";
  const std::string dst = target->root() + "/dst";
  testing::make_dirs(src);
  testing::make_dirs(dst);

  // The file system is the one this case is about.
  std::map<std::string, bool> takes;  // item -> whether the destination takes its name
  {
    Probe probe(target->root());
    ASSERT_EQ(probe.folds_case(), fs_case.folds_case);
    ASSERT_EQ(probe.keeps_read_only(), fs_case.keeps_read_only);
    ASSERT_EQ(probe.takes_name("a:b.txt"), fs_case.takes_colon);
    for (const Item& item : kItems) takes[item.rel] = probe.takes_name(name_of(item.rel));
  }

  // The tree, without the names the source's file system refuses (on one file system those
  // never reach a list), and what stands in the destination.
  std::map<std::string, std::string> content;  // item rel -> its bytes
  std::vector<const Item*> items;
  unsigned seed = 1;
  for (const Item& item : kItems) {
    // One file large enough to be copied in more than one piece.
    const std::size_t size = seed == 1 ? 300 << 10 : 100 + 517 * seed;
    std::string bytes = testing::distinct_bytes(size, seed++);
    if (!write_new(src + "/" + item.rel, bytes)) {
      // Only a name the file system refuses may be missing from a source on that file system.
      ASSERT_TRUE(!other && !takes[item.rel]) << "cannot write the source " << item.rel;
      continue;
    }
    content[item.rel] = std::move(bytes);
    items.push_back(&item);
  }
  const std::string old_standing = "old standing", old_locked = "old locked";
  ASSERT_TRUE(write_new(dst + "/txt/standing.txt", old_standing));
  ASSERT_TRUE(write_new(dst + "/txt/locked.txt", old_locked));
  ::chmod((dst + "/txt/locked.txt").c_str(), 0444);
  ASSERT_TRUE(write_new(dst + "/" + kShelfInner, "shelf"));
  ASSERT_TRUE(write_new(dst + "/" + kStandingPng, "keep"));

  // The scan lists the tree as written, and the run sorts the list.
  LinuxFileSystem fs;
  std::vector<std::string> list = testing::scan(fs, src);
  std::vector<std::string> expected_list;
  for (const Item* item : items) expected_list.push_back(src + "/" + item->rel);
  std::sort(list.begin(), list.end());
  std::sort(expected_list.begin(), expected_list.end());
  ASSERT_EQ(list, expected_list);

  testing::FakeControls ui;
  ui.log_positions = false;
  ui.log_items = false;
  ui.captions[控件::标签2] = dst;
  ui.items = list;
  ui.tick = moving ? 1 : 0;
  分类文件(ui, fs);

  // Where each item's bytes are now under the destination.
  std::map<std::string, std::vector<std::string>> places;  // bytes -> files holding them
  for (const std::string& rel : testing::files_under(dst))
    places[testing::read_file(dst + "/" + rel)].push_back(rel);

  const bool fold = fs_case.folds_case;
  int sorted = 0, not_carried_out = 0, lost = 0, expected_not_carried_out = 0;
  std::map<std::string, std::string> expected_named;  // path -> why it was not sorted
  for (const Item* item : items) {
    SCOPED_TRACE(item->rel);
    const std::string source = src + "/" + item->rel;
    const std::string& bytes = content[item->rel];
    const bool at_source = testing::read_file(source) == bytes;
    const std::vector<std::string> at =
        places.count(bytes) ? places[bytes] : std::vector<std::string>{};
    if (!at_source && at.empty()) ++lost;
    EXPECT_TRUE(at_source || !at.empty()) << "lost";
    if (!moving) {
      EXPECT_TRUE(at_source) << "a copy run changed its source";
    }
    EXPECT_LE(at.size(), 1u) << "sorted more than once";
    if (!at_source && testing::exists(source)) ADD_FAILURE() << "source holds other bytes";

    const bool carried_out = !at.empty() && at_source != moving;
    carried_out ? ++sorted : ++not_carried_out;
    const bool passed_over = item->stand == Stand::read_only && fs_case.keeps_read_only;
    const bool should = takes[item->rel] && !passed_over;
    if (!should) {
      ++expected_not_carried_out;
      expected_named[source] =
          native_text(takes[item->rel] ? kReasonReadOnlyTarget : kReasonNameRefused);
    }
    EXPECT_EQ(carried_out, should) << (should ? "not sorted" : "sorted though it cannot be");
    if (!should) {
      EXPECT_TRUE(at_source) << "left neither here nor there";
      EXPECT_TRUE(at.empty()) << "put at " << at[0];
    }
    for (const std::string& rel : at) {
      const std::size_t dot = fs.extension_start(source);
      const std::string folder = dot + 1 < source.size() ? source.substr(dot + 1) : "";
      EXPECT_EQ(folded(folder_of(rel), fold), folded(folder.empty() ? "" : folder + "/", fold))
          << "in the wrong folder";
      EXPECT_TRUE(testing::is_name_or_numbered(folded(name_of(rel), fold),
                                               folded(name_of(item->rel), fold)))
          << "under a wrong name: " << rel;
      if (item->stand == Stand::file) {
        EXPECT_EQ(rel, "txt/standing.txt") << "did not replace the standing target";
      }
    }
  }

  // What stood in the destination: replaced, or untouched where it must be.
  EXPECT_EQ(places.count(old_standing), 0u) << "the standing target was not replaced";
  if (fs_case.keeps_read_only) {
    EXPECT_TRUE(testing::read_file(dst + "/txt/locked.txt") == old_locked)
        << "the read-only target was replaced";
    struct stat st;
    EXPECT_TRUE(::stat((dst + "/txt/locked.txt").c_str(), &st) == 0 && (st.st_mode & 0777) == 0444);
  } else {
    // Where the mode does not stick the file is no different from any other standing target.
    EXPECT_EQ(places.count(old_locked), 0u) << "the standing target was not replaced";
  }
  EXPECT_EQ(testing::read_file(dst + "/" + kShelfInner), "shelf");
  EXPECT_EQ(testing::read_file(dst + "/" + kStandingPng), "keep");
  for (const auto& [bytes, rels] : places) {
    const bool known = bytes == old_locked || bytes == "shelf" || bytes == "keep" ||
                       std::any_of(content.begin(), content.end(),
                                   [&](const auto& c) { return c.second == bytes; });
    if (!known) ADD_FAILURE() << "unknown or damaged file at the destination: " << rels[0];
  }
  EXPECT_EQ(testing::temporaries(target->root()), std::vector<std::string>{});
  if (other) {
    EXPECT_EQ(testing::temporaries(other->root()), std::vector<std::string>{});
  }

  // The run ends with its message, and the message counts what it could not do.
  EXPECT_EQ(not_carried_out, expected_not_carried_out);
  EXPECT_EQ(testing::headlines(ui.messages),
            std::vector<std::string>{closing_headline(static_cast<std::size_t>(not_carried_out))});
  EXPECT_EQ(ui.bar.position(), static_cast<int>(list.size()));
  // It names each of them, with why: in the message itself (there are fewer than ten) and in its
  // details.
  ASSERT_EQ(ui.details.size(), 1u);
  using Named = std::map<std::string, std::string>;
  const auto named = testing::named_files(ui.messages[0]);
  EXPECT_EQ(Named(named.begin(), named.end()), expected_named);
  const auto detailed = testing::named_files(ui.details[0]);
  EXPECT_EQ(Named(detailed.begin(), detailed.end()), expected_named);

  std::printf("%s %s%s: %d listed, %d sorted, %d not carried out, %d lost\n", fs_case.label,
              moving ? "move" : "copy", from_ext4 ? " from ext4" : "",
              static_cast<int>(list.size()), sorted, not_carried_out, lost);
}

INSTANTIATE_TEST_SUITE_P(Cases, RealFileSystem,
                         ::testing::Combine(::testing::ValuesIn(kFileSystems), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) +
                                  (std::get<1>(info.param) ? "Move" : "Copy") +
                                  (std::get<2>(info.param) ? "FromExt4" : "OnItself");
                         });

}  // namespace
}  // namespace orvane
