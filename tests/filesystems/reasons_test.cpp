// Why a file was not sorted, provoked for real: the POSIX layer and the run meet each failure on
// a real folder (a small full file system, a file where a folder must go, a name FAT refuses, a
// read-only target, a folder the user may not write, a source taken away during the run, a name
// past the limit, a write the system refuses), and the closing message must name the file that
// stayed with the right reason, in its first lines and in its details.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system_linux.h"
#include "sorting/run.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "testing/faulty_file_system_posix.h"
#include "testing/support_posix.h"
#include "testing/volumes_posix.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using testing::FsKind;
using testing::scratch_folder;
using testing::TempDir;

// Where one case sorts: a source folder, and a destination that may be on a volume of its own.
struct Places {
  std::string src, dst;
  std::unique_ptr<testing::Volume> volume;
};

struct Case {
  const char* name;
  // Makes the destination and what stands in it; false (with `why`) where this machine cannot.
  std::function<bool(const TempDir& dir, Places& places, std::string& why)> place;
  // The files the run lists, relative to the source; each is written with some bytes.
  std::vector<std::string> items;
  // The fault the run meets, if any (through the fault decorator).
  std::function<void(testing::FaultyFileSystem&)> fault = {};
  bool moving = false;
  bool unprivileged = false;  // run as a user without rights to what root may touch
  std::string stays;          // the item that is not sorted
  // Why, in words; `fs` gives the system's own words where the reason is the system's.
  std::function<std::string(const FileSystem& fs)> words;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

bool on_disk(const TempDir& dir, Places& p, std::string&) {
  p.dst = dir / "dst";
  testing::make_dirs(p.dst);
  return true;
}

bool on_volume(FsKind kind, const TempDir& dir, Places& p, std::string& why) {
  testing::make_dirs(dir / "volume");
  p.volume = testing::Volume::make(kind, dir / "volume", why);
  if (!p.volume) return false;
  p.dst = p.volume->root() + "/dst";
  testing::make_dirs(p.dst);
  return true;
}

// Fills the file system of `folder` until it takes no more bytes.
bool fill_up(const std::string& folder) {
  const std::string filler = folder + "/filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string block(1 << 20, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

std::string own(std::string_view words) {
  return native_text(words);
}

// A name of 251 bytes before ".txt": the longest name ext4 takes. A second file of that name goes
// under a numbered name, which is longer than that.
const std::string kLongName = std::string(251, 'n') + ".txt";

const Case kCases[] = {
    {.name = "FileWhereTheFolderMustGo",
     .place =
         [](const TempDir& dir, Places& p, std::string& why) {
           if (!on_disk(dir, p, why)) return false;
           testing::write_file(p.dst + "/jar", "a file named like the folder");
           return true;
         },
     .items = {"lib/x.jar", "lib/y.txt"},
     .stays = "lib/x.jar",
     .words =
         [](const FileSystem&) {
           return own(kFolderNotMadeBefore) + "jar" + own(kFolderNotMadeAfter) +
                  own(kReasonFolderBlocked);
         }},
    {.name = "NameTheFileSystemRefuses",
     .place = [](const TempDir& dir, Places& p,
                 std::string& why) { return on_volume(FsKind::fat32, dir, p, why); },
     .items = {"odd/a:b.txt", "odd/ok.txt"},
     .moving = true,
     .stays = "odd/a:b.txt",
     .words = [](const FileSystem&) { return own(kReasonNameRefused); }},
    {.name = "DiskFull",
     .place =
         [](const TempDir& dir, Places& p, std::string& why) {
           if (!on_volume(FsKind::tmpfs, dir, p, why)) return false;
           if (!fill_up(p.volume->root())) why = "the small volume did not fill up";
           return why.empty();
         },
     .items = {"photos/big.jpg"},
     .stays = "photos/big.jpg",
     .words = [](const FileSystem&) { return own(kReasonNoSpace); }},
    {.name = "ReadOnlyFileAtTheTarget",
     .place =
         [](const TempDir& dir, Places& p, std::string& why) {
           if (!on_disk(dir, p, why)) return false;
           testing::make_dirs(p.dst + "/txt");
           testing::write_file(p.dst + "/txt/notes.txt", "old notes");
           return ::chmod((p.dst + "/txt/notes.txt").c_str(), 0444) == 0;
         },
     .items = {"a/notes.txt"},
     .moving = true,
     .stays = "a/notes.txt",
     .words = [](const FileSystem&) { return own(kReasonReadOnlyTarget); }},
    {.name = "FolderTheUserMayNotWrite",
     .place =
         [](const TempDir& dir, Places& p, std::string& why) {
           if (!on_disk(dir, p, why)) return false;
           testing::make_dirs(p.dst + "/txt");
           return ::chmod((p.dst + "/txt").c_str(), 0555) == 0;
         },
     .items = {"a/notes.txt"},
     .unprivileged = true,
     .stays = "a/notes.txt",
     .words = [](const FileSystem&) { return own(kReasonNoPermission); }},
    {.name = "SourceTakenAwayDuringTheRun",
     .place = on_disk,
     .items = {"a/first.txt", "a/second.txt"},
     .fault =
         [](testing::FaultyFileSystem& fs) {
           fs.fail(testing::Op::move_file, 2, testing::Fault::source_removed);
         },
     .moving = true,
     .stays = "a/second.txt",
     .words = [](const FileSystem&) { return own(kReasonSourceGone); }},
    {.name = "NamePastTheLimit",
     .place = on_disk,
     .items = {"a/" + kLongName, "b/" + kLongName},
     .stays = "b/" + kLongName,
     .words = [](const FileSystem&) { return own(kReasonPathTooLong); }},
    {.name = "WriteTheSystemRefuses",
     .place = on_disk,
     .items = {"a/big.bin"},
     .fault =
         [](testing::FaultyFileSystem& fs) {
           fs.fail(testing::Op::copy_file, 1, testing::Fault::writes_run_out, 4096);
         },
     .stays = "a/big.bin",
     .words = [](const FileSystem& fs) { return fs.system_message(EFBIG); }},
};

struct Reasons : ::testing::TestWithParam<Case> {};

TEST_P(Reasons, TheMessageNamesTheFileThatStayedAndWhy) {
  const Case& c = GetParam();
  // A user without rights must reach the folders: those go in the system's temporary folder.
  TempDir dir(c.unprivileged ? "" : scratch_folder());
  if (c.unprivileged) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  }
  Places places;
  std::string why;
  if (!c.place(dir, places, why)) GTEST_SKIP() << "cannot set this up here: " << why;
  places.src = dir / "src";
  std::vector<std::string> list;
  for (const std::string& rel : c.items) {
    testing::make_dirs(places.src + "/" + rel.substr(0, rel.rfind('/')));
    testing::write_file(places.src + "/" + rel, std::string(64 << 10, 'b') + rel);
    list.push_back(places.src + "/" + rel);
  }

  const auto run = [&]() {
    LinuxFileSystem real;
    testing::FaultyFileSystem fs(real);
    if (c.fault) c.fault(fs);
    testing::FakeControls ui;
    ui.log_positions = ui.log_items = false;
    ui.captions[控件::标签2] = places.dst;
    ui.items = list;
    ui.tick = c.moving ? 1 : 0;
    分类文件(ui, fs);
    const std::string stays = places.src + "/" + c.stays;
    const std::vector<std::pair<std::string, std::string>> expected = {{stays, c.words(fs)}};
    bool ok =
        ui.messages.size() == 1 && ui.details.size() == 1 && testing::left_in(ui.messages[0]) == 1;
    ok = ok && testing::named_files(ui.messages[0]) == expected;
    ok = ok && testing::named_files(ui.details[0]) == expected;
    // Said on stderr: the check may run in a child process of its own.
    if (!ok && !ui.messages.empty() && !ui.details.empty())
      std::fprintf(stderr, "expected %s — %s\nmessage:\n%s\ndetails:\n%s\n", stays.c_str(),
                   expected[0].second.c_str(), ui.messages[0].c_str(), ui.details[0].c_str());
    return ok;
  };
  EXPECT_TRUE(c.unprivileged ? testing::as_unprivileged_user(run) : run());
}

INSTANTIATE_TEST_SUITE_P(Provoked, Reasons, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
