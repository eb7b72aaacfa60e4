// The sorting run on real folders under Wine, in the ANSI code page of the test program
// (testing/code_page_win32.h): same-named files, what stands at the targets, and the closing
// message.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file_system_win32.h"
#include "sorting/run.h"
#include "testing/closing_message.h"
#include "testing/code_page_win32.h"
#include "testing/fake_controls.h"
#include "testing/support_win32.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using testing::Win32TempDir;
using Tree = std::map<std::string, std::string>;

// Characters of more than one byte: in GBK "乗" ends in the byte of "\", "表" does not.
using testing::kBiao;
using testing::kJou;

std::string left_message(int n) {
  return closing_headline(static_cast<std::size_t>(n));
}

// Something that stands in a folder before the run.
struct Entry {
  std::string path;  // relative; a trailing "\" makes a folder
  std::string content;
  DWORD attributes = 0;  // set after writing, when not 0
};

// A folder's path ends in a separator.
bool is_folder(const Entry& e) {
  return !e.path.empty() && e.path.back() == '\\';
}

void make(const std::string& root, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    const std::string path = root + "\\" + e.path;
    if (is_folder(e)) {
      ASSERT_TRUE(testing::make_folder(path.substr(0, path.size() - 1))) << path;
      continue;
    }
    ASSERT_TRUE(testing::write_file(path, e.content)) << path;
    ASSERT_TRUE(!e.attributes || testing::set_attributes(path, e.attributes)) << path;
  }
}

struct RunCase {
  const char* name;
  bool moving;
  int runs;                       // the same run repeated on the same folders
  std::vector<Entry> sources;     // under the source folder, each listed in this order
  std::vector<std::string> gone;  // listed, but not there when the run comes to them
  std::vector<Entry> standing;    // under the destination before the run
  Tree destination;               // everything under the destination afterwards
  Tree sources_after;             // everything under the source folder afterwards
  // The items the closing message names as not sorted, in list order: the path under the source
  // folder, and why (UTF-8).
  std::vector<std::pair<std::string, std::string>> left;
};

const Entry kFolders[] = {{"x\\", ""}, {"y\\", ""}, {"z\\", ""}};

std::vector<Entry> with_folders(std::vector<Entry> files) {
  files.insert(files.begin(), std::begin(kFolders), std::end(kFolders));
  return files;
}

const Tree kEmptyFolders = {{"x\\", ""}, {"y\\", ""}, {"z\\", ""}};

Tree with_empty_folders(Tree files) {
  files.insert(kEmptyFolders.begin(), kEmptyFolders.end());
  return files;
}

