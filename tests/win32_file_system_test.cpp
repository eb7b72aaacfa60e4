// The Win32 file-system layer under the ANSI code page of its test program
// (tests/win32_code_page.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system_win32.h"
#include "sorting/run.h"
#include "sorting/scan.h"
#include "testing/closing_message.h"
#include "testing/extension_cases.h"
#include "testing/fake_controls.h"
#include "testing/scan_support.h"
#include "testing/code_page_win32.h"
#include "testing/support_win32.h"
#include "window/contract/controls.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using testing::Win32TempDir;

// A character of more than one byte (in GBK its second byte is the byte of "\").
const std::string& kBackslashTrail = testing::kJou;

using testing::scan;

TEST(Win32Layer, TheAnsiCodePageIsTheOneExpected) {
  EXPECT_EQ(::GetACP(), testing::kAnsiCodePage);
}

TEST(Win32Texts, TheProgramsTextsReachTheAnsiCallsInTheAnsiCodePage) {
#if ORVANE_TEST_ANSI_CODE_PAGE == 936
  EXPECT_EQ(native_text("信息："), "\xD0\xC5\xCF\xA2\xA3\xBA");
  EXPECT_EQ(native_text("提取文件名"), "\xCC\xE1\xC8\xA1\xCE\xC4\xBC\xFE\xC3\xFB");
  EXPECT_EQ(native_text(kMessageDone),
            "\xB9\xA7\xCF\xB2\xC4\xFA\xA3\xAC\xB7\xD6\xC0\xE0\xCD\xEA\xB3\xC9");
  // The closing message around a count of 3: "分类完成，但有 3
  // 个文件未能复制或移动，它们仍在原处。"
  EXPECT_EQ(
      native_text(std::string(kMessageSomeLeftBefore) + "3" + std::string(kMessageSomeLeftAfter)),
      "\xB7\xD6\xC0\xE0\xCD\xEA\xB3\xC9\xA3\xAC\xB5\xAB\xD3\xD0 3 "
      "\xB8\xF6\xCE\xC4\xBC\xFE\xCE\xB4\xC4\xDC\xB8\xB4\xD6\xC6\xBB\xF2"
      "\xD2\xC6\xB6\xAF\xA3\xAC\xCB\xFC\xC3\xC7\xC8\xD4\xD4\xDA\xD4\xAD"
      "\xB4\xA6\xA1\xA3");
#else
  // UTF-8 is the ANSI code page: the texts reach the calls as they are written.
  for (const std::string_view text :
       {kMessageTitle, kMessageDone, kMessageNoFiles, kWindowCaption, spec_of(控件::选择框1).text})
    EXPECT_EQ(native_text(text), text);
#endif
  EXPECT_EQ(native_text(""), "");
}

TEST(Win32Layer, ExtensionsAreTheSystemsOwnAndMatchTheSharedTable) {
  Win32FileSystem fs;
  // The table is UTF-8; the names reach the system in its ANSI code page.
  for (const auto& c : testing::kExtensionCases) {
    std::string item = native_text(c.item);
    std::replace(item.begin(), item.end(), '/', '\\');
    EXPECT_EQ(item.substr(fs.extension_start(item)), native_text(c.extension)) << item;
  }
  const std::string multi_byte = "D:\\in\\a.b" + kBackslashTrail + "c";
  EXPECT_EQ(multi_byte.substr(fs.extension_start(multi_byte)), ".b" + kBackslashTrail + "c");
}

TEST(Win32Layer, MissingLibraryFunctionsAreReportedByName) {
  static std::string reported;
  const MissingFunction record = [](const char* library, const char* function) {
    reported = std::string(library) + ":" + function;
  };
  EXPECT_EQ(bind_function("no-such-library.dll", "PathFindExtensionA", record), nullptr);
  EXPECT_EQ(reported, "no-such-library.dll:PathFindExtensionA");
  EXPECT_EQ(bind_function("shlwapi.dll", "NoSuchFunction", record), nullptr);
  EXPECT_EQ(reported, "shlwapi.dll:NoSuchFunction");
  EXPECT_NE(bind_function("shlwapi.dll", "PathFindExtensionA", record), nullptr);
}

