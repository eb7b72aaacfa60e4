// A USB stick pulled out partway through a run. The stick is exFAT served by exfat-fuse from an
// image on a loop device; the run is orvane_run_helper sorting files from the disk onto it. The
// test times clean runs, then kills the helper and the FUSE program together (SIGKILL to both,
// back to back) at moments spread over a clean run, which is what pulling the stick does to both
// of them: the program's calls die, and so does all that the driver held in memory. Either the
// stick keeps everything the driver gave it, or it loses what its write cache still held
// (write_cache.cpp, loaded into the driver): the last few MiB written since the last flush. The
// stick is then plugged in again: the dead mount is detached, fsck.exfat repairs the file
// system, it is mounted afresh, and what stands on it is checked against the bytes written:
// - moving: every file whole at its source or at its target (or at both); nothing else under the
//   destination but files that stood there before and temporaries of copies;
// - copying: every source unchanged; every file under a real name at the destination whole,
//   either a complete copy or the complete file that stood there before.
// A stand-in that copies with plain `cp -t` must fail the same check: that is what makes the
// check worth having.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system_linux.h"
#include "sorting/run.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "testing/killed_runs_posix.h"
#include "testing/sorted_tree_posix.h"
#include "testing/volumes_posix.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using std::chrono::nanoseconds;

// Forty small files and six of 3 to 8 MiB among them, so that many kills land in the middle
// of a long write; a few names beyond ASCII (the run reads their identity); every seventh file
// has a target that stands before the run, one of them a large one.
testing::SortedTree stick_tree(const std::string& src, const std::string& dst) {
  testing::SortedTree t;
  t.src = src;
  t.dst = dst;
  const char* const kExtensions[] = {"jpg", "txt", "mp4", "pdf"};
  for (unsigned i = 0; i < 46; ++i) {
    const std::string ext = kExtensions[i % 4];
    const std::string name = (i % 9 == 4 ? "Grüße-" : "f") + std::to_string(i) + "." + ext;
    const std::string folder = i % 3 == 0 ? "" : "d" + std::to_string(i % 4) + "/";
    std::size_t size = i % 11 == 0 ? 0 : 300 + i * 541;
    if (i % 8 == 3) size = (3 + i / 8) << 20;
    t.files.push_back({folder + name, testing::distinct_bytes(size, i + 1), ext + "/" + name});
    if (i % 7 == 3) t.old_targets[ext + "/" + name] = testing::distinct_bytes(4000 + i, 1000 + i);
  }
  return t;
}

// Writes the files that stood on the stick before the run and flushes each to the device, as a
// stick that was used before holds them.
void write_old_targets(const testing::SortedTree& tree) {
  for (const auto& [target, content] : tree.old_targets) {
    const std::string path = tree.dst + "/" + target;
    testing::make_dirs(path.substr(0, path.rfind('/')));
    testing::write_file(path, content);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::fsync(fd), 0) << path;
    ::close(fd);
  }
}

// Targets that stood before the run and are now gone, with no copy in their place: the old file
// was removed before the new one took its name.
int replaced_by_nothing(const testing::SortedTree& tree) {
  int gone = 0;
  for (const auto& [target, content] : tree.old_targets) {
    gone += testing::read_file(tree.dst + "/" + target) == "<missing>" ? 1 : 0;
  }
  return gone;
}

// What fsck.exfat said after the pulls of one kind of run: how often it ended with each status,
// and how often each line of its report came, with every number in it (the loop device's too)
// read as N.
struct FsckTally {
  std::map<int, int> statuses;
  std::map<std::string, int> lines;

  void add(int status, const std::string& report) {
    ++statuses[status];
    std::size_t at = 0;
    while (at < report.size()) {
      const std::size_t end = std::min(report.find('\n', at), report.size());
      const std::string line = report.substr(at, end - at);
      std::string shape;
      at = end + 1;
      for (const char c : line) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit || shape.empty() || shape.back() != 'N') shape += digit ? 'N' : c;
      }
      if (!shape.empty()) ++lines[shape];
    }
  }
  std::string summary() const {
    std::string out = "fsck.exfat exit statuses:";
    for (const auto& [status, n] : statuses)
      out += " " + std::to_string(n) + " x " + std::to_string(status);
    for (const auto& [line, n] : lines) out += "\n    " + std::to_string(n) + " x  " + line;
    return out;
  }
};

