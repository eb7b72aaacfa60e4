// Moving runs killed at moments spread over a clean run. The run is a program of its own
// (orvane_run_helper); the test times clean runs, then starts the helper over a fresh tree again
// and again, kills it with SIGKILL at seeded moments spread over that span, and checks what each
// kill left: every file's bytes complete at its source or at its target, nothing else but
// temporaries of copies. A second run over the same list must then end as usual and sort
// everything. Most kills must land partway through the run, or the test proves little.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/file_system_linux.h"
#include "sorting/run.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "testing/killed_runs_posix.h"
#include "testing/sorted_tree_posix.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

// Some forty files: empty, small and up to 64 KiB, in nested folders; every
// tenth has a target that stands before the run, so that it goes through a copy even on one
// file system.
testing::SortedTree crash_tree(const testing::RunPlaces& places) {
  testing::SortedTree t;
  t.src = places.src;
  t.dst = places.dst;
  const char* const kExtensions[] = {"jpg", "txt", "gz", "bin"};
  for (unsigned i = 0; i < 40; ++i) {
    const std::string ext = kExtensions[i % 4];
    const std::string name = "f" + std::to_string(i) + "." + ext;
    const std::string folder = i % 3 == 0 ? "" : "d" + std::to_string(i % 5) + "/";
    const std::size_t size = i % 7 == 0 ? 0 : (i % 3 == 0 ? (64u << 10) + i : 100 + i * 37);
    t.files.push_back({folder + name, testing::distinct_bytes(size, i + 1), ext + "/" + name});
    if (i % 10 == 5) t.old_targets[ext + "/" + name] = "old target " + std::to_string(i);
  }
  return t;
}

// The helper's command line for a moving run of `tree`.
std::vector<std::string> helper_moving(const testing::SortedTree& tree,
                                       const std::string& list_file) {
  return {ORVANE_RUN_HELPER, tree.dst, list_file, "move"};
}

struct KilledRun : ::testing::TestWithParam<bool> {};

TEST_P(KilledRun, LeavesEveryFileWholeAtItsSourceOrTargetAndASecondRunFinishes) {
  const bool across = GetParam();
  {
    testing::RunPlaces probe(across);
    if (!probe.reason.empty()) GTEST_SKIP() << "No second file system: " << probe.reason;
  }
  const char* seed_text = std::getenv("ORVANE_CRASH_SEED");
  const unsigned seed = seed_text ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10))
                                  : 20261211u + (across ? 1u : 0u);
  std::cout << "seed " << seed << " (set ORVANE_CRASH_SEED to repeat another)\n";
  testing::TempDir lists;
  const std::string list_file = lists / "items";

  // How long an undisturbed run takes here (the shortest of five: the flush that ends a run
  // varies with the load of the disk), so that the kills spread over the whole run.
  std::vector<std::chrono::nanoseconds> spans;
  for (int i = 0; i < 5; ++i) {
    testing::RunPlaces places(across);
    const testing::SortedTree tree = crash_tree(places);
    tree.write();
    testing::write_list(list_file, tree.items());
    const testing::RunEnd end =
        testing::run_killed(helper_moving(tree, list_file), std::chrono::nanoseconds(-1));
    ASSERT_TRUE(end.started && end.ended);
    ASSERT_EQ(tree.damage(false, false), "");
    spans.push_back(end.ran);
  }
  const std::chrono::nanoseconds span = testing::shortest(spans);

  constexpr int kKills = 200;
  testing::KillMoments moments(span, kKills, seed);
  testing::KillTally tally;
  int with_temporary = 0;
  for (int i = 0; i < kKills; ++i) {
    testing::RunPlaces places(across);
    const testing::SortedTree tree = crash_tree(places);
    tree.write();
    testing::write_list(list_file, tree.items());
    SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(moments.at(i).count()) +
                 " ns");

    const testing::RunEnd end = testing::run_killed(helper_moving(tree, list_file), moments.at(i));
    ASSERT_TRUE(end.started);
    ASSERT_TRUE(end.killed || end.ended);
    ASSERT_EQ(tree.damage(false, true), "") << "after the kill";
    tally.add(tree.progress(false), end);
    moments.ran(end);
    with_temporary += testing::temporaries(tree.dst).empty() ? 0 : 1;

    // Files the killed run moved are no longer where the list says: the second run counts them.
    long moved = 0;
    for (const testing::SourceFile& f : tree.files)
      moved += testing::read_file(tree.src + "/" + f.rel) == "<missing>";
    testing::FakeControls ui;
    ui.log_positions = false;
    ui.captions[控件::标签2] = tree.dst;
    ui.items = tree.items();
    ui.tick = 1;
    {
      LinuxFileSystem fs;
      分类文件(ui, fs);
    }
    ASSERT_EQ(testing::headlines(ui.messages), std::vector<std::string>{closing_headline(moved)});
    ASSERT_EQ(ui.bar.position(), static_cast<int>(tree.files.size()));
    ASSERT_EQ(tree.damage(false, true), "") << "after the second run";
    // Every target is unique: the second run sorts whatever the first one left.
    for (const testing::SourceFile& f : tree.files) {
      ASSERT_EQ(testing::read_file(tree.src + "/" + f.rel), "<missing>") << f.rel;
      ASSERT_TRUE(testing::read_file(tree.dst + "/" + f.target) == f.content) << f.target;
    }
  }
  std::cout << "moving " << (across ? "across two file systems" : "on one file system")
            << ", a clean run " << span.count() / 1000 << " us (at last "
            << moments.span().count() / 1000 << " us): " << tally.summary() << "; "
            << with_temporary << " left a temporary\n";
  EXPECT_TRUE(tally.mostly_partway())
      << "most kills landed before the run changed anything or after its end: " << tally.summary();
}

INSTANTIATE_TEST_SUITE_P(Places, KilledRun, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "AcrossTwoFileSystems" : "OnOneFileSystem");
});

}  // namespace
}  // namespace orvane