std::vector<RunCase> cases() {
  const std::string jou_txt = kJou + ".txt";
  const std::string biao = kBiao + kJou;  // "表乗": no extension, ends in 0x5C
  const std::vector<Entry> two = {{"x\\" + jou_txt, "1"}, {"y\\" + jou_txt, "2"}};
  const std::vector<Entry> three = {{"x\\a.Jpg", "1"}, {"y\\A.jpg", "2"}, {"z\\a.JPG", "3"}};
  return {
      {"two of one multi-byte name, copied",
       false,
       1,
       with_folders(two),
       {},
       {},
       {{"txt\\", ""}, {"txt\\" + jou_txt, "1"}, {"txt\\" + kJou + " (2).txt", "2"}},
       with_empty_folders({{"x\\" + jou_txt, "1"}, {"y\\" + jou_txt, "2"}}),
       {}},
      {"two of one multi-byte name, moved",
       true,
       1,
       with_folders(two),
       {},
       {},
       {{"txt\\", ""}, {"txt\\" + jou_txt, "1"}, {"txt\\" + kJou + " (2).txt", "2"}},
       kEmptyFolders,
       {}},
      {"three of one name in three cases, copied",
       false,
       1,
       with_folders(three),
       {},
       {},
       {{"Jpg\\", ""}, {"Jpg\\a.Jpg", "1"}, {"Jpg\\A (2).jpg", "2"}, {"Jpg\\a (3).JPG", "3"}},
       with_empty_folders({{"x\\a.Jpg", "1"}, {"y\\A.jpg", "2"}, {"z\\a.JPG", "3"}}),
       {}},
      {"three of one name in three cases, moved",
       true,
       1,
       with_folders(three),
       {},
       {},
       {{"Jpg\\", ""}, {"Jpg\\a.Jpg", "1"}, {"Jpg\\A (2).jpg", "2"}, {"Jpg\\a (3).JPG", "3"}},
       kEmptyFolders,
       {}},
      {"names without extension and dot names",
       true,
       1,
       with_folders(
           {{"x\\" + biao, "1"}, {"y\\" + biao, "2"}, {"x\\.bashrc", "3"}, {"y\\.bashrc", "4"}}),
       {},
       {},
       {{biao, "1"},
        {biao + " (2)", "2"},
        {"bashrc\\", ""},
        {"bashrc\\.bashrc", "3"},
        {"bashrc\\.bashrc (2)", "4"}},
       kEmptyFolders,
       {}},
      {"a file standing before the run is replaced",
       false,
       1,
       {{"a.txt", "new"}},
       {},
       {{"txt\\", ""}, {"txt\\a.txt", "old"}},
       {{"txt\\", ""}, {"txt\\a.txt", "new"}},
       {{"a.txt", "new"}},
       {}},
      {"standing files at the numbered names are replaced too",
       true,
       1,
       with_folders({{"x\\a.txt", "1"}, {"y\\a.txt", "2"}}),
       {},
       {{"txt\\", ""}, {"txt\\a.txt", "old"}, {"txt\\a (2).txt", "old 2"}},
       {{"txt\\", ""}, {"txt\\a.txt", "1"}, {"txt\\a (2).txt", "2"}},
       kEmptyFolders,
       {}},
      {"a folder stands at the target",
       true,
       1,
       {{"a.txt", "new"}},
       {},
       {{"txt\\", ""}, {"txt\\a.txt\\", ""}},
       {{"txt\\", ""}, {"txt\\a.txt\\", ""}, {"txt\\a (2).txt", "new"}},
       {},
       {}},
      {"a second copy run gives the same tree",
       false,
       2,
       with_folders({{"x\\" + jou_txt, "1"}, {"y\\" + jou_txt, "2"}, {"z\\" + jou_txt, "3"}}),
       {},
       {},
       {{"txt\\", ""},
        {"txt\\" + jou_txt, "1"},
        {"txt\\" + kJou + " (2).txt", "2"},
        {"txt\\" + kJou + " (3).txt", "3"}},
       with_empty_folders({{"x\\" + jou_txt, "1"}, {"y\\" + jou_txt, "2"}, {"z\\" + jou_txt, "3"}}),
       {}},
      {"a read-only standing target is passed over",
       false,
       1,
       {{"a.txt", "new"}},
       {},
       {{"txt\\", ""}, {"txt\\a.txt", "old", FILE_ATTRIBUTE_READONLY}},
       {{"txt\\", ""}, {"txt\\a.txt", "old"}},
       {{"a.txt", "new"}},
       {{"a.txt", "目标处的同名文件是只读的"}}},
      {"a file stands where the extension folder must go",
       true,
       1,
       {{"a.jar", "jar"}, {"b.txt", "txt"}},
       {},
       {{"jar", "a file"}},
       {{"jar", "a file"}, {"txt\\", ""}, {"txt\\b.txt", "txt"}},
       {{"a.jar", "jar"}},
       {{"a.jar", "无法建立文件夹“jar”：目标处已有同名文件"}}},
      {"a mix of failures is counted",
       true,
       1,
       {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"d.txt", "d"}},
       {"e.txt"},
       {{"txt\\", ""},
        {"txt\\a.txt", "old a", FILE_ATTRIBUTE_READONLY},
        {"txt\\b.txt", "old b", FILE_ATTRIBUTE_HIDDEN},
        {"txt\\c.txt", "old c"}},
       {{"txt\\", ""},
        {"txt\\a.txt", "old a"},
        {"txt\\b.txt", "old b"},
        {"txt\\c.txt", "c"},
        {"txt\\d.txt", "d"}},
       {{"a.txt", "a"}, {"b.txt", "b"}},
       {{"a.txt", "目标处的同名文件是只读的"},
        {"b.txt", "目标处的同名文件是隐藏文件"},
        {"e.txt", "文件已不存在"}}},
  };
}