// The command line that sorts `tree` for a kind of run: the helper, or the plain `cp` stand-in,
// which copies the files of each target folder straight into it with one `cp -t`, as the
// benchmark's baseline does.
using Command = std::vector<std::string> (*)(const testing::SortedTree&, const std::string& list,
                                             bool copying);

std::vector<std::string> helper(const testing::SortedTree& tree, const std::string& list,
                                bool copying) {
  testing::write_list(list, tree.items());
  return {ORVANE_RUN_HELPER, tree.dst, list, copying ? "copy" : "move"};
}

// The stand-in: says its run begins (the test takes the time the line arrives), then copies each
// folder's files with one `cp -t`. What fails once the stick is gone is not worth printing.
constexpr const char* kPlainCp = R"(printf 'r\n' >&3
exec 3>&- 2> /dev/null
copy() { [ -z "$at" ] || { mkdir -p -- "$at" && cp -t "$at" -- "${batch[@]}"; }; }
batch=() at=
while IFS= read -r -d '' folder && IFS= read -r -d '' from; do
  if [ "$folder" != "$at" ]; then copy || exit 1; batch=() at=$folder; fi
  batch+=("$from")
done < "$1"
copy)";

std::vector<std::string> plain_cp(const testing::SortedTree& tree, const std::string& list, bool) {
  // Target folder and source by turns, one folder's files together: one `cp -t` per folder.
  std::map<std::string, std::vector<std::string>> by_folder;
  for (const testing::SourceFile& f : tree.files) {
    const std::string target = tree.dst + "/" + f.target;
    by_folder[target.substr(0, target.rfind('/'))].push_back(tree.src + "/" + f.rel);
  }
  std::vector<std::string> pairs;
  for (const auto& [folder, sources] : by_folder) {
    for (const std::string& source : sources) {
      pairs.push_back(folder);
      pairs.push_back(source);
    }
  }
  testing::write_list(list, pairs);
  return {testing::find_program("bash"), "-c", kPlainCp, "plain-cp", list};
}

// The write cache of the sticks that lose it: the tail of a large file, or a few dozen small
// ones. A larger one would hide a run's progress from most pulls.
constexpr std::size_t kCacheBytes = std::size_t{1} << 20;

// One kind of run onto a stick, again and again: each time on a fresh stick with a fresh tree.
class Stick {
 public:
  // `cache_bytes`: how much of what the driver writes the stick holds back and loses when it is
  // pulled (0: none).
  Stick(bool copying, Command command, std::size_t cache_bytes = 0)
      : copying_(copying), command_(command), cache_bytes_(cache_bytes) {}

  // Makes the stick and the tree and writes them. False with the reason when this machine
  // cannot mount exFAT through FUSE.
  bool set_up(std::string& why) {
    volume_.reset();
    dir_ = std::make_unique<testing::TempDir>(testing::scratch_folder());
    testing::make_dirs(*dir_ / "stick");
    std::vector<std::string> environment;
    if (cache_bytes_ > 0)
      environment = {std::string("LD_PRELOAD=") + ORVANE_WRITE_CACHE,
                     "ORVANE_WRITE_CACHE_BYTES=" + std::to_string(cache_bytes_)};
    volume_ = testing::Volume::make(testing::FsKind::exfat, *dir_ / "stick", why, environment);
    if (!volume_) return false;
    if (volume_->driver() == 0) {
      why = "the FUSE program of the stick was not found";
      return false;
    }
    tree_ = stick_tree(*dir_ / "src", volume_->root() + "/dst");
    testing::SortedTree sources = tree_;
    sources.old_targets.clear();
    sources.write();
    testing::make_dirs(tree_.dst);
    write_old_targets(tree_);
    return !::testing::Test::HasFatalFailure();
  }

