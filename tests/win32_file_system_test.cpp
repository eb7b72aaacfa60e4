// The Win32 file-system layer, under the ANSI code page of its test program
// (testing/code_page_win32.h), which must make no difference.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/bind_function_win32.h"
#include "platform/file_system_win32.h"
#include "platform/long_path_win32.h"
#include "platform/wide_text_win32.h"
#include "sorting/run.h"
#include "sorting/scan.h"
#include "testing/closing_message.h"
#include "testing/code_page_win32.h"
#include "testing/extension_cases.h"
#include "testing/fake_controls.h"
#include "testing/names_win32.h"
#include "testing/scan_support.h"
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
  EXPECT_EQ(::GetACP(), testing::expected_ansi_code_page());
}

// The program's UTF-8 and the system's UTF-16 map onto each other one to one, also for a name
// that is no valid UTF-16 (a lone surrogate, which NTFS takes).
TEST(Win32Texts, Utf8AndUtf16MapOntoEachOther) {
  const struct {
    std::string utf8;
    std::wstring wide;
  } cases[] = {
      {"", L""},
      {"README", L"README"},
      {"café", L"caf\u00e9"},
      {"中文\\乗", L"\u4e2d\u6587\\\u4e57"},
      {"\xF0\xA0\x80\x80", L"\xD840\xDC00"},  // 𠀀
      {"🎉.jpg", L"\xD83C\xDF89.jpg"},
      {"\xED\xA0\x80x", std::wstring{wchar_t(0xD800), L'x'}},  // a lone high surrogate
      {"x\xED\xBF\xBF", std::wstring{L'x', wchar_t(0xDFFF)}},  // a lone low surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(wide_from_utf8(c.utf8), c.wide);
    EXPECT_EQ(utf8_from(c.wide), c.utf8);
  }
  // Bytes that are no UTF-8 (the program never makes them) do not pass for anything else.
  EXPECT_EQ(wide_from_utf8("a\xFF\xC3"), (std::wstring{L'a', wchar_t(0xFFFD), wchar_t(0xFFFD)}));
  EXPECT_EQ(wide_from_utf8("\xC0\xAF"), (std::wstring{wchar_t(0xFFFD), wchar_t(0xFFFD)}));
}

