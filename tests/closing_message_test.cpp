// The closing message: its first line, the files it names with why, the count of the rest, and
// the details that hold every file; and the run's reasons, from the file-system layer's to the
// words the user reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sorting/closing_message.h"
#include "sorting/run.h"
#include "tests/closing_message.h"
#include "tests/fake_controls.h"
#include "tests/fake_file_system.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using enum 控件;
using testing::FakeControls;
using testing::FakeFileSystem;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

std::vector<Unsorted> unsorted(int n, const std::string& reason) {
  std::vector<Unsorted> out;
  for (int i = 0; i < n; ++i) out.push_back({"/in/f" + std::to_string(i), reason});
  return out;
}

TEST(ClosingMessage, EverythingSortedSaysSoAndNothingMore) {
  const ClosingMessage m = closing_message({});
  EXPECT_EQ(m.message, native_text("恭喜您，分类完成"));
  EXPECT_EQ(m.details, "");
}

TEST(ClosingMessage, NamesUpToTenFilesInTheGivenOrderAndCountsTheRest) {
  struct Case {
    int files;
    std::size_t lines;  // below the first line
    const char* rest;   // the last line, when some are not named
  };
  const Case cases[] = {{1, 1, nullptr}, {10, 10, nullptr}, {11, 11, "……另有 1 个文件未列出。"},
                        {5000, 11, "……另有 4990 个文件未列出。"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::vector<Unsorted> files = unsorted(c.files, "why");
    files[0].reason = "first why";
    const ClosingMessage m = closing_message(files);
    const std::vector<std::string> lines = lines_of(m.message);
    ASSERT_EQ(lines.size(), 1 + c.lines);
    EXPECT_EQ(lines[0], native_text("分类完成，但有 " + std::to_string(c.files) +
                                     " 个文件未能复制或移动，它们仍在原处。"));
    const std::string dash = native_text(" — ");
    EXPECT_EQ(lines[1], "/in/f0" + dash + "first why");
    const std::size_t named = std::min<std::size_t>(c.files, 10);
    for (std::size_t i = 1; i < named; ++i)
      EXPECT_EQ(lines[1 + i], "/in/f" + std::to_string(i) + dash + "why");
    if (c.rest) {
      EXPECT_EQ(lines.back(), native_text(c.rest));
    }

    // The details: how many files each reason kept back, then every file.
    const std::vector<std::string> details = lines_of(m.details);
    const bool two_reasons = c.files > 1;
    const std::size_t summary = two_reasons ? 2 : 1;
    ASSERT_EQ(details.size(), summary + 1 + static_cast<std::size_t>(c.files));
    EXPECT_EQ(details[0], native_text("first why（1 个文件）"));
    if (two_reasons) {
      EXPECT_EQ(details[1], native_text("why（" + std::to_string(c.files - 1) + " 个文件）"));
    }
    EXPECT_EQ(details[summary], "");
    for (int i = 0; i < c.files; ++i)
      EXPECT_EQ(details[summary + 1 + static_cast<std::size_t>(i)],
                "/in/f" + std::to_string(i) + dash + (i == 0 ? "first why" : "why"));
  }
}

// --- The run's reasons, through the fake file system ------------------------------------------

struct Reasons : ::testing::Test {
  FakeFileSystem fs;
  FakeControls ui;
  void SetUp() override {
    fs.folder("D:", false);
    fs.folder("D:\\in");
    fs.folder("E:", false);
    ui.captions[标签2] = "E:\\";
    ui.log_positions = ui.log_items = false;
  }
  void list(const std::vector<std::string>& items) {
    for (const std::string& item : items) fs.file(item);
    ui.items = items;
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
  EXPECT_EQ(named(), (std::vector<std::pair<std::string, std::string>>{
                         {"D:\\in\\a.jar", words}, {"D:\\in\\c.jar", words}}));
  EXPECT_EQ(lines_of(ui.details[0])[0], words + native_text("（2 个文件）"));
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