  // Runs the command, killed `delay` into its run together with the stick's FUSE program (a
  // negative delay lets it end).
  testing::RunEnd run(nanoseconds delay, bool driver_first) {
    return testing::run_killed(command_(tree_, *dir_ / "list", copying_), delay,
                               {volume_->driver()}, driver_first);
  }

  // Pulls the stick: kills its FUSE program.
  void pull() { ::kill(volume_->driver(), SIGKILL); }

  // Plugs the stick in again after a pull; the checker's status, or -1 (reason in `why`).
  int plug_in_again(std::string& report, std::string& why) {
    return volume_->plug_in_again(report, why);
  }

  const testing::SortedTree& tree() const { return tree_; }
  bool copying() const { return copying_; }

  // The run as a user starts it again once the stick is back: it must end and sort everything.
  void run_again() {
    testing::FakeControls ui;
    ui.log_positions = false;
    ui.log_items = false;
    ui.captions[控件::标签2] = tree_.dst;
    for (const testing::SourceFile& f : tree_.files) {
      // Files a killed move took away are no longer on the list of the new scan.
      if (copying_ || testing::exists(tree_.src + "/" + f.rel))
        ui.items.push_back(tree_.src + "/" + f.rel);
    }
    ui.tick = copying_ ? 0 : 1;
    {
      LinuxFileSystem fs;
      分类文件(ui, fs);
    }
    EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{closing_headline(0)});
    EXPECT_EQ(tree_.damage(copying_, true), "") << "after the run that followed";
    EXPECT_EQ(tree_.unsorted(copying_), 0u) << "after the run that followed";
  }

 private:
  bool copying_;
  Command command_;
  std::size_t cache_bytes_;
  std::unique_ptr<testing::TempDir> dir_;  // destroyed after the volume in it
  std::unique_ptr<testing::Volume> volume_;
  testing::SortedTree tree_;
};

// The shortest of three clean runs of the stick's command; each must leave everything sorted.
nanoseconds clean_span(Stick& stick, std::string& why) {
  std::vector<nanoseconds> spans;
  for (int i = 0; i < 3; ++i) {
    if (!stick.set_up(why)) return nanoseconds(-1);
    const testing::RunEnd end = stick.run(nanoseconds(-1), false);
    EXPECT_TRUE(end.started && end.ended) << "a clean run did not end well";
    EXPECT_EQ(stick.tree().damage(stick.copying(), false), "") << "after a clean run";
    EXPECT_EQ(stick.tree().unsorted(stick.copying()), 0u) << "after a clean run";
    spans.push_back(end.ran);
  }
  return testing::shortest(spans);
}

unsigned seed_for(unsigned fixed) {
  const char* text = std::getenv("ORVANE_CRASH_SEED");
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fixed;
}

// --- Orvane's runs ----------------------------------------------------------------------------

struct PullCase {
  const char* label;
  bool copying;
  std::size_t cache_bytes;  // what the stick loses when pulled, beyond the driver's memory
  unsigned seed;
};

// A stick that loses its cache tests the flushes a run relies on (a move's, before a source
// goes); one that keeps all it was given tests the order of a run's steps to the last one.
const PullCase kPullCases[] = {
    {"Copy", true, 0, 4201},
    {"Move", false, 0, 4202},
    {"CopyLosingItsCache", true, kCacheBytes, 4203},
    {"MoveLosingItsCache", false, kCacheBytes, 4204},
};

void PrintTo(const PullCase& c, std::ostream* os) {
  *os << c.label;
}

struct PulledStick : ::testing::TestWithParam<PullCase> {};