// Every path reaches the system in the extended-length form, read first as the ordinary form
// reads it, since the extended form takes every separator, "." and ".." literally.
TEST(Win32Layer, PathsReachTheSystemInTheExtendedForm) {
  const struct {
    std::string path;
    std::wstring system;
  } cases[] = {
      {R"(C:\src\a.txt)", LR"(\\?\C:\src\a.txt)"},
      {"C:", LR"(\\?\C:\)"},  // a drive root as the scan holds it
      {R"(C:\)", LR"(\\?\C:\)"},
      {R"(E:\\jpg)", LR"(\\?\E:\jpg)"},  // the destination "E:\" joined with "\"
      {R"(E:\out\\\jpg\)", LR"(\\?\E:\out\jpg)"},
      {"D:/in/b.txt", LR"(\\?\D:\in\b.txt)"},
      {R"(C:\a\.\b\..\c)", LR"(\\?\C:\a\c)"},
      {R"(C:\a\..\..\..\b)", LR"(\\?\C:\b)"},  // never above the root
      {R"(C:\...\a.)", LR"(\\?\C:\...\a.)"},   // names of dots are names
      {R"(\\server\share\a\\b)", LR"(\\?\UNC\server\share\a\b)"},
      {R"(\\server\share\..\x)", LR"(\\?\UNC\server\share\x)"},
      {R"(\\?\C:\a\..\b)", LR"(\\?\C:\a\..\b)"},  // already extended: as it is
      {"C:\\中文\\\xF0\xA0\x80\x80.txt", L"\\\\?\\C:\\\u4e2d\u6587\\\xD840\xDC00.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(system_path(c.path), c.system) << c.path;

  // A relative path is made absolute against the current folder, not by a guess.
  Win32TempDir dir;
  wchar_t before[MAX_PATH + 1];
  ::GetCurrentDirectoryW(MAX_PATH + 1, before);
  ASSERT_TRUE(::SetCurrentDirectoryW(wide_from_utf8(dir.path()).c_str()));
  const std::wstring relative = system_path(R"(sub\..\x.txt)");
  const std::wstring rooted = system_path(R"(\y.txt)");
  ::SetCurrentDirectoryW(before);
  EXPECT_EQ(relative, L"\\\\?\\" + wide_from_utf8(dir.path()) + L"\\x.txt");
  EXPECT_EQ(rooted, L"\\\\?\\" + wide_from_utf8(dir.path().substr(0, 2)) + L"\\y.txt");
}

TEST(Win32Layer, ExtensionsAreTheSystemsOwnAndMatchTheSharedTable) {
  Win32FileSystem fs;
  for (const auto& c : testing::kExtensionCases) {
    std::string item(c.item);
    std::replace(item.begin(), item.end(), '/', '\\');
    EXPECT_EQ(item.substr(fs.extension_start(item)), c.extension) << item;
  }
  // The dot found in the wide form is cut at in the bytes, whatever characters stand around it.
  for (const std::string& item :
       {"D:\\in\\a.b" + kBackslashTrail + "c", std::string("D:\\🎉\\\xF0\xA0\x80\x80.文件")}) {
    EXPECT_EQ(fs.extension_start(item), item.rfind('.')) << item;
  }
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
    ASSERT_TRUE(testing::set_attributes(path, c.attributes));
    WIN32_FIND_DATAW found;
    const HANDLE h = ::FindFirstFileW(testing::wide(path).c_str(), &found);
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

// The second drive letter that tests/wine_run.sh maps onto another file system (a tmpfs); empty
// when there is none.
std::string second_drive() {
  const char* drive = std::getenv("ORVANE_SECOND_DRIVE");
  if (!drive) return {};
  const std::wstring root = wide_from_utf8(std::string(drive) + "\\");
  return ::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR ? std::string() : std::string(drive);
}

// Every name of the table, and the files at full paths of some 300 and 600 characters, is listed
// and sorted whole, in copy and in move mode, within one volume and onto another file system
// through a second drive letter; the destination itself lies deep enough that every target passes
// MAX_PATH.
TEST(Win32Layer, EveryNameAndEveryPathLengthIsListedAndSorted) {
  const std::string other = second_drive();
  EXPECT_FALSE(other.empty()) << "no second drive (ORVANE_SECOND_DRIVE): one volume only";
  Win32TempDir src, here;
  for (const std::string& volume : {here.path(), other}) {
    if (volume.empty()) continue;
    for (const bool moving : {false, true}) {
      SCOPED_TRACE((moving ? "move onto " : "copy onto ") + volume);
      Win32TempDir::remove(src.path());
      ASSERT_TRUE(testing::make_folder(src.path()));
      const std::vector<testing::NamedFile> files = testing::names_table(src.path());
      ASSERT_TRUE(testing::make_names(src.path(), files));
      ASSERT_GE(wide_from_utf8(testing::path_of(src.path(), files[8])).size(), 290u);
      ASSERT_GE(wide_from_utf8(testing::path_of(src.path(), files[9])).size(), 590u);
      // Of this run alone: the runs in other prefixes share the second volume.
      GUID unique{};
      ::CoCreateGuid(&unique);
      const std::string base = volume + "\\orvane-sorted-" + std::to_string(unique.Data1) + "-" +
                               std::to_string(unique.Data2);
      Win32TempDir::remove(base);
      const std::string dst = base + "\\" + std::string(120, 'd') + "\\" + std::string(120, 'e');
      ASSERT_TRUE(testing::make_folder(base));
      ASSERT_TRUE(testing::make_folder(base + "\\" + std::string(120, 'd')));
      ASSERT_TRUE(testing::make_folder(dst));

      Win32FileSystem fs;
      std::vector<std::string> listed = scan(fs, src.path());
      std::vector<std::string> expected;
      for (const auto& f : files) expected.push_back(testing::path_of(src.path(), f));
      std::sort(listed.begin(), listed.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(listed, expected);

      orvane::testing::FakeControls ui;
      ui.captions[控件::标签2] = dst;
      ui.items = listed;
      ui.tick = moving ? 1 : 0;
      分类文件(ui, fs);
      EXPECT_EQ(ui.messages, std::vector<std::string>{std::string(kMessageDone)});
      EXPECT_EQ(testing::tree(dst), testing::sorted_names(files));
      for (const auto& f : files)
        EXPECT_EQ(testing::exists(testing::path_of(src.path(), f)), !moving) << f.name;
      Win32TempDir::remove(base);
    }
  }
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
  testing::make_folder(src / "x");
  testing::make_folder(src / "y");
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
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{std::string(kMessageDone)});
}

TEST(Win32Layer, CopyOntoTheItemItselfOrAHardLinkChangesNothing) {
  Win32TempDir dir;
  testing::make_folder(dir / "txt");
  ASSERT_TRUE(testing::write_file(dir / "txt\\a.txt", "only copy"));
  ASSERT_TRUE(::CreateHardLinkW(testing::wide(dir / "b.txt").c_str(),
                                testing::wide(dir / "txt\\a.txt").c_str(), nullptr));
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
        ASSERT_TRUE(testing::make_folder(target));
      } else if (c.standing != kNothing) {
        ASSERT_TRUE(testing::write_file(target, "old"));
      }
      if (c.standing == kReadOnlyFile) testing::set_attributes(target, FILE_ATTRIBUTE_READONLY);
      if (c.standing == kHiddenFile) testing::set_attributes(target, FILE_ATTRIBUTE_HIDDEN);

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
           ::MoveFileExW(testing::wide(beside).c_str(), testing::wide(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win32TempDir src, dst;
    const std::string source = src / (kBackslashTrail + ".txt");
    const std::string target = dst / (kBackslashTrail + ".txt");
    ASSERT_TRUE(testing::write_file(source, "moved"));
    ASSERT_TRUE(testing::set_attributes(source, c.source_attributes));
    ASSERT_TRUE(testing::write_file(target, "standing"));
    Win32FileSystem fs;
    ASSERT_EQ(fs.move_file(source, target), Transfer::kDone);
    EXPECT_EQ(testing::read_file(target), "moved");
    EXPECT_TRUE(testing::exists(source)) << "removed before finish_moves";
    bool changed = true;
    if (c.change == kSourceReplaced) changed = replace(source, "changed");
    if (c.change == kCopyReplaced) changed = replace(target, "other");
    if (c.change == kCopyRemoved) changed = ::DeleteFileW(testing::wide(target).c_str()) != 0;
    if (c.change == kSourceRemoved) {
      testing::set_attributes(source, FILE_ATTRIBUTE_NORMAL);
      changed = ::DeleteFileW(testing::wide(source).c_str()) != 0;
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
  ASSERT_TRUE(testing::make_folder(dst));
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
      ::DeleteFileW(testing::wide(target).c_str());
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
  ASSERT_TRUE(testing::make_folder(tmpfs));
  struct Direction {
    std::string from, to;
  };
  const Direction directions[] = {{disk / "in", tmpfs + "\\out"}, {tmpfs + "\\in", disk / "out"}};
  for (const Direction& d : directions) {
    ASSERT_TRUE(testing::make_folder(d.from));
    ASSERT_TRUE(testing::make_folder(d.to));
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
    EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{std::string(kMessageDone)});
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
