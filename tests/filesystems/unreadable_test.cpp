// What the scan names when it cannot read a folder, on a real ext4 file system: the lost+found
// folder the file system keeps at its root is passed over without a word, while any other
// folder that cannot be read, one named lost+found elsewhere among them, is named with why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_system_linux.h"
#include "sorting/scan.h"
#include "testing/support_posix.h"
#include "testing/volumes_posix.h"

namespace orvane {
namespace {

TEST(UnreadableOnExt4, OnlyTheRootsLostAndFoundIsPassedOverSilently) {
  testing::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // the unprivileged user must reach the volume
  testing::make_dirs(dir / "volume");
  std::string why;
  const auto volume = testing::Volume::make(testing::FsKind::ext4, dir / "volume", why);
  if (!volume) GTEST_SKIP() << "No ext4 volume: " << why;
  const std::string root = volume->root();
  struct stat st;
  ASSERT_EQ(::stat((root + "/lost+found").c_str(), &st), 0) << "mkfs.ext4 makes lost+found";
  ::chmod(root.c_str(), 0755);
  testing::write_file(root + "/top.txt", "");
  testing::make_dirs(root + "/locked");
  testing::write_file(root + "/locked/a.txt", "");
  ::chmod((root + "/locked").c_str(), 0);
  testing::make_dirs(root + "/sub/lost+found");
  testing::write_file(root + "/sub/lost+found/b.txt", "");
  ::chmod((root + "/sub/lost+found").c_str(), 0700);

  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    LinuxFileSystem fs;
    std::vector<std::string> listed, named;
    for (const Unread& u : 列出文件(root, fs, [&](const std::string& p) { listed.push_back(p); })) {
      named.push_back(u.path);
      if (u.reason.why != Why::kNoPermission) return false;
    }
    std::sort(named.begin(), named.end());
    const bool ok = listed == std::vector<std::string>{root + "/top.txt"} &&
                    named == std::vector<std::string>{root + "/locked", root + "/sub/lost+found"};
    if (!ok) std::fprintf(stderr, "listed %zu, named %zu\n", listed.size(), named.size());
    return ok;
  }));
}

}  // namespace
}  // namespace orvane
