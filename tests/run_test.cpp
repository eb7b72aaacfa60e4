#include <gtest/gtest.h>

#include "sorting/run.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "testing/fake_file_system.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using enum 控件;
using testing::FakeControls;
using testing::FakeFileSystem;

std::string left_message(int n) {
  return closing_headline(static_cast<std::size_t>(n));
}

struct Run : ::testing::Test {
  FakeFileSystem fs;
  FakeControls ui;
  void SetUp() override {
    fs.folder("D:", false);
    fs.folder("D:\\in");
    fs.folder("E:", false);
    ui.captions[标签2] = "E:\\";
  }
  void list(std::vector<std::string> items) {
    for (const auto& item : items) fs.file(item, attr::kArchive, "bytes of " + item);
    ui.items = std::move(items);
  }
};

// What the user sees of a move run: the bar counts the items from 0 to the last, each file stands
// in its extension's folder (one without extension in the destination itself) and no longer at its
// source, and the run ends with the message that all went well.
TEST_F(Run, MovesEachItemIntoItsFolderCountingOnTheBar) {
  list({"D:\\in\\a.jpg", "D:\\in\\README"});
  ui.tick = 1;
  分类文件(ui, fs);
  std::vector<std::string> bar;
  for (const std::string& entry : ui.log)
    if (entry.starts_with("set_position ")) bar.push_back(entry);
  EXPECT_EQ(bar, (std::vector<std::string>{"set_position 进度条1 0", "set_position 进度条1 1",
                                           "set_position 进度条1 2"}));
  EXPECT_EQ(ui.bar.range_high(), 2);
  EXPECT_EQ(ui.messages, std::vector<std::string>{native_text(kMessageDone)});
  EXPECT_EQ(fs.content("E:\\jpg\\a.jpg"), "bytes of D:\\in\\a.jpg");
  EXPECT_EQ(fs.content("E:\\README"), "bytes of D:\\in\\README");
  for (const std::string& item : ui.items) EXPECT_FALSE(fs.exists(item)) << item;
}

// A destination that is gone when the run starts (removed since it was chosen, or a stick
// pulled out from under its mount point) is not made again, not even by an item without
// extension, whose folder is the destination itself: every item is named and nothing is made.
TEST_F(Run, ADestinationGoneSinceItWasChosenIsNotMadeAgain) {
  ui.captions[标签2] = "E:\\out";
  list({"D:\\in\\README", "D:\\in\\a.jpg", "D:\\in\\notes."});
  分类文件(ui, fs);
  EXPECT_FALSE(fs.exists("E:\\out"));
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(3)});
  for (const std::string& item : ui.items) EXPECT_TRUE(fs.exists(item)) << item;
}

// Controls whose list grows each time an item is read, as a list changed during the run would.
struct GrowingList : FakeControls {
  std::string item_text(控件 c, int i) const override {
    const_cast<GrowingList*>(this)->items.push_back("D:\\in\\late.txt");
    return FakeControls::item_text(c, i);
  }
};

TEST_F(Run, ItemCountIsReadOnceSoAGrowingListIsNotFollowed) {
  list({"D:\\in\\a.txt", "D:\\in\\b.txt"});
  fs.file("D:\\in\\late.txt");
  GrowingList growing;
  growing.captions[标签2] = "E:\\";
  growing.items = ui.items;
  分类文件(growing, fs);
  EXPECT_EQ(growing.items.size(), 6u);  // two reads of each of the two items
  EXPECT_TRUE(fs.exists("E:\\txt\\b.txt"));
  EXPECT_FALSE(fs.exists("E:\\txt\\late.txt"));
  EXPECT_EQ(growing.bar.position(), 2);
}

