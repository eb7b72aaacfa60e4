/*
 * Drives the folder-choice click handlers against a fake file system and fake controls, and checks
 * the exact sequence of control calls they make and which buttons end up disabled. The Workflow
 * fixture first takes the window through a source pick, a scan and a destination pick, so each of
 * its tests starts from a finished workflow and checks what a cancel, a second pick or an empty
 * scan undoes. The FolderChoice tests check how a single pick is held in its caption. The last
 * test sends clicks from inside a running handler through the keep-alive hook and expects them to
 * be dropped.
 */
#include <gtest/gtest.h>

#include "sorting/scan.h"
#include "testing/fake_controls.h"
#include "testing/fake_file_system.h"
#include "window/contract/texts.h"
#include "window/handlers/folder_choice.h"
#include "window/handlers/handlers.h"

namespace orvane {
namespace {

using enum 控件;
using testing::FakeControls;
using testing::FakeFileSystem;

// A window in the state of a finished workflow: source chosen, scanned, destination chosen.
struct Workflow : ::testing::Test {
  FakeFileSystem fs;
  FakeControls ui;
  void SetUp() override {
    fs.folder("D:", false);
    fs.folder("D:\\in");
    fs.file("D:\\in\\a.txt");
    // The two picks are taken in order, the first by the source browse of 原始目录按钮_被单击 and the
    // second by the destination browse of 保存到按钮_被单击, which leaves picks empty for the tests.
    ui.picks = {"D:\\in", "E:\\"};
    原始目录按钮_被单击(ui, fs);
    提取文件名按钮_被单击(ui, fs);
    保存到按钮_被单击(ui);
    // The scan must have found the one file before any test starts from this state.
    ASSERT_EQ(ui.items, std::vector<std::string>{"D:\\in\\a.txt"});
    // The log is emptied so that each test's expectations see only the calls its own clicks make.
    ui.log.clear();
  }
  // The disabled flags of 提取文件名按钮, 保存到按钮 and 开始分类按钮, in that order; 1 means disabled, 0 enabled.
  std::vector<int> flags() {
    return {ui.disabled[提取文件名按钮], ui.disabled[保存到按钮], ui.disabled[开始分类按钮]};
  }
};

TEST_F(Workflow, SourceCancelResetsEverythingAfterItInOrder) {
  // SetUp used up every pick, so this browse comes back with nothing, which counts as a cancel.
  // The log shows the caption emptied and then each later step undone in button order, with the
  // list and 标签2 cleared last.
  原始目录按钮_被单击(ui, fs);
  EXPECT_EQ(ui.log, (std::vector<std::string>{
                        "browse " + native_text(kPromptSource),
                        "set_caption 标签1 ",
                        "caption 标签1",
                        "caption 标签1",
                        "set_disabled 提取文件名按钮 1",
                        "set_disabled 保存到按钮 1",
                        "set_disabled 开始分类按钮 1",
                        "clear 列表框1",
                        "set_caption 标签2 ",
                    }));
  EXPECT_EQ(flags(), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(ui.items.empty());
  EXPECT_EQ(ui.captions[标签2], "");
}

TEST_F(Workflow, SecondSourceChoiceAfterAScanKeepsListAndButtons) {
  // A pick that is not cancelled changes only 标签1: the scanned list, the destination and all three
  // buttons stay as the finished workflow left them.
  ui.picks = {"D:\\other"};
  原始目录按钮_被单击(ui, fs);
  EXPECT_EQ(ui.captions[标签1], "D:\\other");
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(ui.items.size(), 1u);
  EXPECT_EQ(ui.captions[标签2], "E:\\");
}

TEST_F(Workflow, DestinationCancelKeepsTheListAndEmptiesTheCreditLine) {
  保存到按钮_被单击(ui);
  EXPECT_EQ(ui.log, (std::vector<std::string>{
                        "browse " + native_text(kPromptDestination),
                        "set_caption 标签2 ",
                        "caption 标签2",
                        "set_disabled 开始分类按钮 1",
                        "set_caption 标签3 ",
                    }));
  EXPECT_EQ(ui.items.size(), 1u);
  EXPECT_EQ(ui.captions[标签3], "");
  EXPECT_EQ(flags(), (std::vector<int>{0, 0, 1}));
}

TEST_F(Workflow, ScanThatFindsNothingForgetsTheDestination) {
  // D:\empty holds no file, so the scan that follows finds nothing.
  fs.folder("D:\\empty");
  ui.picks = {"D:\\empty"};
  原始目录按钮_被单击(ui, fs);
  ui.log.clear();
  提取文件名按钮_被单击(ui, fs);
  EXPECT_EQ(ui.messages, std::vector<std::string>{native_text(kMessageNoFiles)});
  // Only the last four entries are compared, because the earlier ones come from the scan itself.
  // After the no-files message, 保存到按钮 is disabled and 标签2 is emptied, so the destination picked in
  // SetUp is dropped.
  const std::vector<std::string> tail(ui.log.end() - 4, ui.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "message_box " + native_text(kMessageNoFiles),
                      "set_disabled 保存到按钮 1",
                      "set_caption 标签2 ",
                      "set_disabled 开始分类按钮 1",
                  }));
  EXPECT_EQ(flags(), (std::vector<int>{0, 1, 1}));
}

TEST(FolderChoice, HowEachPickIsHeld) {
  struct Case {
    bool drive_roots;
    std::string pick, held;
  };
  const Case cases[] = {
      {true, "C:\\", "C:"}, {true, "D:\\in", "D:\\in"}, {true, "D:", "D:"},
      {false, "/", "/"},    {false, "/ab", "/ab"},      {false, "/home/u", "/home/u"},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs({.separator = c.drive_roots ? '\\' : '/', .drive_roots = c.drive_roots});
    FakeControls ui;
    ui.picks = {c.pick};
    原始目录按钮_被单击(ui, fs);
    EXPECT_EQ(ui.captions[标签1], c.held) << c.pick;
    EXPECT_EQ(ui.disabled[提取文件名按钮], 0) << c.pick;
  }
}

TEST(FolderChoice, DestinationIsHeldAsPicked) {
  FakeControls ui;
  ui.picks = {"E:\\"};
  // The destination is held exactly as picked, trailing backslash included, and 标签3 goes back to
  // the text of its row.
  保存到按钮_被单击(ui);
  EXPECT_EQ(ui.captions[标签2], "E:\\");
  EXPECT_EQ(ui.disabled[开始分类按钮], 0);
  EXPECT_EQ(ui.captions[标签3], row_of(标签3).text);
}

// A window that keeps itself alive during a long handler can still be sent a click from elsewhere;
// no second handler may start inside the first. The keep-alive of a scan and of a run here
// delivers a click on every button.
TEST_F(Workflow, ClicksArrivingWhileAHandlerRunsAreDropped) {
  fs.folder("D:\\in\\sub");
  fs.file("D:\\in\\sub\\b.jpg");
  // E: must exist as a folder so that the run has somewhere to write the sorted files.
  fs.folder("E:", false);
  // Each of the two long handlers is run with a keep-alive hook that clicks all four buttons.
  for (const 控件 handler : {提取文件名按钮, 开始分类按钮}) {
    int arrived = 0;
    ui.on_keep_alive = [&] {
      ++arrived;
      for (const 控件 other : {原始目录按钮, 提取文件名按钮, 保存到按钮, 开始分类按钮})
        on_click(other, ui, fs);
    };
    ui.log.clear();
    ui.messages.clear();
    on_click(handler, ui, fs);
    ui.on_keep_alive = nullptr;
    EXPECT_GT(arrived, 0) << FakeControls::name(handler);
    // Only the run ends with a message here: the scan found files.
    EXPECT_EQ(ui.messages.size(), handler == 开始分类按钮 ? 1u : 0u) << FakeControls::name(handler);
    // A nested click that ran the source or destination handler would log a browse line, so having
    // none shows that every nested click was dropped.
    for (const std::string& line : ui.log)
      EXPECT_EQ(line.rfind("browse ", 0), std::string::npos) << FakeControls::name(handler);
  }
  // Both files are listed exactly once and the run placed each of them by extension, which shows
  // the nested clicks neither scanned nor ran again.
  EXPECT_EQ(ui.items, (std::vector<std::string>{"D:\\in\\a.txt", "D:\\in\\sub\\b.jpg"}));
  EXPECT_TRUE(fs.is_file("E:\\txt\\a.txt"));
  EXPECT_TRUE(fs.is_file("E:\\jpg\\b.jpg"));
  // Once the handler has returned, a click runs again.
  ui.picks = {"D:\\in"};
  on_click(原始目录按钮, ui, fs);
  // The click browsed and took the one pick, so picks is empty again.
  EXPECT_TRUE(ui.picks.empty());
}

}  // namespace
}  // namespace orvane
