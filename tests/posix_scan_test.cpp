/*
 * Runs the directory search, the attribute query and the scan of the Linux file-system layer over
 * real temporary trees. The Tree fixture builds one entry of each kind the layer maps: plain and
 * hidden files, a hidden folder, a FIFO, a socket, and links to a file, to a FIFO and to nothing.
 * The tests compare what search_start and search_next deliver, what the scan lists and what the
 * attribute query answers with what stat gives. Further tests cover link loops, names of arbitrary
 * bytes, paths past PATH_MAX, and folders an unprivileged user cannot read.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/file_system_linux.h"
#include "sorting/entry_search.h"
#include "sorting/scan.h"
#include "testing/fake_controls.h"
#include "testing/scan_support.h"
#include "testing/support_posix.h"

namespace orvane {
namespace {

using testing::TempDir;

using testing::scan;

void make_socket(const std::string& path) {
  // Binding a Unix socket leaves a socket entry at path. The descriptor is closed again, but the
  // entry stays.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for the whole path; an ASSERT in a void function only returns early, so
  // the caller goes on without a socket.
  ASSERT_LT(path.size(), sizeof(addr.sun_path));
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
}

// A tree with every kind of entry the layer maps.
struct Tree : ::testing::Test {
  TempDir dir;
  std::string src = dir / "src";
  void SetUp() override {
    testing::make_dirs(src + "/.hidden_dir/sub");
    testing::write_file(src + "/plain.txt", "p");
    testing::write_file(src + "/.hidden", "h");
    testing::write_file(src + "/.hidden_dir/sub/deep.c", "d");
    ::chmod((src + "/plain.txt").c_str(), 0444);
    ASSERT_EQ(::mkfifo((src + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("fifo", (src + "/fifo-link").c_str()), 0);
    make_socket(src + "/sock");
    ASSERT_EQ(::symlink("nowhere", (src + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("plain.txt", (src + "/file-link").c_str()), 0);
  }
};

// A mask of 0xFFFFFFFF asks for entries with any attribute, and h.attributes holds the word of the
// entry just delivered. The dot entries are delivered too, and the FIFO and the socket share the
// word attr::kDevice.
TEST_F(Tree, AttributeWordsDeliveredWithTheEntries) {
  LinuxFileSystem fs;
  SearchHandle h;
  std::map<std::string, std::uint32_t> words;
  for (std::string name = search_start(fs, src, 0xFFFFFFFF, h); !name.empty();
       name = search_next(0xFFFFFFFF, h))
    words[name] = h.attributes;
  const std::map<std::string, std::uint32_t> expected = {
      {".", 0x12},           {"..", 0x12},
      {"plain.txt", 0x20},   {".hidden", 0x22},
      {".hidden_dir", 0x12}, {"fifo", attr::kDevice},
      {"fifo-link", 0x420},  {"sock", attr::kDevice},
      {"dangling", 0x420},   {"file-link", 0x420},
  };
  EXPECT_EQ(words, expected);
}

// Only files reach the list: the FIFO, the socket and the dangling link are left out, while the
// hidden file and the file inside the hidden folder are listed.
TEST_F(Tree, ListsFilesHiddenOrNotAndNothingElse) {
  LinuxFileSystem fs;
  std::vector<std::string> got = scan(fs, src);
  // The link to a FIFO names no folder: it is listed and the run decides what it can do with it.
  const std::vector<std::string> expected = {src + "/.hidden", src + "/.hidden_dir/sub/deep.c",
                                             src + "/fifo-link", src + "/file-link",
                                             src + "/plain.txt"};
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

TEST_F(Tree, AnsweringFromTheEntryGivesWhatStatGives) {
  // Delivered regular files and folders answer the attribute query without a stat; the answer
  // must be the one stat gives, for every kind of entry.
  LinuxFileSystem fs;
  SearchHandle h;
  int compared = 0;
  // With attr::kListed, the count below must reach 8, the Tree's eight entries, so this mask does
  // not deliver . or ..
  for (std::string name = search_start(fs, src, attr::kListed, h); !name.empty();
       name = search_next(attr::kListed, h)) {
    // fs.attributes may answer from the entry the search just delivered, so it is compared with a
    // fresh stat_attributes, for both the word and the Reason.
    const std::string path = fs.child(src, name);
    Reason from_entry, from_stat;
    EXPECT_EQ(fs.attributes(path, from_entry), LinuxFileSystem::stat_attributes(path, from_stat))
        << name;
    EXPECT_EQ(from_entry, from_stat) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 8);
  // stat_attributes on its own: a dangling link gives kInvalid with kSourceGone, and a 5000-byte
  // name gives kInvalid with kPathTooLong.
  Reason dangling, too_long;
  EXPECT_EQ(LinuxFileSystem::stat_attributes(src + "/dangling", dangling), attr::kInvalid);
  EXPECT_EQ(dangling, Why::kSourceGone);
  EXPECT_EQ(LinuxFileSystem::stat_attributes(src + "/" + std::string(5000, 'x'), too_long),
            attr::kInvalid);
  EXPECT_EQ(too_long, Why::kPathTooLong);
}

// dot, up and loop all lead back inside src, and the scan must end without listing any file twice
// through them. ext leads outside src, and its file is listed once, under the path through the
// link, src/a/ext/out.txt.
TEST(PosixScan, LinkLoopsEndAndEachFileIsListedOnceUnderItsRealPath) {
  TempDir dir;
  const std::string src = dir / "src";
  testing::make_dirs(src + "/a/b");
  testing::make_dirs(dir / "elsewhere");
  testing::write_file(src + "/top.txt", "");
  testing::write_file(src + "/a/b/deep.txt", "");
  testing::write_file(dir / "elsewhere/out.txt", "");
  ASSERT_EQ(::symlink(".", (src + "/dot").c_str()), 0);
  ASSERT_EQ(::symlink("..", (src + "/a/up").c_str()), 0);
  ASSERT_EQ(::symlink("../a", (src + "/a/b/loop").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (src + "/a/ext").c_str()), 0);
  LinuxFileSystem fs;
  std::vector<std::string> got = scan(fs, src);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{src + "/a/b/deep.txt", src + "/a/ext/out.txt",
                                           src + "/top.txt"}));
}

TEST(PosixScan, NamesKeepTheirExactBytes) {
  TempDir dir;
  // The names include bytes outside ASCII, a backslash, a newline and a leading dash. Each path
  // must come back byte for byte as written.
  const std::string names[] = {"caf\xe9.txt", "\xff\xfe",  "\xe4\xb8\xad\xe6\x96\x87.doc",
                               "back\\slash", "new\nline", "-leading"};
  for (const auto& n : names) testing::write_file(dir / n, "");
  LinuxFileSystem fs;
  std::vector<std::string> got = scan(fs, dir.path());
  std::vector<std::string> expected;
  for (const auto& n : names) expected.push_back(dir / n);
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

// A path of more than PATH_MAX bytes, made one folder at a time below `base`, with the file
// "deep.txt" at its bottom. Returns the first folder on the way whose path no longer fits.
std::string make_deeper_than_path_max(const std::string& base) {
  // Goes down through openat and mkdirat relative to the folder already open, because a full path
  // longer than PATH_MAX cannot be passed to mkdir.
  testing::make_dirs(base);
  std::string path = base;
  // Each step adds 201 bytes: a slash and 200 letters.
  const std::string step = "/" + std::string(200, 'd');
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  std::string last_fitting;
  // Example: with PATH_MAX 4096 and a 30-byte base, last_fitting ends as the 4050-byte path, the
  // last one under 4096. The loop goes on while path is at most 4297 bytes, so it makes folders
  // down to 4452 bytes. The 4251-byte folder it returns therefore exists and has folders below it.
  while (path.size() <= PATH_MAX + step.size()) {
    if (path.size() + step.size() < PATH_MAX) last_fitting = path + step;
    EXPECT_EQ(::mkdirat(fd, step.c_str() + 1, 0755), 0);
    const int down = ::openat(fd, step.c_str() + 1, O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = down;
    path += step;
  }
  // The file at the bottom gives the scan something that would be listed if it went past the
  // limit.
  const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
  ::close(file);
  ::close(fd);
  return last_fitting + step;
}

// Without the privilege to read everything (the tests run as root), each thing that cannot be
// read is named with why, nothing below it is listed, and the rest of the tree is; once it can be
// read again, a new scan lists it.
TEST(PosixScan, WhatCannotBeReadIsNamedWithWhyAndListedOnceReadable) {
  TempDir dir;
  const std::string root = dir.path();
  ::chmod(root.c_str(), 0755);
  // top.txt is the only file the unprivileged scan may list.
  testing::write_file(dir / "top.txt", "");
  struct Case {
    const char* what;
    std::string path;  // what the scan names
    Why why;
  };
  testing::make_dirs(dir / "locked");
  testing::write_file(dir / "locked/secret.txt", "");
  ::chmod((dir / "locked").c_str(), 0);
  // This folder later gets mode 0311, which leaves others only the execute bit: the unprivileged
  // user may enter it but not list it.
  testing::make_dirs(dir / "no_read");
  testing::write_file(dir / "no_read/hidden.txt", "");
  ::chmod((dir / "no_read").c_str(), 0311);
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  // A link to itself cannot be resolved because of the loop, and the scan must name it with
  // kSystem.
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  const std::string too_long = make_deeper_than_path_max(dir / "deep");
  const std::vector<Case> cases = {
      {"a folder without any permission", dir / "locked", Why::kNoPermission},
      {"a folder that may be entered but not read", dir / "no_read", Why::kNoPermission},
      {"a link that leads nowhere", dir / "dangling", Why::kSourceGone},
      {"a link that leads to itself", dir / "loop", Why::kSystem},
      {"a folder past the path limit", too_long, Why::kPathTooLong},
  };
  // Runs as an unprivileged user. The lambda reports through its return value and stderr rather
  // than through gtest expectations.
  const bool named_all = testing::as_unprivileged_user([&] {
    LinuxFileSystem fs;
    std::vector<std::string> listed;
    const std::vector<Unread> unread =
        列出文件(root, fs, [&](const std::string& p) { listed.push_back(p); });
    bool ok = listed == std::vector<std::string>{root + "/top.txt"};
    if (!ok) std::fprintf(stderr, "listed %zu paths, not top.txt alone\n", listed.size());
    for (const Case& c : cases) {
      const auto at = std::find_if(unread.begin(), unread.end(),
                                   [&](const Unread& u) { return u.path == c.path; });
      // A nonzero error is required too, because each named entry carries the system error it came
      // from.
      if (at == unread.end() || at->reason.why != c.why || at->reason.error == 0) {
        std::fprintf(stderr, "not named as expected: %s\n", c.what);
        ok = false;
      }
    }
    // Exactly the five cases, with nothing else named.
    if (unread.size() != cases.size()) {
      std::fprintf(stderr, "%zu named, %zu expected\n", unread.size(), cases.size());
      ok = false;
    }
    // The extract button says so: the locked folder among the lines of its message.
    testing::FakeControls ui;
    // With only 标签1 set, 提取文件名按钮_被单击 scans root and shows a single message. The locked folder must
    // start one of its lines, followed by the reason text exactly as written.
    ui.captions[控件::标签1] = root;
    提取文件名按钮_被单击(ui, fs);
    const bool said = ui.messages.size() == 1 &&
                      ui.messages[0].find("\n" + root + "/locked — 没有权限") != std::string::npos;
    if (!said) std::fprintf(stderr, "the message does not name the locked folder\n");
    return ok && said;
  });
  EXPECT_TRUE(named_all);

  ::chmod((dir / "locked").c_str(), 0755);
  ::chmod((dir / "no_read").c_str(), 0755);
  // With the permissions given back, a new scan enters both folders and lists each of their files
  // exactly once.
  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    LinuxFileSystem fs;
    std::vector<std::string> listed;
    列出文件(root, fs, [&](const std::string& p) { listed.push_back(p); });
    return std::count(listed.begin(), listed.end(), root + "/locked/secret.txt") == 1 &&
           std::count(listed.begin(), listed.end(), root + "/no_read/hidden.txt") == 1;
  }));
}

TEST(PosixScan, RootFolderGivesSingleSeparators) {
  LinuxFileSystem fs;
  // Joining to / must not give //, and source_folder_form keeps / as it is, never empty.
  EXPECT_EQ(fs.child("/", "etc"), "/etc");
  EXPECT_EQ(fs.child("/home", "u"), "/home/u");
  EXPECT_EQ(fs.source_folder_form("/"), "/");
  EXPECT_EQ(fs.source_folder_form("/ab"), "/ab");
  SearchHandle h;
  bool saw_etc = false;
  for (std::string n = search_start(fs, "/", attr::kListed, h); !n.empty();
       n = search_next(attr::kListed, h)) {
    Reason why;
    // The search of / must deliver etc, and the path made with child must be answered as a folder.
    saw_etc |= n == "etc" && (fs.attributes(fs.child("/", n), why) & attr::kDirectory);
  }
  EXPECT_TRUE(saw_etc);
}

}  // namespace
}  // namespace orvane