// However many items, the bar shows the true fraction of the run and is full at the last item
// only; up to the bar's limit it counts one step per item.
TEST_F(Run, TheBarShowsTheTrueFractionAndFillsAtTheLastItem) {
  for (const int n : {3, 32767, 32767 + 40, 100000}) {
    SCOPED_TRACE(n);
    FakeControls run;
    run.captions[标签2] = "E:\\";
    run.log_positions = false;
    run.log_items = false;
    for (int i = 0; i < n; ++i) run.items.push_back("D:\\in\\missing" + std::to_string(i) + ".x");
    分类文件(run, fs);
    const std::vector<int>& shown = run.shown_after_each;
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(n) + 1);  // the reset, then once per item
    EXPECT_EQ(shown.front(), 0);
    const int high = run.bar.range_high();
    EXPECT_EQ(high, n < ProgressValues::kLimit ? n : ProgressValues::kLimit);
    for (int done = 1; done <= n; ++done) {
      // Within one step of done/n of the range, never full before the end, never going back.
      const double exact = static_cast<double>(done) * high / n;
      ASSERT_LE(shown[done], exact) << done;
      ASSERT_GT(shown[done], exact - 1) << done;
      ASSERT_GE(shown[done], shown[done - 1]) << done;
      if (done < n) {
        ASSERT_LT(shown[done], high) << done;
      }
    }
    EXPECT_EQ(shown.back(), high);
    EXPECT_EQ(testing::headlines(run.messages), std::vector<std::string>{left_message(n)});
  }
  int copies = 0;
  for (const auto& line : fs.log()) copies += line.rfind("copy ", 0) == 0;
  EXPECT_EQ(copies, 3 + 32767 + 32767 + 40 + 100000);
}

TEST_F(Run, EveryTransferFailingStillEndsWithTheMessage) {
  ui.items = {"D:\\in\\gone.txt", "", "D:\\in\\also-gone"};
  for (int tick : {0, 1}) {
    ui.tick = tick;
    ui.messages.clear();
    分类文件(ui, fs);
    EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(3)});
    EXPECT_EQ(ui.bar.position(), 3);
  }
}

// --- Files of one name ------------------------------------------------------------------------

// A run over items in folders x0, x1, ... of D:\in, each file's bytes naming where it came from.
struct SameNames : ::testing::TestWithParam<bool> {
  FakeFileSystem fs;
  FakeControls ui;
  bool moving = GetParam();
  void SetUp() override {
    fs.folder("D:", false);
    fs.folder("D:\\in");
    fs.folder("E:", false);
    ui.captions[标签2] = "E:\\";
    ui.tick = moving ? 1 : 0;
    ui.log_positions = false;
    ui.log_items = false;
  }
  // `names[i]` in folder x<i>.
  void list(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string folder = "D:\\in\\x" + std::to_string(i);
      if (!fs.exists(folder)) fs.folder(folder);
      const std::string item = folder + "\\" + names[i];
      fs.file(item, attr::kArchive, "bytes of " + item);
      ui.items.push_back(item);
    }
  }
  void run() {
    ui.messages.clear();
    分类文件(ui, fs);
  }
  // The item's bytes stand at `target`; its source is gone when moving and whole when copying.
  void expect_sorted(std::size_t i, const std::string& target) {
    EXPECT_EQ(fs.content(target), "bytes of " + ui.items[i]) << target;
    EXPECT_EQ(fs.exists(ui.items[i]), !moving) << ui.items[i];
  }
};

TEST_P(SameNames, EveryFileIsKeptUnderANumberedNameInListOrder) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> targets;
  };
  const Case cases[] = {
      {{"IMG_0001.JPG", "IMG_0001.JPG"}, {"E:\\JPG\\IMG_0001.JPG", "E:\\JPG\\IMG_0001 (2).JPG"}},
      {{"changelog.Debian.gz", "changelog.Debian.gz", "changelog.Debian.gz"},
       {"E:\\gz\\changelog.Debian.gz", "E:\\gz\\changelog.Debian (2).gz",
        "E:\\gz\\changelog.Debian (3).gz"}},
      {{"copyright", "copyright"}, {"E:\\copyright", "E:\\copyright (2)"}},
      {{".bashrc", ".bashrc"}, {"E:\\bashrc\\.bashrc", "E:\\bashrc\\.bashrc (2)"}},
      {{"notes.", "notes."}, {"E:\\notes.", "E:\\notes (2)."}},
      // Names that differ only in case are numbered too: one file on Windows.
      {{"a.jpg", "A.jpg"}, {"E:\\jpg\\a.jpg", "E:\\jpg\\A (2).jpg"}},
  };
  for (const Case& c : cases) {
    fs = FakeFileSystem();
    ui = FakeControls();
    SetUp();
    list(c.names);
    run();
    for (std::size_t i = 0; i < c.targets.size(); ++i) expect_sorted(i, c.targets[i]);
    EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{native_text(kMessageDone)});
  }
}