TEST(Win32Layer, EntryFilterFollowsTheAttributesTheSystemReports) {
  Win32TempDir dir;
  struct Case {
    const char* name;
    DWORD attributes;
  };
  const Case cases[] = {
      {"normal.txt", FILE_ATTRIBUTE_NORMAL},     {"archive.txt", FILE_ATTRIBUTE_ARCHIVE},
      {"hidden.txt", FILE_ATTRIBUTE_HIDDEN},     {"system.txt", FILE_ATTRIBUTE_SYSTEM},
      {"readonly.txt", FILE_ATTRIBUTE_READONLY}, {"temporary.txt", FILE_ATTRIBUTE_TEMPORARY},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    ASSERT_TRUE(testing::write_file(path, "x"));
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), c.attributes));
    WIN32_FIND_DATAA found;
    const HANDLE h = ::FindFirstFileA(path.c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::FindClose(h);
    // A file is listed exactly when the word the search delivers has a bit of attr::kListed. Wine
    // keeps no archive bit and reports every file as archived, so there 0x80 alone never occurs.
    if (found.dwFileAttributes & attr::kListed) expected.push_back(path);
    if (c.attributes & attr::kListed) {
      EXPECT_TRUE(found.dwFileAttributes & c.attributes) << c.name;
    }
  }
  Win32FileSystem fs;
  std::vector<std::string> got = scan(fs, dir.path());
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  EXPECT_GE(got.size(), 4u);
}

// Names of many bytes are listed and sorted whole: one whose second byte is a backslash in a
// double-byte code page (a layer that splits paths byte by byte cuts it), and a path of 140
// UTF-16 units, well within MAX_PATH, that takes over 300 bytes in UTF-8: a folder of 80 Chinese
// characters and a file of 20 (a name itself cannot pass 255 bytes on the Linux file systems
// under Wine).
TEST(Win32Layer, MultiByteNamesAreListedAndSortedWhole) {
  const auto chinese = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += native_text("文");
    return text;
  };
  const struct {
    std::string folder, name;
  } cases[] = {
      {kBackslashTrail + kBackslashTrail, kBackslashTrail + ".txt"},
      {chinese(80), chinese(20) + ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    Win32TempDir src, dst;
    const std::string folder = src / c.folder;
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::string item = folder + "\\" + c.name;
    ASSERT_TRUE(testing::write_file(item, "multi-byte"));
    Win32FileSystem fs;
    ASSERT_EQ(scan(fs, src.path()), std::vector<std::string>{item});

    orvane::testing::FakeControls ui;
    ui.captions[控件::标签2] = dst.path();
    ui.items = {item};
    分类文件(ui, fs);
    EXPECT_EQ(testing::read_file(dst / ("txt\\" + c.name)), "multi-byte");
    EXPECT_EQ(ui.messages, std::vector<std::string>{native_text(kMessageDone)});
  }
}

TEST(Win32Layer, APathPastMaxPathIsMissingFromTheList) {
  Win32TempDir dir;
  ASSERT_TRUE(testing::write_file(dir / "short.txt", ""));
  // Build the long path with the wide calls, which are not limited to MAX_PATH.
  std::wstring wide = L"\\\\?\\";
  for (char c : dir.path()) wide += static_cast<wchar_t>(c);
  std::vector<std::wstring> levels;
  for (int i = 0; i < 6; ++i) {
    wide += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + i));
    ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr));
    levels.push_back(wide);
  }
  const std::wstring deep = wide + L"\\deep.txt";
  HANDLE h = ::CreateFileW(deep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_ARCHIVE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);
  Win32FileSystem fs;
  EXPECT_EQ(scan(fs, dir.path()), std::vector<std::string>{dir / "short.txt"});
  // The ANSI calls cannot remove what lies past the limit.
  ::DeleteFileW(deep.c_str());
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) ::RemoveDirectoryW(it->c_str());
}

