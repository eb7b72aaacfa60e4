#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "platform/case_fold.h"
#include "platform/path_rules.h"
#include "testing/case_cases.h"
#include "testing/extension_cases.h"
#include "testing/fake_file_system.h"
#include "window/contract/controls.h"

namespace orvane {
namespace {

bool gbk_lead(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}

TEST(Extension, LastDotOfTheFileNameUnlessASpaceFollows) {
  for (const auto& c : testing::kExtensionCases) {
    const std::size_t at = last_dot_extension(c.item, '/', no_lead_bytes);
    EXPECT_EQ(c.item.substr(at), c.extension) << c.item;
  }
}

TEST(Extension, GbkTrailBytesAreNeverTakenForADotOrASeparator) {
  // 0xA1 0x2E is not a GBK character, but 0x81 0x5C is: its trail byte is "\".
  const std::string item =
      "D:\\in\\a.b\x81\x5C"
      "c";
  EXPECT_EQ(item.substr(last_dot_extension(item, '\\', gbk_lead)),
            ".b\x81\x5C"
            "c");
  EXPECT_EQ(item.substr(last_dot_extension(item, '\\', no_lead_bytes)), "");
}

struct CutCase {
  std::string_view item;
  char separator;
  bool gbk;
  std::string_view file_name;
};

TEST(FileName, CutAtTheLastSeparatorThatIsACharacterByItself) {
  const CutCase cases[] = {
      {"D:\\in\\b.txt", '\\', true, "b.txt"},
      {"nofolder.txt", '\\', true, "nofolder.txt"},
      // A GBK character whose second byte is "\" does not cut the name.
      {"D:\\in\\\x95\x5C.txt", '\\', true, "\x95\x5C.txt"},
      {"D:\\\x95\x5C\\\x95\x5C\x95\x5C.jpg", '\\', true, "\x95\x5C\x95\x5C.jpg"},
      // In UTF-8 a character's last byte may have its high bit set and be followed by "/":
      // the "/" is still a separator.
      {"/home/\xe4\xb8\xad/x.txt", '/', false, "x.txt"},
      {"/home/\xe4\xb8\xad/\xe6\x96\x87.txt", '/', false, "\xe6\x96\x87.txt"},
      // UTF-8 on Windows: no byte of a character of more than one byte is "\".
      {"D:\\\xe4\xb8\xad\\\xed\x95\x9c.\xea\xb5\xad.txt", '\\', false,
       "\xed\x95\x9c.\xea\xb5\xad.txt"},
      {"D:\\\xf0\x9f\x8e\x89\\\xc3\xbc.Jpg", '\\', false, "\xc3\xbc.Jpg"},
      {"/", '/', false, ""},
      {"", '/', false, ""},
  };
  for (const auto& c : cases) {
    const std::string got = c.gbk ? file_name_of(c.item, c.separator, gbk_lead)
                                  : file_name_of(c.item, c.separator, no_lead_bytes);
    EXPECT_EQ(got, c.file_name) << c.item;
  }
}

// One table of spellings for every fold: the text rule with this system's tables, and the fake
// file system, which folds as the real layers do.
TEST(CaseFold, FoldsWhatCaseInsensitiveFileSystemsFoldAndNothingElse) {
  testing::FakeFileSystem fake(testing::FakeFileSystem::Options{.case_insensitive = true});
#ifdef _WIN32
  constexpr bool kStrict = false;  // Windows folds as its own file systems do
#else
  constexpr bool kStrict = true;
#endif
  for (const testing::CasePair& p : testing::kCasePairs) {
    EXPECT_TRUE(holds(p, fold_case(p.a) == fold_case(p.b), kStrict)) << p.a << " ~ " << p.b;
    EXPECT_TRUE(holds(p, fake.case_key(p.a) == fake.case_key(p.b), kStrict)) << p.a << " ~ " << p.b;
  }
  // Bytes that form no character are kept, so no two such names meet by accident.
  EXPECT_EQ(fold_case("/d/\xFF"), "/D/\xFF");
}

TEST(SourceForm, OnlyAThreeByteDriveRootIsCut) {
  EXPECT_EQ(drive_root_source_form("C:\\"), "C:");
  EXPECT_EQ(drive_root_source_form("D:\\in"), "D:\\in");
  EXPECT_EQ(drive_root_source_form("D:"), "D:");
  EXPECT_EQ(drive_root_source_form(""), "");
}

TEST(Window, CentredOnTheWholeScreen) {
  EXPECT_EQ(centred_on_screen(1024, 768), (Point{232, 165}));
  EXPECT_EQ(centred_on_screen(800, 600), (Point{120, 81}));
}

TEST(Window, ClientAreaLeavesTheOuterRectangleToTheFrame) {
  struct Case {
    int screen_width, screen_height;
    FrameMargins frame;
    Rect client;
  };
  const Case cases[] = {
      {1024, 768, {0, 0, 0, 0}, {232, 165, 560, 437}},   // no window manager: no frame
      {1024, 768, {1, 20, 1, 1}, {233, 185, 558, 416}},  // openbox's default theme
      {800, 600, {1, 20, 1, 1}, {121, 101, 558, 416}},
      {801, 601, {4, 24, 6, 2}, {124, 106, 550, 411}},     // uneven sides, odd screen
      {1024, 768, {300, 20, 300, 500}, {532, 185, 1, 1}},  // a frame wider than the window
  };
  for (const Case& c : cases) {
    const Rect got = client_area_on_screen(c.screen_width, c.screen_height, c.frame);
    EXPECT_EQ(got, c.client) << c.screen_width << "x" << c.screen_height << " frame "
                             << c.frame.left << "," << c.frame.top << "," << c.frame.right << ","
                             << c.frame.bottom << ": got " << got.left << "," << got.top << " "
                             << got.width << "x" << got.height;
  }
}

TEST(Window, NoTwoControlsOverlap) {
  for (const auto& a : kControls)
    for (const auto& b : kControls) {
      if (a.id == b.id) continue;
      const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                         a.top + a.height <= b.top || b.top + b.height <= a.top;
      EXPECT_TRUE(apart) << a.name << " / " << b.name;
    }
}

TEST(TabOrder, SkipsWhatIsNotEligibleAndWraps) {
  using enum 控件;
  const auto sequence = [](std::set<控件> enabled, 控件 from, bool forward, int steps) {
    std::vector<控件> seen;
    std::optional<控件> at = from;
    for (int i = 0; i < steps; ++i) {
      at = next_in_tab_order(at, forward, [&](控件 c) { return enabled.count(c) > 0; });
      seen.push_back(*at);
    }
    return seen;
  };
  const std::set<控件> at_start = {原始目录按钮, 列表框1, 选择框1};
  EXPECT_EQ(sequence(at_start, 原始目录按钮, true, 3),
            (std::vector<控件>{列表框1, 选择框1, 原始目录按钮}));
  EXPECT_EQ(sequence(at_start, 原始目录按钮, false, 3),
            (std::vector<控件>{选择框1, 列表框1, 原始目录按钮}));
  const std::set<控件> all = {原始目录按钮,   列表框1,    选择框1,
                              提取文件名按钮, 保存到按钮, 开始分类按钮};
  EXPECT_EQ(sequence(all, 原始目录按钮, true, 6),
            (std::vector<控件>{列表框1, 开始分类按钮, 选择框1, 保存到按钮, 提取文件名按钮,
                               原始目录按钮}));
  EXPECT_EQ(next_in_tab_order(std::nullopt, true, [](控件) { return false; }), std::nullopt);
  EXPECT_EQ(next_in_tab_order(标签1, true, [&](控件 c) { return at_start.count(c) > 0; }),
            原始目录按钮);
}

}  // namespace
}  // namespace orvane