TEST_P(SameNames, AThousandFilesOfOneNameAllArrive) {
  list(std::vector<std::string>(1000, "copyright"));
  run();
  expect_sorted(0, "E:\\copyright");
  for (std::size_t i = 1; i < 1000; ++i)
    expect_sorted(i, "E:\\copyright (" + std::to_string(i + 1) + ")");
  EXPECT_FALSE(fs.exists("E:\\copyright (1001)"));
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{native_text(kMessageDone)});
}

TEST_P(SameNames, FilesStandingBeforeTheRunAreReplacedFoldersAndReadOnlyFilesAreNot) {
  fs.folder("E:\\txt");
  fs.file("E:\\txt\\a.txt", attr::kArchive, "old");
  fs.file("E:\\txt\\a (2).txt", attr::kArchive, "old");
  fs.folder("E:\\txt\\b.txt");
  fs.file("E:\\txt\\c.txt", attr::kArchive | attr::kReadOnly, "old");
  list({"a.txt", "a.txt", "b.txt", "c.txt"});
  run();
  expect_sorted(0, "E:\\txt\\a.txt");
  expect_sorted(1, "E:\\txt\\a (2).txt");
  expect_sorted(2, "E:\\txt\\b (2).txt");
  EXPECT_EQ(fs.content("E:\\txt\\c.txt"), "old");
  EXPECT_TRUE(fs.exists(ui.items[3]));
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(1)});
}

// Copying again gives the same tree; moving again finds none of the files and says so.
TEST_P(SameNames, ASecondRunIntoTheSameDestinationGivesTheSameTree) {
  list({"a.txt", "a.txt", "a.txt"});
  run();
  run();
  expect_sorted(0, "E:\\txt\\a.txt");
  expect_sorted(1, "E:\\txt\\a (2).txt");
  expect_sorted(2, "E:\\txt\\a (3).txt");
  EXPECT_FALSE(fs.exists("E:\\txt\\a (4).txt"));
  EXPECT_EQ(testing::headlines(ui.messages),
            std::vector<std::string>{moving ? left_message(3) : native_text(kMessageDone)});
}

TEST_P(SameNames, TheMessageCountsTheItemsThatWereNotCarriedOut) {
  list({"a.txt", "b.txt", "c.jpg", "d.jpg"});
  fs.file("E:\\jpg", attr::kArchive, "a file where the folder should be");  // c and d fail
  fs.fail_copy_to("E:\\\\txt\\b.txt");                                      // b fails
  ui.items.push_back("D:\\in\\gone.txt");                                   // not found
  run();
  expect_sorted(0, "E:\\txt\\a.txt");
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(fs.exists(ui.items[i])) << ui.items[i];
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(4)});
  EXPECT_EQ(testing::headline(ui.messages[0]),
            native_text("分类完成，但有 4 个文件未能复制或移动，它们仍在原处。"));
}

TEST_P(SameNames, AFileAlreadyInItsPlaceIsLeftAndCountsAsSorted) {
  // The destination is the source: x0\a.txt goes to txt\, where the listed txt\a.txt stands.
  ui.captions[标签2] = "D:\\in";
  fs.folder("D:\\in\\txt");
  fs.file("D:\\in\\txt\\a.txt", attr::kArchive, "bytes of D:\\in\\txt\\a.txt");
  list({"a.txt"});
  ui.items.push_back("D:\\in\\txt\\a.txt");
  run();
  EXPECT_EQ(fs.content("D:\\in\\txt\\a.txt"), "bytes of D:\\in\\txt\\a.txt");
  expect_sorted(0, "D:\\in\\txt\\a (2).txt");
  EXPECT_FALSE(fs.exists("D:\\in\\txt\\a (3).txt"));
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{native_text(kMessageDone)});
}