TEST_P(PulledStick, LeavesEveryFileWholeOnTheDiskOrTheStick) {
  const PullCase& c = GetParam();
  const bool copying = c.copying;
  const std::string mode = std::string(copying ? "copying" : "moving") +
                           (c.cache_bytes ? " onto a stick that loses its cache"
                                          : " onto a stick that keeps what it was given");
  const unsigned seed = seed_for(c.seed);
  std::cout << "seed " << seed << " (set ORVANE_CRASH_SEED to repeat another)\n";
  Stick stick(copying, helper, c.cache_bytes);
  std::string why;
  const nanoseconds span = clean_span(stick, why);
  if (span.count() < 0) GTEST_SKIP() << "Cannot mount exFAT through FUSE here: " << why;
  ASSERT_FALSE(HasFailure());

  constexpr int kPulls = 16;
  testing::KillMoments moments(span, kPulls, seed);
  testing::KillTally tally;
  FsckTally fsck;
  int with_temporary = 0, old_gone = 0, failed_on_its_own = 0;
  // The pulls spread over the run, then one after its end: the closing message is where most
  // people pull a stick, and what the run left unflushed is lost then.
  for (int i = 0; i <= kPulls; ++i) {
    const bool after_end = i == kPulls;
    ASSERT_TRUE(stick.set_up(why)) << why;
    SCOPED_TRACE(mode + ", pull " + std::to_string(i) + " after " +
                 (after_end ? "the end" : std::to_string(moments.at(i).count()) + " ns"));
    // Which of the two dies first alternates. When it is the driver, the run may see its calls
    // fail before its own kill comes, and end on its own.
    const testing::RunEnd end =
        after_end ? stick.run(nanoseconds(-1), false) : stick.run(moments.at(i), i % 2 == 1);
    ASSERT_TRUE(end.started);
    ASSERT_TRUE(end.killed || end.exit_status >= 0);
    if (after_end) {
      ASSERT_TRUE(end.ended);
      stick.pull();
    }
    failed_on_its_own += end.exit_status > 0 ? 1 : 0;
    std::string report;
    const int status = stick.plug_in_again(report, why);
    ASSERT_GE(status, 0) << why;
    fsck.add(status, report);
    ASSERT_LE(status, 1) << "fsck.exfat left errors:\n" << report;

    ASSERT_EQ(stick.tree().damage(copying, true), "") << "after the pull";
    if (!after_end) {
      tally.add(stick.tree().progress(copying), end);
      moments.ran(end);
    }
    with_temporary += testing::temporaries(stick.tree().dst).empty() ? 0 : 1;
    old_gone += replaced_by_nothing(stick.tree());
    stick.run_again();
    ASSERT_FALSE(HasFailure());
  }
  std::cout << mode << ", a clean run " << span.count() / 1000000 << " ms (at last "
            << moments.span().count() / 1000000 << " ms): " << tally.summary() << "; "
            << failed_on_its_own << " runs ended with files not carried out before their kill; "
            << with_temporary << " left a temporary; " << old_gone
            << " standing targets gone with no copy in their place\n  " << fsck.summary() << "\n";
  EXPECT_TRUE(tally.mostly_partway())
      << "most pulls landed before the run changed anything or after its end: " << tally.summary();
}

INSTANTIATE_TEST_SUITE_P(Runs, PulledStick, ::testing::ValuesIn(kPullCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- The check itself -------------------------------------------------------------------------

// Plain `cp` writes each file under its real name from the first byte on: a pull in the middle
// of a large file leaves that name holding part of it, and the check must say so.
TEST(PulledStickCheck, FindsWhatAPlainCpLeavesUnderARealName) {
  Stick stick(true, plain_cp);
  std::string why;
  const nanoseconds span = clean_span(stick, why);
  if (span.count() < 0) GTEST_SKIP() << "Cannot mount exFAT through FUSE here: " << why;
  ASSERT_FALSE(HasFailure());

  constexpr int kPulls = 12;
  testing::KillMoments moments(span, kPulls, seed_for(4203u));
  int caught = 0;
  std::string first;
  for (int i = 0; i < kPulls; ++i) {
    ASSERT_TRUE(stick.set_up(why)) << why;
    const testing::RunEnd end = stick.run(moments.at(i), i % 2 == 1);
    ASSERT_TRUE(end.started);
    std::string report;
    ASSERT_GE(stick.plug_in_again(report, why), 0) << why;
    const std::string damage = stick.tree().damage(true, true);
    if (!damage.empty() && first.empty()) first = damage;
    caught += damage.empty() ? 0 : 1;
  }
  std::cout << "plain cp: " << caught << " of " << kPulls
            << " pulls left a damaged file under a real name; the first:\n"
            << first;
  EXPECT_GT(caught, 0);
}

}  // namespace
}  // namespace orvane