TEST(Win32Layer, FolderLinksBackIntoTheLineOfDescentAreNotDescendedAgain) {
  const char* tree = std::getenv("ORVANE_LINK_TREE");
  if (!tree) GTEST_SKIP() << "ORVANE_LINK_TREE names no tree of folder links";
  std::string root = tree;
  std::replace(root.begin(), root.end(), '/', '\\');
  Win32FileSystem fs;
  std::vector<std::string> got = scan(fs, root);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{root + "\\a\\x.txt", root + "\\ext\\out.txt",
                                           root + "\\top.txt"}));
}

TEST(Win32Layer, MovesNeverReplaceAFileTheRunMovedEvenInAnotherCase) {
  Win32TempDir src, dst;
  ::CreateDirectoryA((src / "x").c_str(), nullptr);
  ::CreateDirectoryA((src / "y").c_str(), nullptr);
  ASSERT_TRUE(testing::write_file(src / "x\\a.jpg", "first"));
  ASSERT_TRUE(testing::write_file(src / "y\\A.JPG", "second"));
  Win32FileSystem fs;
  orvane::testing::FakeControls ui;
  ui.captions[控件::标签2] = dst.path();
  ui.items = {src / "x\\a.jpg", src / "y\\A.JPG"};
  ui.tick = 1;
  分类文件(ui, fs);
  EXPECT_EQ(testing::tree(dst.path()),
            (std::map<std::string, std::string>{
                {"jpg\\", ""}, {"jpg\\a.jpg", "first"}, {"jpg\\A (2).JPG", "second"}}));
  EXPECT_EQ(testing::tree(src.path()),
            (std::map<std::string, std::string>{{"x\\", ""}, {"y\\", ""}}));
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{native_text(kMessageDone)});
}

TEST(Win32Layer, CopyOntoTheItemItselfOrAHardLinkChangesNothing) {
  Win32TempDir dir;
  ::CreateDirectoryA((dir / "txt").c_str(), nullptr);
  ASSERT_TRUE(testing::write_file(dir / "txt\\a.txt", "only copy"));
  ASSERT_TRUE(::CreateHardLinkA((dir / "b.txt").c_str(), (dir / "txt\\a.txt").c_str(), nullptr));
  Win32FileSystem fs;
  EXPECT_EQ(fs.copy_file(dir / "txt\\a.txt", dir / "txt\\a.txt"), Transfer::kAlreadyThere);
  EXPECT_EQ(fs.copy_file(dir / "b.txt", dir / "txt\\a.txt"), Transfer::kAlreadyThere);
  // Moving one name of a file onto another of its names loses neither.
  EXPECT_EQ(fs.move_file(dir / "b.txt", dir / "txt\\a.txt"), Transfer::kAlreadyThere);
  EXPECT_TRUE(fs.finish_moves().empty());
  EXPECT_EQ(testing::read_file(dir / "txt\\a.txt"), "only copy");
  EXPECT_EQ(testing::read_file(dir / "b.txt"), "only copy");
}

// What a copy does with what stands at its target. Every outcome leaves no temporary behind: the
// folder holds exactly what the case expects.
TEST(Win32Transfers, CopiesOntoWhatStandsAtTheTarget) {
  enum Standing { kNothing, kPlainFile, kReadOnlyFile, kHiddenFile, kFolder };
  struct Case {
    const char* name;
    Standing standing;
    Transfer expected;
    const char* target_after;  // contents at the target afterwards; null: a folder
    Why why = Why::kNone;
  };
  const Case cases[] = {
      {"nothing", kNothing, Transfer::kDone, "new"},
      {"plain file", kPlainFile, Transfer::kDone, "new"},
      {"read-only file", kReadOnlyFile, Transfer::kFailed, "old", Why::kReadOnlyTarget},
      {"hidden file", kHiddenFile, Transfer::kFailed, "old", Why::kHiddenTarget},
      {"folder", kFolder, Transfer::kTargetIsFolder, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool moving : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (moving ? ", move" : ", copy"));
      Win32TempDir src, dst;
      const std::string target = dst / ("t" + kBackslashTrail + ".txt");
      ASSERT_TRUE(testing::write_file(src / "s.txt", "new"));
      if (c.standing == kFolder) {
        ASSERT_TRUE(::CreateDirectoryA(target.c_str(), nullptr));
      } else if (c.standing != kNothing) {
        ASSERT_TRUE(testing::write_file(target, "old"));
      }
      if (c.standing == kReadOnlyFile)
        ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
      if (c.standing == kHiddenFile) ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN);

      Win32FileSystem fs;
      const Outcome t =
          moving ? fs.move_file(src / "s.txt", target) : fs.copy_file(src / "s.txt", target);
      EXPECT_EQ(t, c.expected);
      EXPECT_EQ(t.reason.why, c.why);
      EXPECT_TRUE(fs.finish_moves().empty());
      std::map<std::string, std::string> expected;
      const std::string name = "t" + kBackslashTrail + ".txt";
      if (c.target_after) {
        expected[name] = c.target_after;
      } else {
        expected[name + "\\"] = "";
      }
      EXPECT_EQ(testing::tree(dst.path()), expected);
      EXPECT_EQ(testing::exists(src / "s.txt"), !moving || t != Transfer::kDone);
    }
  }
}