// A folder link lists the files of its folder again: a copy run copies them twice, a move run
// moves each once and does not count its second path as left behind.
TEST_P(SameNames, AFileListedTwiceThroughAFolderLinkIsSortedOnce) {
  fs.folder("D:\\in\\real");
  fs.link("D:\\in\\link", "D:\\in\\real");
  fs.file("D:\\in\\real\\a.txt", attr::kArchive, "bytes of D:\\in\\real\\a.txt");
  ui.items = {"D:\\in\\real\\a.txt", "D:\\in\\link\\a.txt"};
  list({"gone.txt"});
  fs.fail_copy_to("E:\\\\txt\\gone.txt");  // a third item that really is left behind
  run();
  expect_sorted(0, "E:\\txt\\a.txt");
  EXPECT_EQ(fs.exists("E:\\txt\\a (2).txt"), !moving);
  EXPECT_TRUE(fs.exists(ui.items[2]));
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(1)});
}

// A file system may take two spellings the run does not fold together as one name: the file
// placed under one is recognised by its identity when the other comes.
TEST_P(SameNames, AFilePlacedUnderAnotherSpellingIsKept) {
  const std::string composed = "caf\xC3\xA9.txt", decomposed = "cafe\xCC\x81.txt";
  list({composed, decomposed});
  fs.folder("E:\\txt");
  fs.other_spelling("E:\\txt\\" + decomposed, "E:\\txt\\" + composed);
  run();
  expect_sorted(0, "E:\\txt\\" + composed);
  expect_sorted(1, "E:\\txt\\cafe\xCC\x81 (2).txt");
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{native_text(kMessageDone)});
}

INSTANTIATE_TEST_SUITE_P(Modes, SameNames, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Move" : "Copy"; });

TEST(RunNumbered, GbkNamesAreNumberedWholeOnACaseInsensitiveFileSystem) {
  FakeFileSystem fs({.gbk = true, .case_insensitive = true});
  FakeControls ui;
  fs.folder("D:", false);
  fs.folder("D:\\x");
  fs.folder("D:\\y");
  fs.folder("E:", false);
  const std::string name = "\xD6\xD0\xCE\xC4";  // 中文
  fs.file("D:\\x\\" + name + ".TXT", attr::kArchive, "first");
  fs.file("D:\\y\\" + name + ".txt", attr::kArchive, "second");
  ui.captions[控件::标签2] = "E:\\";
  ui.items = {"D:\\x\\" + name + ".TXT", "D:\\y\\" + name + ".txt"};
  ui.tick = 1;
  分类文件(ui, fs);
  EXPECT_EQ(fs.content("E:\\TXT\\" + name + ".TXT"), "first");
  EXPECT_EQ(fs.content("E:\\txt\\" + name + " (2).txt"), "second");
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{native_text(kMessageDone)});
}

TEST(RunMove, AFileStandingBeforeTheRunIsReplaced) {
  FakeFileSystem fs;
  FakeControls ui;
  fs.folder("D:", false);
  fs.folder("D:\\in");
  fs.folder("E:", false);
  fs.folder("E:\\txt");
  fs.file("E:\\txt\\a.txt", attr::kArchive, "old");
  fs.file("D:\\in\\a.txt", attr::kArchive, "new");
  ui.captions[控件::标签2] = "E:";
  ui.items = {"D:\\in\\a.txt"};
  ui.tick = 1;
  分类文件(ui, fs);
  EXPECT_EQ(fs.content("E:\\txt\\a.txt"), "new");
  EXPECT_FALSE(fs.exists("D:\\in\\a.txt"));
}

// --- The run's reasons, through the fake file system ------------------------------------------

struct Reasons : Run {
  void SetUp() override {
    Run::SetUp();
    ui.log_positions = ui.log_items = false;
  }
  std::vector<std::pair<std::string, std::string>> named() const {
    EXPECT_EQ(ui.details.size(), 1u);
    return ui.details.empty() ? decltype(named()){} : testing::named_files(ui.details[0]);
  }
};