TEST(Win32Run, SameNamedFilesStandingTargetsAndTheClosingMessage) {
  for (const RunCase& c : cases()) {
    SCOPED_TRACE(c.name);
    Win32TempDir src, dst;
    make(src.path(), c.sources);
    make(dst.path(), c.standing);
    orvane::testing::FakeControls ui;
    ui.captions[控件::标签2] = dst.path();
    for (const Entry& e : c.sources)
      if (!is_folder(e)) ui.items.push_back(src / e.path);
    for (const std::string& g : c.gone) ui.items.push_back(src / g);
    ui.tick = c.moving ? 1 : 0;
    Win32FileSystem fs;
    for (int run = 0; run < c.runs; ++run) 分类文件(ui, fs);
    EXPECT_EQ(testing::tree(dst.path()), c.destination);
    EXPECT_EQ(testing::tree(src.path()), c.sources_after);
    EXPECT_EQ(testing::headlines(ui.messages),
              std::vector<std::string>(static_cast<std::size_t>(c.runs),
                                       left_message(static_cast<int>(c.left.size()))));
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& [rel, why] : c.left) named.push_back({src / rel, why});
    for (const std::string& m : ui.messages) EXPECT_EQ(testing::named_files(m), named);
  }
}

// A destination removed since it was chosen is not made again, not even by an item without
// extension, whose folder is the destination itself: every item is named with the system's words
// (the source is there; the target's folder is not) and the sources stay.
TEST(Win32Run, ADestinationGoneSinceItWasChosenIsNotMadeAgain) {
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "moved" : "copied");
    Win32TempDir src, dst;
    make(src.path(), {{"README", "r"}, {"a.jpg", "a"}, {"LICENSE", "l"}});
    ASSERT_TRUE(::RemoveDirectoryW(testing::wide(dst.path()).c_str()));
    orvane::testing::FakeControls ui;
    ui.items = {src / "README", src / "a.jpg", src / "LICENSE"};
    ui.captions[控件::标签2] = dst.path();
    ui.tick = moving ? 1 : 0;
    Win32FileSystem fs;
    分类文件(ui, fs);
    EXPECT_FALSE(testing::exists(dst.path()));
    EXPECT_EQ(testing::tree(src.path()), (Tree{{"README", "r"}, {"a.jpg", "a"}, {"LICENSE", "l"}}));
    ASSERT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(3)});
    for (const auto& [path, why] : testing::named_files(ui.messages[0]))
      EXPECT_NE(why, kReasonSourceGone) << path;
  }
}

// A numbered name is a few bytes longer than the name. MAX_PATH is no limit: a target past it is
// made like any other; a name that the file system itself no longer takes (255 bytes on the Linux
// file systems under Wine) fails like any other transfer, is counted and said to be too long.
TEST(Win32Run, OnlyTheFileSystemsOwnLimitFailsANumberedName) {
  Win32TempDir src, dst;
  const std::string deep = std::string(200, 'f');
  ASSERT_TRUE(testing::make_folder(dst / deep));
  const std::string to = dst / deep;
  struct Case {
    std::size_t name_length;  // in bytes, with ".txt"
    bool second_fits;         // the name with " (2)" is still taken
  };
  for (const Case c : {Case{120, true}, Case{253, false}}) {
    SCOPED_TRACE(c.name_length);
    const std::string name = std::string(c.name_length - 4, 'n') + ".txt";
    Win32TempDir::remove(src.path());
    Win32TempDir::remove(to + "\\txt");
    ASSERT_TRUE(testing::make_folder(src.path()));
    ASSERT_TRUE(testing::make_folder(src / "x"));
    ASSERT_TRUE(testing::make_folder(src / "y"));
    orvane::testing::FakeControls ui;
    for (const char* sub : {"x\\", "y\\"}) {
      ui.items.push_back(src / (sub + name));
      ASSERT_TRUE(testing::write_file(ui.items.back(), sub));
    }
    ui.captions[控件::标签2] = to;
    Win32FileSystem fs;
    分类文件(ui, fs);
    ASSERT_GT((to + "\\txt\\" + name).size(), static_cast<std::size_t>(MAX_PATH));
    Tree expected = {{"txt\\", ""}, {"txt\\" + name, "x\\"}};
    if (c.second_fits) {
      expected["txt\\" + std::string(c.name_length - 4, 'n') + " (2).txt"] = "y\\";
      EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(0)});
    } else {
      ASSERT_EQ(testing::headlines(ui.messages), std::vector<std::string>{left_message(1)});
      EXPECT_EQ(testing::named_files(ui.messages[0]),
                (std::vector<std::pair<std::string, std::string>>{
                    {ui.items[1], std::string(kReasonPathTooLong)}}));
    }
    EXPECT_EQ(testing::tree(to), expected);
  }
}

}  // namespace
}  // namespace orvane
