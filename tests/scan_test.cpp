/*
 * Tests the recursive listing behind the extract button, using a fake file system that counts
 * searches and attribute queries. The scan helper and 列出文件 walk a source folder. They list each
 * folder's files before descending into its subfolders, and 列出文件 also returns the paths it could
 * not read, each with a reason. 提取文件名按钮_被单击 runs that listing against FakeControls and fills the
 * list box. From the number of files listed and the unread folders, it decides the message and
 * whether 保存到按钮, 开始分类按钮 and the destination caption stay usable.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sorting/scan.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "testing/fake_file_system.h"
#include "testing/scan_support.h"

namespace orvane {
namespace {

using testing::FakeFileSystem;

using testing::scan;

// D:\in delivers ".", "..", b.txt, sub1, a.doc, sub2; sub2 holds deep.
FakeFileSystem example_tree() {
  // Entries are made in the delivery order given above, so sub2 yields ".", "..", deep, y.png; the
  // break_search cases below count on that order.
  FakeFileSystem fs;
  fs.folder("D:", false);
  fs.folder("D:\\in");
  fs.file("D:\\in\\b.txt");
  fs.folder("D:\\in\\sub1");
  fs.file("D:\\in\\sub1\\x.jpg");
  fs.file("D:\\in\\a.doc");
  fs.folder("D:\\in\\sub2");
  fs.folder("D:\\in\\sub2\\deep");
  fs.file("D:\\in\\sub2\\y.png");
  fs.file("D:\\in\\sub2\\deep\\z");
  return fs;
}

TEST(Scan, FilesOfAFolderFirstThenSubfoldersDepthFirstInDeliveryOrder) {
  FakeFileSystem fs = example_tree();
  const std::vector<std::string> expected = {"D:\\in\\b.txt", "D:\\in\\a.doc",
                                             "D:\\in\\sub1\\x.jpg", "D:\\in\\sub2\\y.png",
                                             "D:\\in\\sub2\\deep\\z"};
  EXPECT_EQ(scan(fs, "D:\\in"), expected);
  // At most one open search means each folder's search ends before any subfolder's search opens;
  // zero afterwards means none is left open.
  EXPECT_EQ(fs.most_open_searches(), 1);
  EXPECT_EQ(fs.open_searches(), 0);
  // One attribute query per entry, "." and ".." included: 6 + 3 + 4 + 3.
  EXPECT_EQ(fs.attribute_queries(), 16);
  // A second scan of the unchanged tree gives the same list.
  EXPECT_EQ(scan(fs, "D:\\in"), expected);
}

TEST(Scan, DriveRootIsSearchedAsTwoBytesAndGivesSingleSeparators) {
  FakeFileSystem fs;
  fs.folder("C:", false);
  fs.file("C:\\boot.ini");
  fs.folder("C:\\w", false);
  fs.file("C:\\w\\a.txt");
  // The root is given without its separator, yet listed paths are joined with one backslash:
  // C:\boot.ini, not C:\\boot.ini.
  EXPECT_EQ(scan(fs, "C:"), (std::vector<std::string>{"C:\\boot.ini", "C:\\w\\a.txt"}));
}

TEST(Scan, EntryFilterUsesTheDeliveredWord) {
  struct Case {
    std::uint32_t word;
    bool listed;
  };
  // Each case sets one word on the only file. 0x80, 0x2000 or 0x100 alone, 0x400, and 0 keep it
  // out; each of the first three with 0x20 added, and 0x01, 0x02, 0x04 or 0x20 alone, let it in.
  const Case cases[] = {
      {0x80, false},         {0x2000, false},      {0x100, false}, {0x80 | 0x20, true},
      {0x2000 | 0x20, true}, {0x100 | 0x20, true}, {0x02, true},   {0x04, true},
      {0x01, true},          {0x20, true},         {0x400, false}, {0, false},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.folder("D:", false);
    fs.folder("D:\\in");
    fs.file("D:\\in\\f.txt", c.word);
    // std::hex prints a failing case's word the way the table writes it.
    EXPECT_EQ(scan(fs, "D:\\in").size(), c.listed ? 1u : 0u) << std::hex << c.word;
  }
}

// What could not be read is returned with why, in the order met; the rest is listed as ever.
TEST(Scan, WhatCouldNotBeReadIsNamedWithWhyAndTheRestListed) {
  FakeFileSystem fs = example_tree();
  // Three kinds of failure: sub1's search cannot open, a.doc's attributes cannot be read, and
  // sub2's listing stops after three entries; each is reported with its own Why.
  fs.fail_search("D:\\in\\sub1");
  fs.fail_attributes("D:\\in\\a.doc");
  fs.break_search("D:\\in\\sub2", 3);  // ".", "..", deep: y.png is never delivered
  std::vector<std::string> listed;
  const std::vector<Unread> unread =
      列出文件("D:\\in", fs, [&](const std::string& p) { listed.push_back(p); });
  // deep was delivered before the break, so deep\z is still listed, while x.jpg and y.png never
  // are.
  EXPECT_EQ(listed, (std::vector<std::string>{"D:\\in\\b.txt", "D:\\in\\sub2\\deep\\z"}));
  // a.doc comes first because the files of D:\in are handled before any subfolder is searched.
  const std::vector<std::pair<std::string, Why>> expected = {
      {"D:\\in\\a.doc", Why::kSourceGone},
      {"D:\\in\\sub1", Why::kNoPermission},
      {"D:\\in\\sub2", Why::kSystem},
  };
  std::vector<std::pair<std::string, Why>> got;
  for (const Unread& u : unread) got.push_back({u.path, u.reason.why});
  EXPECT_EQ(got, expected);
  // Searches that failed or broke off are closed as well.
  EXPECT_EQ(fs.open_searches(), 0);
}

// A folder the system keeps for itself is passed over without a word; every other failure of the
// same folder is named.
TEST(Scan, OnlyFoldersKeptByTheSystemArePassedOverSilently) {
  for (const Why why : {Why::kKeptBySystem, Why::kNoPermission}) {
    FakeFileSystem fs = example_tree();
    // Both passes fail sub1 with the same access-denied error, so only the Why decides whether it
    // is reported.
    fs.fail_search("D:\\in\\sub1", {why, FakeFileSystem::kAccessDenied});
    const std::vector<Unread> unread = 列出文件("D:\\in", fs, [](const std::string&) {});
    EXPECT_EQ(unread.size(), why == Why::kKeptBySystem ? 0u : 1u) << static_cast<int>(why);
  }
}

TEST(Scan, DotNamesOtherThanDotAndDotDotAreDescended) {
  FakeFileSystem fs;
  fs.folder("D:", false);
  fs.folder("D:\\in");
  fs.folder("D:\\in\\.git");
  fs.file("D:\\in\\.git\\HEAD");
  // A folder named "..." is not skipped the way . and .. are, and hidden and system attributes on
  // a folder or file do not keep it out.
  fs.folder("D:\\in\\...");
  fs.file("D:\\in\\...\\three");
  fs.folder("D:\\in\\hidden", true, attr::kDirectory | attr::kHidden | attr::kSystem);
  fs.file("D:\\in\\hidden\\h", attr::kHidden | attr::kSystem);
  EXPECT_EQ(
      scan(fs, "D:\\in"),
      (std::vector<std::string>{"D:\\in\\.git\\HEAD", "D:\\in\\...\\three", "D:\\in\\hidden\\h"}));
}

TEST(Scan, FolderLinksAreDescendedUnlessTheyLeadBackIntoTheLineOfDescent) {
  FakeFileSystem fs;
  fs.folder("D:", false);
  fs.folder("D:\\in");
  fs.file("D:\\in\\top.txt");
  fs.folder("D:\\in\\a");
  fs.file("D:\\in\\a\\x.txt");
  fs.link("D:\\in\\a\\back", "D:\\in");     // to an ancestor
  fs.link("D:\\in\\a\\self", "D:\\in\\a");  // to the folder itself
  fs.folder("D:\\other");
  fs.file("D:\\other\\o.txt");
  fs.link("D:\\in\\a\\out", "D:\\other");   // elsewhere: descended
  // Reached through out, loop leads back to D:\in\a, which is already on the path being descended,
  // so it is skipped; D:\other is reached only through out and gives o.txt once.
  fs.link("D:\\other\\loop", "D:\\in\\a");  // leads back through the link above
  EXPECT_EQ(scan(fs, "D:\\in"), (std::vector<std::string>{"D:\\in\\top.txt", "D:\\in\\a\\x.txt",
                                                          "D:\\in\\a\\out\\o.txt"}));
}

TEST(ExtractHandler, ListsIntoTheListBoxAndEnablesSaveTo) {
  FakeFileSystem fs = example_tree();
  testing::FakeControls ui;
  ui.captions[控件::标签1] = "D:\\in";
  // The stale entry must be replaced, not added to: five items, the first being b.txt.
  ui.items = {"stale"};
  提取文件名按钮_被单击(ui, fs);
  EXPECT_EQ(ui.items.size(), 5u);
  EXPECT_EQ(ui.items.front(), "D:\\in\\b.txt");
  EXPECT_EQ(ui.disabled[控件::保存到按钮], 0);
  EXPECT_TRUE(ui.messages.empty());
}

TEST(ExtractHandler, OnlyEmptySubfoldersCountAsNoFiles) {
  FakeFileSystem fs;
  fs.folder("D:", false);
  fs.folder("D:\\in");
  fs.folder("D:\\in\\e1");
  fs.folder("D:\\in\\e1\\e2");
  testing::FakeControls ui;
  ui.captions[控件::标签1] = "D:\\in";
  ui.captions[控件::标签2] = "E:\\";
  提取文件名按钮_被单击(ui, fs);
  EXPECT_EQ(ui.messages.size(), 1u);
  // Two nested empty folders give no files, so a message appears and the destination caption is
  // cleared.
  EXPECT_EQ(ui.captions[控件::标签2], "");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// What the extract button says, and where the workflow stands, after a listing in which some of
// the tree could not be read.
TEST(ExtractHandler, WhatCouldNotBeReadIsNamedAfterTheListing) {
  struct Case {
    const char* what;
    // Run on a fresh example tree to make this case's failure.
    std::function<void(FakeFileSystem&)> spoil;
    std::size_t listed;
    // The message's lines: its first line, then "path — reason" lines; empty for no message.
    std::vector<std::string> message;
    bool can_go_on;  // 保存到按钮 enabled and the destination kept
    std::string source = "D:\\in";
  };
  const std::string unread3 = "已列出 3 个文件，但有 1 个文件夹未能读取，其中的文件未列出。";
  // The two headlines: three files listed when sub2 is lost, and none when D:\in itself fails.
  const std::string unread0 = "已列出 0 个文件，但有 1 个文件夹未能读取，其中的文件未列出。";
  // In the broken-off case only "." and ".." of sub2 arrive, so deep and y.png are lost and b.txt,
  // a.doc and x.jpg remain.
  const Case cases[] = {
      {.what = "everything read",
       .spoil = [](FakeFileSystem&) {},
       .listed = 5,
       .message = {},
       .can_go_on = true},
      {.what = "a subfolder refused",
       .spoil = [](FakeFileSystem& fs) { fs.fail_search("D:\\in\\sub2"); },
       .listed = 3,
       .message = {unread3, "D:\\in\\sub2 — 没有权限"},
       .can_go_on = true},
      {.what = "a listing broken off, in the system's words",
       .spoil = [](FakeFileSystem& fs) { fs.break_search("D:\\in\\sub2", 2); },
       .listed = 3,
       .message = {unread3, "D:\\in\\sub2 — system error 5"},
       .can_go_on = true},
      {.what = "the source refused: named, not called empty",
       .spoil = [](FakeFileSystem& fs) { fs.fail_search("D:\\in"); },
       .listed = 0,
       .message = {unread0, "D:\\in — 没有权限"},
       .can_go_on = false},
      {.what = "the source gone",
       .spoil =
           [](FakeFileSystem& fs) {
             fs.fail_search("D:\\in", {Why::kSourceGone, 2});
           },
       .listed = 0,
       .message = {unread0, "D:\\in — 文件已不存在"},
       .can_go_on = false},
      {.what = "a folder kept by the system, in an otherwise empty source",
       .spoil =
           [](FakeFileSystem& fs) {
             fs.folder("D:\\empty");
             fs.folder("D:\\empty\\lost+found");
             // An empty source whose only subfolder is kept by the system gets the no-files
             // message, not the unread one.
             fs.fail_search("D:\\empty\\lost+found", {Why::kKeptBySystem, 13});
           },
       .listed = 0,
       .message = {"该目录下没有任何文件！"},
       .can_go_on = false,
       .source = "D:\\empty"},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs = example_tree();
    c.spoil(fs);
    testing::FakeControls ui;
    ui.captions[控件::标签1] = c.source;
    ui.captions[控件::标签2] = "E:\\";
    // The start button begins enabled, so the checks below show the handler disabling it when the
    // run cannot go on.
    ui.disabled[控件::开始分类按钮] = 0;
    提取文件名按钮_被单击(ui, fs);
    EXPECT_EQ(ui.items.size(), c.listed) << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty()) << c.what;
    } else {
      ASSERT_EQ(ui.messages.size(), 1u) << c.what;
      std::string expected;
      // The lines are joined with newlines and converted as a whole to match the single message
      // string.
      for (const std::string& line : c.message) expected += (expected.empty() ? "" : "\n") + line;
      EXPECT_EQ(ui.messages[0], native_text(expected)) << c.what;
    }
    EXPECT_EQ(ui.disabled[控件::保存到按钮], c.can_go_on ? 0 : 1) << c.what;
    EXPECT_EQ(ui.captions[控件::标签2], c.can_go_on ? "E:\\" : "") << c.what;
    EXPECT_EQ(ui.disabled[控件::开始分类按钮], c.can_go_on ? 0 : 1) << c.what;
  }
}

// Past ten, the message counts the rest and the details hold every one, counted per reason.
TEST(ExtractHandler, ManyUnreadFoldersAreCountedInTheMessageAndAllInTheDetails) {
  FakeFileSystem fs;
  fs.folder("D:", false);
  fs.folder("D:\\in");
  fs.file("D:\\in\\keep.txt");
  // Twelve failing folders, f10 to f21, next to one readable file, so there are more than the ten
  // the message names.
  for (int i = 0; i < 12; ++i) {
    const std::string f = "D:\\in\\f" + std::to_string(10 + i);
    fs.folder(f);
    fs.fail_search(f);
  }
  testing::FakeControls ui;
  ui.captions[控件::标签1] = "D:\\in";
  提取文件名按钮_被单击(ui, fs);
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string& m = ui.messages[0];
  EXPECT_EQ(testing::headline(m),
            native_text("已列出 1 个文件，但有 12 个文件夹未能读取，其中的文件未列出。"));
  EXPECT_EQ(testing::named_files(m).size(), 10u);
  // The message names ten, and its last line counts the other two.
  EXPECT_EQ(m.substr(m.rfind('\n') + 1), native_text("……另有 2 个文件夹未列出。"));
  // The details open with a count for each reason.
  EXPECT_EQ(ui.details[0].substr(0, ui.details[0].find('\n')),
            native_text("没有权限（12 个文件夹）"));
  const auto all = testing::named_files("\n" + ui.details[0]);
  ASSERT_EQ(all.size(), 12u);
  // f21, made last, ends the details, so all twelve are kept in the order they were met.
  EXPECT_EQ(all.back(),
            (std::pair<std::string, std::string>{"D:\\in\\f21", native_text("没有权限")}));
  // One listed file is enough to go on, despite the unread folders.
  EXPECT_EQ(ui.disabled[控件::保存到按钮], 0);
}

}  // namespace
}  // namespace orvane