// Each reason the layer gives reaches the user in the program's words, or, for a reason the
// program has no words of its own for, in the system's.
TEST_F(Reasons, EachReasonInItsWords) {
  struct Case {
    Reason reason;
    std::string words;
  };
  const Case cases[] = {
      {{Why::kNameRefused, 22}, "目标文件系统不接受这个文件名"},
      {{Why::kNoSpace, 28}, "目标磁盘空间不足"},
      {{Why::kReadOnlyTarget, 0}, "目标处的同名文件是只读的"},
      {{Why::kHiddenTarget, 0}, "目标处的同名文件是隐藏文件"},
      {{Why::kNoPermission, 13}, "没有权限"},
      {{Why::kSourceGone, 2}, "文件已不存在"},
      {{Why::kNotRegular, 0}, "不是普通文件，无法复制"},
      {{Why::kPathTooLong, 36}, "路径过长"},
      {{Why::kChangedAfterCopy, 0}, "复制后文件有变化，原文件已保留"},
      {{Why::kSystem, 5}, "system error 5"},
      {{Why::kSystem, 0}, "未知错误"},
  };
  std::vector<std::string> items;
  std::vector<std::pair<std::string, std::string>> expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string item = "D:\\in\\f" + std::to_string(i) + ".txt";
    items.push_back(item);
    fs.fail_copy_to("E:\\txt\\f" + std::to_string(i) + ".txt", cases[i].reason);
    const bool system = cases[i].reason.why == Why::kSystem && cases[i].reason.error != 0;
    expected.push_back({item, system ? cases[i].words : native_text(cases[i].words)});
  }
  list(items);
  分类文件(ui, fs);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(testing::left_in(ui.messages[0]), static_cast<long>(std::size(cases)));
  EXPECT_EQ(named(), expected);
  // The message names the first ten of them, as the details do.
  const auto in_message = testing::named_files(ui.messages[0]);
  EXPECT_EQ(in_message, decltype(expected)(expected.begin(), expected.begin() + 10));
}

// An item whose extension folder cannot be made fails for the folder's reason, whatever its
// transfer said; the folder is named.
TEST_F(Reasons, AFolderThatCannotBeMadeIsNamedWithWhy) {
  fs.file("E:\\jar");
  list({"D:\\in\\a.jar", "D:\\in\\b.txt", "D:\\in\\c.jar"});
  分类文件(ui, fs);
  const std::string words = native_text("无法建立文件夹“jar”：目标处已有同名文件");
  EXPECT_EQ(named(), (std::vector<std::pair<std::string, std::string>>{{"D:\\in\\a.jar", words},
                                                                       {"D:\\in\\c.jar", words}}));
  ASSERT_EQ(ui.details.size(), 1u);
  EXPECT_EQ(testing::headline(ui.details[0]), words + native_text("（2 个文件）"));
  EXPECT_TRUE(fs.is_file("E:\\txt\\b.txt"));
}

// Moved files whose sources stayed after all come back from the layer only at the end of the run;
// they take their items' places in the list order among the items that failed at once.
TEST_F(Reasons, KeptSourcesOfMovesAreNamedInListOrder) {
  list({"D:\\in\\a.txt", "D:\\in\\b.txt", "D:\\in\\c.txt", "D:\\in\\d.txt"});
  fs.keep_moved_source("D:\\in\\a.txt");
  fs.fail_copy_to("E:\\txt\\b.txt", {Why::kNoSpace, 28});
  fs.keep_moved_source("D:\\in\\c.txt", {Why::kNoPermission, 13});
  ui.tick = 1;
  分类文件(ui, fs);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(testing::left_in(ui.messages[0]), 3);
  EXPECT_EQ(named(), (std::vector<std::pair<std::string, std::string>>{
                         {"D:\\in\\a.txt", native_text("复制后文件有变化，原文件已保留")},
                         {"D:\\in\\b.txt", native_text("目标磁盘空间不足")},
                         {"D:\\in\\c.txt", native_text("没有权限")},
                     }));
  EXPECT_TRUE(fs.exists("D:\\in\\a.txt"));
  EXPECT_FALSE(fs.exists("D:\\in\\d.txt"));
}

TEST_F(Reasons, ARunThatSortsEverythingHasNoDetails) {
  list({"D:\\in\\a.txt", "D:\\in\\README"});
  分类文件(ui, fs);
  EXPECT_EQ(ui.messages, std::vector<std::string>{native_text(kMessageDone)});
  EXPECT_EQ(ui.details, std::vector<std::string>{""});
}

}  // namespace
}  // namespace orvane