// A move that falls back on a copy removes its source only while the copy still stands at the
// target and the source is still the file that was copied. Onto a standing file the fallback is
// always taken; the removal waits for finish_moves().
TEST(Win32Transfers, AMovedSourceGoesOnlyWhileItAndItsCopyAreWhatTheyWere) {
  enum Change { kNone, kSourceReplaced, kCopyReplaced, kCopyRemoved, kSourceRemoved };
  struct Case {
    const char* name;
    Change change;
    std::size_t kept;
    DWORD source_attributes = FILE_ATTRIBUTE_ARCHIVE;
  };
  const Case cases[] = {
      {"nothing changed", kNone, 0},
      {"nothing changed, read-only source", kNone, 0, FILE_ATTRIBUTE_READONLY},
      {"source replaced", kSourceReplaced, 1},
      {"copy replaced", kCopyReplaced, 1},
      {"copy removed", kCopyRemoved, 1},
      // As when one file is listed under two names and the move of the other name took it.
      {"source removed", kSourceRemoved, 1},
  };
  // Replaces the file at `path` by a new one: written beside it first, so that the new file
  // cannot take over the old one's identity.
  const auto replace = [](const std::string& path, const std::string& content) {
    const std::string beside = path + ".new";
    return testing::write_file(beside, content) &&
           ::MoveFileExA(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win32TempDir src, dst;
    const std::string source = src / (kBackslashTrail + ".txt");
    const std::string target = dst / (kBackslashTrail + ".txt");
    ASSERT_TRUE(testing::write_file(source, "moved"));
    ASSERT_TRUE(::SetFileAttributesA(source.c_str(), c.source_attributes));
    ASSERT_TRUE(testing::write_file(target, "standing"));
    Win32FileSystem fs;
    ASSERT_EQ(fs.move_file(source, target), Transfer::kDone);
    EXPECT_EQ(testing::read_file(target), "moved");
    EXPECT_TRUE(testing::exists(source)) << "removed before finish_moves";
    bool changed = true;
    if (c.change == kSourceReplaced) changed = replace(source, "changed");
    if (c.change == kCopyReplaced) changed = replace(target, "other");
    if (c.change == kCopyRemoved) changed = ::DeleteFileA(target.c_str()) != 0;
    if (c.change == kSourceRemoved) {
      ::SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
      changed = ::DeleteFileA(source.c_str()) != 0;
    }
    ASSERT_TRUE(changed);
    const std::vector<KeptSource> kept = fs.finish_moves();
    ASSERT_EQ(kept.size(), c.kept);
    if (c.kept == 1) {
      EXPECT_EQ(kept[0].source, source);
      if (c.change == kSourceRemoved)
        EXPECT_EQ(kept[0].reason.why, Why::kSourceGone);
      else
        EXPECT_EQ(kept[0].reason, (Reason{Why::kChangedAfterCopy, 0}));
    }
    EXPECT_EQ(testing::exists(source), c.kept == 1 && c.change != kSourceRemoved);
    EXPECT_TRUE(fs.finish_moves().empty()) << "reported once";
  }
}

// The small volume is a 1 MiB tmpfs: a copy of 2 MiB runs out of room midway, and the volume is
// another file system than the disk the temporary folders are on.
TEST(Win32Transfers, ACopyThatRunsOutOfRoomLeavesTheTargetAsItWas) {
  const std::string volume = testing::small_volume();
  if (volume.empty()) GTEST_SKIP() << "no small volume (ORVANE_SMALL_VOLUME, a 1 MiB tmpfs)";
  Win32TempDir src;
  Win32TempDir::remove(volume + "\\full");
  const std::string dst = volume + "\\full";
  ASSERT_TRUE(::CreateDirectoryA(dst.c_str(), nullptr));
  const std::string big(2 << 20, 'n');
  const std::string old(300 << 10, 'o');
  ASSERT_TRUE(testing::write_file(src / "big.bin", big));
  for (const bool moving : {false, true}) {
    for (const bool standing : {true, false}) {
      SCOPED_TRACE(std::string(moving ? "move" : "copy") + (standing ? ", onto a file" : ""));
      const std::string target = dst + "\\" + kBackslashTrail + ".bin";
      ASSERT_TRUE(!standing || testing::write_file(target, old));
      Win32FileSystem fs;
      const Outcome o =
          moving ? fs.move_file(src / "big.bin", target) : fs.copy_file(src / "big.bin", target);
      EXPECT_EQ(o, Transfer::kFailed);
      EXPECT_EQ(o.reason.why, Why::kNoSpace) << o.reason.error;
      EXPECT_TRUE(fs.finish_moves().empty());
      std::map<std::string, std::string> expected;
      if (standing) expected[kBackslashTrail + ".bin"] = old;
      const auto after = testing::tree(dst);
      EXPECT_EQ(after.size(), expected.size());
      EXPECT_TRUE(after == expected) << "the old target is damaged or a temporary is left";
      EXPECT_EQ(testing::read_file(src / "big.bin").size(), big.size());
      ::DeleteFileA(target.c_str());
    }
  }
  Win32TempDir::remove(dst);
}

// Moves between the disk and the tmpfs (two file systems: a plain move cannot go there) carry
// the contents and remove the sources, in both directions, through the run.
TEST(Win32Transfers, MovesBetweenTwoFileSystemsKeepContentsAndRemoveSources) {
  const std::string volume = testing::small_volume();
  if (volume.empty()) GTEST_SKIP() << "no small volume (ORVANE_SMALL_VOLUME, a 1 MiB tmpfs)";
  Win32TempDir disk;
  const std::string tmpfs = volume + "\\moves";
  Win32TempDir::remove(tmpfs);
  ASSERT_TRUE(::CreateDirectoryA(tmpfs.c_str(), nullptr));
  struct Direction {
    std::string from, to;
  };
  const Direction directions[] = {{disk / "in", tmpfs + "\\out"}, {tmpfs + "\\in", disk / "out"}};
  for (const Direction& d : directions) {
    ASSERT_TRUE(::CreateDirectoryA(d.from.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(d.to.c_str(), nullptr));
    SCOPED_TRACE(d.from + " -> " + d.to);
    std::vector<std::string> items;
    for (const std::string& name :
         std::vector<std::string>{"a.jpg", "b.jpg", kBackslashTrail + ".txt", "README"}) {
      items.push_back(d.from + "\\" + name);
      ASSERT_TRUE(testing::write_file(items.back(), "contents of " + name));
    }
    Win32FileSystem fs;
    orvane::testing::FakeControls ui;
    ui.captions[控件::标签2] = d.to;
    ui.items = items;
    ui.tick = 1;
    分类文件(ui, fs);
    EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{native_text(kMessageDone)});
    const std::string multi_byte = kBackslashTrail + ".txt";
    EXPECT_EQ(testing::tree(d.to), (std::map<std::string, std::string>{
                                       {"jpg\\", ""},
                                       {"jpg\\a.jpg", "contents of a.jpg"},
                                       {"jpg\\b.jpg", "contents of b.jpg"},
                                       {"txt\\", ""},
                                       {"txt\\" + multi_byte, "contents of " + multi_byte},
                                       {"README", "contents of README"}}));
    for (const std::string& item : items) EXPECT_FALSE(testing::exists(item)) << item;
  }
  Win32TempDir::remove(tmpfs);
}

}  // namespace
}  // namespace orvane
