// The control operations of the Qt window at their edges.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include "platform/file_system.h"
#include "window/qt/main_window.h"

namespace orvane {
namespace {

using enum 控件;

// Each test gets a fresh window. fs is declared before window, so it is built first and destroyed
// last, and the window is given *fs for its whole life.
struct QtControls : ::testing::Test {
  std::unique_ptr<FileSystem> fs = make_system_file_system();
  启动窗口 window{*fs};
};

TEST_F(QtControls, CaptionsKeepTheirBytes) {
  // The empty string, "&" markers, backslashes, a byte above 0x7f and padding spaces must all come
  // back exactly as set, with nothing interpreted or trimmed.
  const std::string cases[] = {"", "C:\\", "D:\\A&B", "a&&b", "/tmp/caf\xe9", " padded  "};
  for (const std::string& c : cases) {
    window.set_caption(标签1, c);
    EXPECT_EQ(window.caption(标签1), c);
  }
}

TEST_F(QtControls, ListBoxKeepsOrderBytesAndEdges) {
  EXPECT_EQ(window.item_text(列表框1, 0), "");
  // add_item returns the new item's index, which is the count before the call: 0, 1, 2 here.
  EXPECT_EQ(window.add_item(列表框1, "zeta"), 0);
  EXPECT_EQ(window.add_item(列表框1, "alpha"), 1);
  EXPECT_EQ(window.add_item(列表框1, "\xff\xfe raw"), 2);
  EXPECT_EQ(window.item_count(列表框1), 3);
  EXPECT_EQ(window.item_text(列表框1, 0), "zeta");
  EXPECT_EQ(window.item_text(列表框1, 1), "alpha");
  EXPECT_EQ(window.item_text(列表框1, 2), "\xff\xfe raw");
  // Indexes outside 0..count-1 on either side read as an empty string rather than failing.
  EXPECT_EQ(window.item_text(列表框1, -1), "");
  EXPECT_EQ(window.item_text(列表框1, 3), "");
  // Pending events are run before the view's own model is counted, so the check covers what the
  // view shows and not only what item_count reports.
  QApplication::processEvents();
  EXPECT_EQ(static_cast<QAbstractItemView*>(window.widget(列表框1))->model()->rowCount(), 3);
  window.clear(列表框1);
  EXPECT_EQ(window.item_count(列表框1), 0);
  EXPECT_EQ(window.item_text(列表框1, 0), "");
}

TEST_F(QtControls, ListBoxKeepsItemsWholeAcrossItsStorageBlocks) {
  // Enough items to fill several 1 MiB blocks, with an empty item and one larger than a block.
  std::vector<std::string> added;
  for (int i = 0; i < 30000; ++i) {
    std::string item =
        "/data/" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'p');
    if (i == 7000) item.clear();
    // Item 9000 is 3 bytes longer than 1 MiB, so it cannot fit inside one block. Item 7000 is
    // empty.
    if (i == 9000) item = std::string((std::size_t{1} << 20) + 3, 'L');
    added.push_back(item);
    ASSERT_EQ(window.add_item(列表框1, item), i);
  }
  ASSERT_EQ(window.item_count(列表框1), 30000);
  // Reading back each index after all 30000 adds checks that no item was split or shifted where
  // one block ends and the next begins.
  for (int i = 0; i < 30000; ++i) ASSERT_EQ(window.item_text(列表框1, i), added[i]) << i;
  window.clear(列表框1);
  // After clear, numbering starts again at 0.
  EXPECT_EQ(window.add_item(列表框1, "again"), 0);
  EXPECT_EQ(window.item_text(列表框1, 0), "again");
}

TEST_F(QtControls, ProgressBarKeepsLimitedValuesAndShowsThemInItsRange) {
  struct Step {
    bool maximum;  // else position
    int value;
    int kept_position, shown;
  };
  // The kept position is clamped to 0..32767, and the shown value to 0..maximum, which is itself
  // capped at 32767. For example, maximum 50000 followed by position 40000 keeps 32767 and shows
  // 32767. Maximum 10 followed by position 11 keeps 11 and shows 10.
  const Step steps[] = {
      {false, 40000, 32767, 100}, {false, -5, 0, 0},
      {true, 50000, 0, 0},        {false, 40000, 32767, 32767},
      {true, 0, 32767, 0},        {false, 1, 1, 0},
      {true, 10, 1, 1},           {false, 11, 11, 10},
  };
  for (const Step& s : steps) {
    if (s.maximum) {
      window.set_maximum(进度条1, s.value);
    } else {
      window.set_position(进度条1, s.value);
    }
    EXPECT_EQ(window.position(进度条1), s.kept_position) << s.value;
    EXPECT_EQ(window.shown_position(), s.shown) << s.value;
  }
  auto* bar = static_cast<QProgressBar*>(window.widget(进度条1));
  // Maximum 0 must still leave the widget with a range where minimum and maximum differ.
  window.set_maximum(进度条1, 0);
  EXPECT_NE(bar->minimum(), bar->maximum()) << "a 0..0 range would show a busy bar";
}

// The real message box, as the user gets it: titled 信息：, no icon, one OK button, the message;
// details only when there are some, then all of them.
TEST_F(QtControls, MessageBoxShowsItsDetailsOnlyWhenThereAreSome) {
  struct Case {
    std::string message, details;
  };
  const std::string long_path =
      "/媒体/移动硬盘/" + std::string(40 * 3, 'x') + "/第一层/第二层/照片 0001.JPG";
  for (const Case& c :
       {Case{"恭喜您，分类完成", ""}, Case{"分类完成，但有 2 个文件未能复制或移动，它们仍在原处。",
                                           long_path + "\n/home/用户/下载/copyright"}}) {
    struct Seen {
      bool shown = false;
      QString title, text, details;
      QMessageBox::Icon icon = QMessageBox::Information;
      QList<QAbstractButton*> buttons;
    } seen;
    // message_box blocks in a modal loop. This zero-delay timer runs inside that loop, copies what
    // the box shows, then accepts it so the call returns.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen = {true,        box->windowTitle(), box->text(), box->detailedText(),
              box->icon(), box->buttons()};
      box->accept();
    });
    window.message_box(c.message, c.details);
    ASSERT_TRUE(seen.shown) << "no modal message box";
    EXPECT_EQ(seen.title.toStdString(), "信息：");
    EXPECT_EQ(seen.text.toStdString(), c.message);
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.details.toStdString(), c.details);
    // Qt adds its Show Details... button only with details.
    EXPECT_EQ(seen.buttons.size(), c.details.empty() ? 1 : 2);
  }
}

TEST_F(QtControls, ButtonsAndCheckBox) {
  // The second argument is a flag: 0 enables the control and any nonzero value, such as 7,
  // disables it.
  window.set_disabled(保存到按钮, 0);
  EXPECT_TRUE(window.widget(保存到按钮)->isEnabled());
  window.set_disabled(保存到按钮, 7);
  EXPECT_FALSE(window.widget(保存到按钮)->isEnabled());
  EXPECT_EQ(window.ticked(选择框1), 0);
  // A real click toggles the box, and ticked reports the new state as 1.
  static_cast<QAbstractButton*>(window.widget(选择框1))->click();
  EXPECT_EQ(window.ticked(选择框1), 1);
}

}  // namespace
}  // namespace orvane
