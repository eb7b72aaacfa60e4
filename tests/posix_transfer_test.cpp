// Copies and moves of the POSIX layer on real temporary folders, and whole runs over it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_system_linux.h"
#include "platform/path_rules.h"
#include "sorting/run.h"
#include "testing/case_cases.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "testing/support_posix.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

using testing::FileSizeLimit;
using testing::TempDir;

// Ends the test program with a message when an operation blocks for longer than the deadline,
// so that a blocking open shows as a failure and not as a stalled suite.
class Deadline {
 public:
  // The handler calls only write and _exit, both async-signal-safe, and exit code 3 ends the whole
  // test program. alarm keeps a single timer, so a new Deadline replaces any pending one, and the
  // destructor cancels it with alarm(0).
  explicit Deadline(unsigned seconds) {
    std::signal(SIGALRM, [](int) {
      constexpr char kText[] = "\nA file operation blocked past its deadline\n";
      // sizeof kText - 1 leaves out the terminating zero.
      [[maybe_unused]] const auto n = ::write(2, kText, sizeof kText - 1);
      ::_exit(3);
    });
    ::alarm(seconds);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() { ::alarm(0); }
};

// The entry at `path` itself, not what a link there points to; inode 0 when there is none.
struct stat status(const std::string& path) {
  struct stat st {};
  // st starts zeroed, and on failure st_ino is forced to 0, so callers compare inodes without
  // checking the call.
  if (::lstat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

bool is_regular(const std::string& path) {
  struct stat st;
  // lstat is used, so a link to a regular file does not count as one.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string folder_of(const std::string& path) {
  // Folder part of path, used to create the folders that a test file needs.
  return std::string(folder_with_separator(path, '/', no_lead_bytes));
}

// Every regular file under `root` with its content.
std::map<std::string, std::string> contents_under(const std::string& root) {
  // Keys are paths relative to root as files_under gives them, so two trees compare equal only
  // when names and contents both match.
  std::map<std::string, std::string> out;
  for (const std::string& rel : testing::files_under(root))
    out[rel] = testing::read_file(root + "/" + rel);
  return out;
}

// The temporaries of copies left anywhere under `root`.
std::vector<std::string> temporaries(const std::string& root) {
  // Temporaries are found by name alone. A relative path without a slash gives rfind npos, and
  // npos + 1 wraps to 0, so the whole name is used.
  std::vector<std::string> out;
  for (const std::string& rel : testing::files_under(root)) {
    const std::string name = rel.substr(rel.rfind('/') + 1);
    if (name.starts_with(kTemporaryPrefix)) out.push_back(rel);
  }
  return out;
}

void set_mode_and_time(const std::string& path, mode_t mode, std::time_t seconds, long nanos) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  // The access time is set 1000 seconds before the modification time; only the modification time,
  // nanoseconds included, is checked later. A flags value of 0 makes utimensat follow links.
  const struct timespec times[2] = {{seconds - 1000, 0}, {seconds, nanos}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Bytes that differ from offset to offset, so that a misplaced chunk shows.
std::string pattern(std::size_t size) {
  // Each byte is (i*131 + i/4093) mod 256, giving 0, 131 and 6 for i = 0, 1, 2. i*131 alone would
  // repeat every 256 bytes; the i/4093 term shifts the sequence by one every 4093 bytes, so a
  // chunk at the wrong offset differs.
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  return s;
}

void expect_same_metadata(const std::string& copy, const struct stat& original) {
  const struct stat st = status(copy);
  // Compares only the permission bits, including setuid, setgid and sticky, and the modification
  // time to the nanosecond.
  EXPECT_EQ(st.st_mode & 07777, original.st_mode & 07777) << copy;
  EXPECT_EQ(st.st_mtim.tv_sec, original.st_mtim.tv_sec) << copy;
  EXPECT_EQ(st.st_mtim.tv_nsec, original.st_mtim.tv_nsec) << copy;
}

// A folder on /dev/shm and one beside the build folder (the tests' working folder), when the two
// are on different file systems. `reason` says why not otherwise.
struct TwoFileSystems {
  // Both folders are made only when /dev/shm and the working folder are on different devices
  // (st_dev). Otherwise both stay null and reason says why, which the fixtures use to skip. here
  // holds 4096 bytes; a longer working folder makes getcwd fail and counts as unreadable.
  std::unique_ptr<TempDir> memory, disk;
  std::string reason;
  TwoFileSystems() {
    struct stat shm, cwd;
    char here[4096];
    if (::stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) {
      reason = "/dev/shm does not exist on this machine";
    } else if (!::getcwd(here, sizeof here) || ::stat(here, &cwd) != 0) {
      reason = "the working folder cannot be read";
    } else if (shm.st_dev == cwd.st_dev) {
      reason = "/dev/shm is on the same file system as the build folder";
    } else {
      memory = std::make_unique<TempDir>("/dev/shm");
      disk = std::make_unique<TempDir>(here);
    }
  }
};

// --- Copy ------------------------------------------------------------------------------------

// A source file and an empty target folder beside it.
struct PosixCopy : ::testing::Test {
  TempDir dir;
  std::string from = dir / "from.dat";
  std::string to = dir / "out/to.dat";
  LinuxFileSystem fs;
  void SetUp() override {
    testing::make_dirs(dir / "out");
    testing::write_file(from, "new bytes");
  }
};

// What stands at the target of a copy, and whether the copy goes ahead.
struct TargetCase {
  const char* name;
  const char* target;  // relative to the test folder
  void (*prepare)(const TempDir& dir);
  // The Transfer that copy_file must return.
  Transfer result;
  // A file that must keep its content ("<missing>": must not come into being), or null.
  const char* witness;
  const char* witness_content;
};

// Each case builds what stands at the target and says what copy_file returns. The test then checks
// that the source is untouched and the witness file keeps its content.
const TargetCase kTargetCases[] = {
    {"Nothing", "out/to.dat", [](const TempDir&) {}, Transfer::kDone, nullptr, nullptr},
    // The old file is replaced, not rewritten: a second name of it keeps the old bytes.
    {"AFile", "out/to.dat",
     [](const TempDir& d) {
       testing::write_file(d / "out/to.dat", "old");
       ASSERT_EQ(::link((d / "out/to.dat").c_str(), (d / "keep").c_str()), 0);
     },
     Transfer::kDone, "keep", "old"},
    {"ALinkToAnotherFile", "out/to.dat",
     [](const TempDir& d) {
       // The link itself is replaced by a regular file, while the file it pointed to keeps its own
       // content.
       testing::write_file(d / "other.dat", "other");
       ASSERT_EQ(::symlink((d / "other.dat").c_str(), (d / "out/to.dat").c_str()), 0);
     },
     Transfer::kDone, "other.dat", "other"},
    {"ADanglingLink", "out/to.dat",
     [](const TempDir& d) {
       // Replacing the link must not create the file it pointed to.
       ASSERT_EQ(::symlink((d / "nowhere.dat").c_str(), (d / "out/to.dat").c_str()), 0);
     },
     Transfer::kDone, "nowhere.dat", "<missing>"},
    {"ALinkToTheSource", "out/to.dat",
     [](const TempDir& d) {
       // A link to the source is not the source itself: it is replaced by a copy, with kDone.
       ASSERT_EQ(::symlink((d / "from.dat").c_str(), (d / "out/to.dat").c_str()), 0);
     },
     Transfer::kDone, nullptr, nullptr},
    {"ALinkToAFolder", "out/to.dat",
     [](const TempDir& d) {
       // The link is replaced, and the folder behind it and its file are not touched.
       testing::make_dirs(d / "folder");
       testing::write_file(d / "folder/inside", "inside");
       ASSERT_EQ(::symlink((d / "folder").c_str(), (d / "out/to.dat").c_str()), 0);
     },
     Transfer::kDone, "folder/inside", "inside"},
    {"TheSourceItself", "from.dat", [](const TempDir&) {}, Transfer::kAlreadyThere, nullptr,
     nullptr},
    {"TheSourceByAnotherPath", "out/../from.dat", [](const TempDir&) {}, Transfer::kAlreadyThere,
     nullptr, nullptr},
    {"AHardLinkOfTheSource", "out/to.dat",
     [](const TempDir& d) {
       // Another path to the same inode gives kAlreadyThere, as out/../from.dat does above, so
       // identity decides and not the spelling.
       ASSERT_EQ(::link((d / "from.dat").c_str(), (d / "out/to.dat").c_str()), 0);
     },
     Transfer::kAlreadyThere, nullptr, nullptr},
    {"AFolder", "out/to.dat",
     [](const TempDir& d) {
       // A real folder at the target is refused with kTargetIsFolder, and its content stays.
       testing::make_dirs(d / "out/to.dat");
       testing::write_file(d / "out/to.dat/inside", "inside");
     },
     Transfer::kTargetIsFolder, "out/to.dat/inside", "inside"},
    // No write bit at all: read-only, as Windows has it, whoever runs the copy.
    {"AReadOnlyFile", "out/to.dat",
     [](const TempDir& d) {
       testing::write_file(d / "out/to.dat", "old");
       ASSERT_EQ(::chmod((d / "out/to.dat").c_str(), 0444), 0);
     },
     Transfer::kFailed, "out/to.dat", "old"},
};

struct PosixCopyTarget : PosixCopy, ::testing::WithParamInterface<TargetCase> {};

TEST_P(PosixCopyTarget, ReplacesWhatStandsThereUnlessItIsTheSourceAFolderOrReadOnly) {
  // Every case checks that the source keeps its content, inode and link count. The target is a new
  // inode when the copy is done, or keeps its inode and mode when refused.
  const TargetCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.prepare(dir));
  const std::string target = dir / c.target;
  const struct stat source_before = status(from);
  const struct stat target_before = status(target);

  EXPECT_EQ(fs.copy_file(from, target), c.result);

  EXPECT_EQ(testing::read_file(from), "new bytes");
  EXPECT_EQ(status(from).st_ino, source_before.st_ino);
  // An unchanged link count shows the copy did not hard-link the source.
  EXPECT_EQ(status(from).st_nlink, source_before.st_nlink);
  const struct stat target_after = status(target);
  if (c.result == Transfer::kDone) {
    EXPECT_TRUE(is_regular(target));
    EXPECT_EQ(testing::read_file(target), "new bytes");
    // A different inode from the source's shows the target is a copy, not a second name of the
    // source.
    EXPECT_NE(target_after.st_ino, source_before.st_ino);
  } else {
    EXPECT_EQ(target_after.st_ino, target_before.st_ino);
    EXPECT_EQ(target_after.st_mode, target_before.st_mode);
  }
  if (c.witness) {
    EXPECT_EQ(testing::read_file(dir / c.witness), c.witness_content);
  }
  // No temporary may remain anywhere under the test folder, whether the copy was done or refused.
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Targets, PosixCopyTarget, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PosixCopy, WritesATemporaryInTheTargetFolderAndRenamesItOverTheTarget) {
  testing::write_file(to, "old");
  // The watch covers creations, changes and both halves of a rename in the target folder.
  // IN_NONBLOCK lets the read loop end once the queue is empty.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) GTEST_SKIP() << "inotify is not available to watch the target folder";
  ASSERT_GE(::inotify_add_watch(watch, (dir / "out").c_str(),
                                IN_CREATE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO),
            0);

  ASSERT_EQ(Transfer::kDone, fs.copy_file(from, to));

  std::vector<std::string> events;
  alignas(inotify_event) char buffer[8192];
  // Each read returns whole events. Every event has a name of e->len bytes after its fixed header,
  // so at moves by both; an event with no name gets an empty one.
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // A mask with several bits is named after the first match in this order.
      const char* kind = (e->mask & IN_CREATE)       ? "create "
                         : (e->mask & IN_MOVED_FROM) ? "moved_from "
                         : (e->mask & IN_MOVED_TO)   ? "moved_to "
                                                     : "modify ";
      events.push_back(kind + std::string(e->len ? e->name : ""));
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  ::close(watch);

  // Nothing but the copy is written: a named temporary, or an unnamed file (inotify names it by
  // its inode, "#N") that takes a temporary name once complete. The target changes only by the
  // final rename of that temporary.
  ASSERT_GE(events.size(), 3u);
  // The last two events must be the rename of the temporary onto to.dat.
  EXPECT_EQ(events.back(), "moved_to to.dat");
  const std::string moved = events[events.size() - 2];
  ASSERT_TRUE(moved.starts_with("moved_from ")) << moved;
  const std::string temporary = moved.substr(std::string("moved_from ").size());
  EXPECT_TRUE(temporary.starts_with(kTemporaryPrefix)) << temporary;
  EXPECT_NE(std::find(events.begin(), events.end(), "create " + temporary), events.end());
  // Every event before the rename touches only the temporary or an unnamed file shown as #N, and
  // none of them is a rename.
  for (std::size_t i = 0; i + 2 < events.size(); ++i) {
    const std::string name = events[i].substr(events[i].find(' ') + 1);
    EXPECT_TRUE(name == temporary || name.starts_with("#")) << events[i];
    EXPECT_FALSE(events[i].starts_with("moved")) << events[i];
  }
}

struct PosixCopyMetadata : PosixCopy, ::testing::WithParamInterface<mode_t> {};

TEST_P(PosixCopyMetadata, KeepsPermissionBitsAndModificationTime) {
  // An old target with other bits and a recent time must not lend them to the copy.
  testing::write_file(to, "old");
  ::chmod(to.c_str(), 0666);
  // The mode under test, including 0000 and the set-user and set-group bits, is given with
  // 1234567890 seconds and 123456789 nanoseconds.
  ASSERT_NO_FATAL_FAILURE(set_mode_and_time(from, GetParam(), 1234567890, 123456789));
  const struct stat source = status(from);

  ASSERT_EQ(Transfer::kDone, fs.copy_file(from, to));
  expect_same_metadata(to, source);
  EXPECT_EQ(testing::read_file(to), "new bytes");
}

INSTANTIATE_TEST_SUITE_P(Modes, PosixCopyMetadata,
                         ::testing::Values(0000, 0400, 0640, 0755, 04750, 02711),
                         [](const auto& info) {
                           // Names such as Mode0000 and Mode4750: %04o gives four octal digits.
                           char name[16];
                           std::snprintf(name, sizeof name, "Mode%04o", info.param);
                           return std::string(name);
                         });

struct PosixCopyContent : PosixCopy, ::testing::WithParamInterface<std::size_t> {};

TEST_P(PosixCopyContent, CopiesEveryByte) {
  // Sizes 0, 1 and 3145735 (3 MiB + 7), the last one past any power-of-two chunk boundary.
  const std::string bytes = pattern(GetParam());
  testing::write_file(from, bytes);
  // The old target is longer than the 0- and 1-byte sources, so a copy that kept the old length
  // would show the old tail.
  testing::write_file(to, "an old target longer than some of the sources");
  ASSERT_EQ(Transfer::kDone, fs.copy_file(from, to));
  EXPECT_TRUE(testing::read_file(to) == bytes)
      << "sizes " << testing::read_file(to).size() << " and " << bytes.size();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PosixCopyContent,
                         ::testing::Values(0, 1, (std::size_t{3} << 20) + 7),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST_F(PosixCopy, FileThatReportsNoSizeStillHasItsContentCopied) {
  // procfs files report a size of 0.
  const std::string expected = testing::read_file("/proc/version");
  // read_file gives "<missing>" for a file it cannot read, so these asserts make sure
  // /proc/version exists and has text before the copy. A copy that trusted the reported size of 0
  // would come out empty.
  ASSERT_NE(expected, "<missing>");
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(Transfer::kDone, fs.copy_file("/proc/version", to));
  EXPECT_EQ(testing::read_file(to), expected);
}

// Sources that are no regular file. Each copy must fail at once and touch nothing.
struct OddSource {
  // make builds the odd entry at path.
  const char* name;
  void (*make)(const std::string& path, const TempDir& dir);
};

const OddSource kOddSources[] = {
    {"AFifo",
     [](const std::string& p, const TempDir&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"ALinkToAFifo",
     [](const std::string& p, const TempDir& d) {
       // Opening this FIFO for reading would block without a writer; the test's Deadline turns
       // such a wait into a failure.
       ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
       ASSERT_EQ(::symlink("fifo", p.c_str()), 0);
     }},
    {"AFolder", [](const std::string& p, const TempDir&) { testing::make_dirs(p); }},
    {"ADanglingLink",
     [](const std::string& p, const TempDir&) { ASSERT_EQ(::symlink("nowhere", p.c_str()), 0); }},
    {"Nothing", [](const std::string&, const TempDir&) {}},
};

struct PosixCopyOddSource : PosixCopy, ::testing::WithParamInterface<OddSource> {};

TEST_P(PosixCopyOddSource, FailsAtOnceAndLeavesTheTarget) {
  const std::string odd = dir / "odd.dat";
  ASSERT_NO_FATAL_FAILURE(GetParam().make(odd, dir));
  testing::write_file(to, "old");
  const struct stat target_before = status(to);
  {
    // 20 seconds, ample for a copy that fails at once.
    Deadline deadline(20);
    EXPECT_EQ(fs.copy_file(odd, to), Transfer::kFailed);
  }
  EXPECT_EQ(testing::read_file(to), "old");
  // The target keeps its inode as well as its content, so it was not replaced.
  EXPECT_EQ(status(to).st_ino, target_before.st_ino);
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sources, PosixCopyOddSource, ::testing::ValuesIn(kOddSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies that fail once their temporary exists: reading the source fails, or writing does.
struct MidCopyFailure {
  const char* name;
  const char* source;  // null: a large file of the test folder
  rlim_t file_size_limit;
};

// WritingFails caps the file size at 64 << 10 = 65536 bytes while its source is 1 MiB, so writing
// the temporary fails partway. RLIM_INFINITY leaves writing unlimited.
const MidCopyFailure kMidCopyFailures[] = {
    // Reading this process's memory at offset 0 gives an I/O error.
    {"ReadingFails", "/proc/self/mem", RLIM_INFINITY},
    {"WritingFails", nullptr, 64 << 10},
};

struct PosixCopyMidway : PosixCopy, ::testing::WithParamInterface<MidCopyFailure> {};

TEST_P(PosixCopyMidway, RemovesTheTemporaryAndLeavesTheOldTarget) {
  const MidCopyFailure& c = GetParam();
  const std::string source = c.source ? c.source : from;
  // A 1 MiB source, so the write passes the 64 KiB cap.
  if (!c.source) testing::write_file(from, pattern(std::size_t{1} << 20));
  testing::write_file(to, "old");
  bool copied = true;
  {
    // The limit is held only for the block around the copy, so later reads and writes of the test
    // are not capped.
    FileSizeLimit limit(c.file_size_limit);
    copied = fs.copy_file(source, to) == Transfer::kDone;
  }
  EXPECT_FALSE(copied);
  EXPECT_EQ(testing::read_file(to), "old");
  // out must hold to.dat alone, which shows the temporary was removed after the failure.
  EXPECT_EQ(testing::files_under(dir / "out"), std::vector<std::string>{"to.dat"});
}

INSTANTIATE_TEST_SUITE_P(Failures, PosixCopyMidway, ::testing::ValuesIn(kMidCopyFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Copies by a user to whom permission bits apply.
struct Permissions {
  const char* name;
  mode_t source_mode;
  mode_t target_folder_mode;
  bool copies;
};

// 0555 on out lets the user enter it but not create a temporary there, so the copy fails even
// though to.dat itself may be written.
const Permissions kPermissions[] = {
    {"Allowed", 0644, 0777, true},
    {"SourceUnreadable", 0000, 0777, false},
    {"TargetFolderReadOnly", 0644, 0555, false},
};

struct PosixCopyPermissions : PosixCopy, ::testing::WithParamInterface<Permissions> {};

TEST_P(PosixCopyPermissions, FailsCleanlyWhereTheUserMayNotReadOrWrite) {
  const Permissions& c = GetParam();
  testing::write_file(to, "old");
  // 0777 on the test folder so that the unprivileged user can reach both from.dat and out.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(from.c_str(), c.source_mode), 0);
  ASSERT_EQ(::chmod(to.c_str(), 0644), 0);
  ASSERT_EQ(::chmod((dir / "out").c_str(), c.target_folder_mode), 0);
  const std::string source = from, target = to;

  // The child answers whether the copy did what was expected, so that a child that could not
  // change its user does not pass for a failed copy.
  EXPECT_TRUE(testing::as_unprivileged_user([&] {
    LinuxFileSystem user_fs;
    return (user_fs.copy_file(source, target) == Transfer::kDone) == c.copies;
  }));
  // After the child ends, the parent checks the result: new bytes only where the copy was expected
  // to succeed.
  EXPECT_EQ(testing::read_file(to), c.copies ? "new bytes" : "old");
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Users, PosixCopyPermissions, ::testing::ValuesIn(kPermissions),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Create folder -----------------------------------------------------------------------------

// --- Spellings --------------------------------------------------------------------------------

// The layer's fold holds to the one table of spellings.
TEST(PosixCaseKey, FoldsWhatCaseInsensitiveFileSystemsFoldAndNothingElse) {
  LinuxFileSystem fs;
  // For each pair in kCasePairs, holds checks whether the two keys are equal against what the pair
  // records.
  for (const testing::CasePair& p : testing::kCasePairs)
    EXPECT_TRUE(holds(p, fs.case_key(p.a) == fs.case_key(p.b), true)) << p.a << " ~ " << p.b;
}

TEST(PosixCreateFolder, MakesOneFolderWhoseParentExistsOrSaysWhyNot) {
  TempDir dir;
  testing::make_dirs(dir / "existing");
  testing::write_file(dir / "file", "f");
  ASSERT_EQ(::symlink("existing", (dir / "link").c_str()), 0);
  LinuxFileSystem fs;
  // An empty Reason means success. It is also returned when a folder, or a link to one, already
  // stands at the name.
  EXPECT_EQ(fs.create_folder(dir / "new"), Reason{});
  struct stat st;
  ASSERT_EQ(::stat((dir / "new").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(fs.create_folder(dir / "existing"), Reason{});
  EXPECT_EQ(fs.create_folder(dir / "link"), Reason{});  // a link to a folder is a folder there
  // A file at the name gives kFolderBlocked with EEXIST and keeps its content.
  EXPECT_EQ(fs.create_folder(dir / "file"), (Reason{Why::kFolderBlocked, EEXIST}));
  EXPECT_EQ(testing::read_file(dir / "file"), "f");
  // A missing parent gives ENOENT, and the parent is not created: one folder per call.
  EXPECT_EQ(fs.create_folder(dir / "missing/child"), (Reason{Why::kSystem, ENOENT}));
  EXPECT_FALSE(testing::exists(dir / "missing"));
  // A 300-byte name, past the 255-byte name limit of common Linux file systems, gives kPathTooLong
  // with ENAMETOOLONG.
  EXPECT_EQ(fs.create_folder(dir / std::string(300, 'n')),
            (Reason{Why::kPathTooLong, ENAMETOOLONG}));
}

// --- Move --------------------------------------------------------------------------------------

struct PosixMove : ::testing::Test {
  TempDir dir;
  std::string from = dir / "from.dat";
  std::string to = dir / "out/to.dat";
  LinuxFileSystem fs;
  void SetUp() override {
    testing::make_dirs(dir / "out");
    testing::write_file(from, "moved bytes");
  }
};

TEST_F(PosixMove, FreeTargetIsARenameDoneAtOnce) {
  // With a free target the moved file keeps its inode, so the move was a rename.
  const ino_t inode = status(from).st_ino;
  ASSERT_EQ(Transfer::kDone, fs.move_file(from, to));
  EXPECT_FALSE(testing::exists(from));
  EXPECT_EQ(status(to).st_ino, inode);
  EXPECT_EQ(testing::read_file(to), "moved bytes");
}

TEST_F(PosixMove, StandingTargetIsReplacedByACopyAndTheSourceGoesAtTheEnd) {
  testing::write_file(to, "old");
  ASSERT_EQ(Transfer::kDone, fs.move_file(from, to));
  // Not renamed over the target: the source is still there, the target is a copy.
  EXPECT_EQ(testing::read_file(from), "moved bytes");
  EXPECT_EQ(testing::read_file(to), "moved bytes");
  EXPECT_NE(status(to).st_ino, status(from).st_ino);
  // finish_moves removes the sources of moves that were done by copying.
  fs.finish_moves();
  EXPECT_FALSE(testing::exists(from));
  EXPECT_EQ(testing::read_file(to), "moved bytes");
  EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// What becomes of a source between its copy and the end of the moves, and why it is kept.
struct SourceChange {
  const char* name;
  void (*change)(const std::string& source, const TempDir& dir);
  Why kept;  // kNone: the source goes
};

// Each change happens between move_file and finish_moves. Only an unchanged source may be removed;
// the others are reported as kept, with why.
const SourceChange kSourceChanges[] = {
    {"Unchanged", [](const std::string&, const TempDir&) {}, Why::kNone},
    {"ReplacedByAnotherFile",
     [](const std::string& s, const TempDir& d) {
       // A fresh file renamed over the source puts a new inode at the same path.
       testing::write_file(d / "fresh", "fresh");
       ASSERT_EQ(::rename((d / "fresh").c_str(), s.c_str()), 0);
     },
     Why::kChangedAfterCopy},
    {"ReplacedByALink",
     [](const std::string& s, const TempDir& d) {
       // The source becomes a link to the target, so the path is no longer the file that was
       // copied.
       ASSERT_EQ(::symlink((d / "out/to.dat").c_str(), (d / "link").c_str()), 0);
       ASSERT_EQ(::rename((d / "link").c_str(), s.c_str()), 0);
     },
     Why::kChangedAfterCopy},
    // As when one file is listed under two names (through a folder link) and the move of the
    // other name took it.
    {"TakenAway", [](const std::string& s, const TempDir&) { ASSERT_EQ(::unlink(s.c_str()), 0); },
     Why::kSourceGone},
};

struct PosixMoveSourceChange : PosixMove, ::testing::WithParamInterface<SourceChange> {};

TEST_P(PosixMoveSourceChange, SourceIsRemovedOnlyWhileItIsTheFileThatWasCopied) {
  testing::write_file(to, "old");
  ASSERT_EQ(Transfer::kDone, fs.move_file(from, to));
  ASSERT_NO_FATAL_FAILURE(GetParam().change(from, dir));
  // Taken after the change, so before describes what finish_moves finds at the path.
  struct stat before {};
  const bool there = ::lstat(from.c_str(), &before) == 0;
  const std::vector<KeptSource> kept = fs.finish_moves();
  if (GetParam().kept == Why::kNone) {
    EXPECT_FALSE(testing::exists(from));
    EXPECT_EQ(kept.size(), 0u);
  } else {
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].source, from);
    EXPECT_EQ(kept[0].reason.why, GetParam().kept);
    // A kept source that is still there must keep the inode it had after the change, so
    // finish_moves left it untouched.
    if (there) {
      EXPECT_EQ(status(from).st_ino, before.st_ino);
    }
  }
  // The target keeps the moved bytes whatever happens to the source.
  EXPECT_EQ(testing::read_file(to), "moved bytes");
}

INSTANTIATE_TEST_SUITE_P(Changes, PosixMoveSourceChange, ::testing::ValuesIn(kSourceChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves that cannot be made. Neither the source nor the target may change, now or at the end.
struct FailedMove {
  const char* name;
  const char* target;  // relative to the test folder
  void (*prepare)(const TempDir& dir);
  Transfer result;
  // why defaults to an empty Reason for refusals that carry none.
  Reason why = {};
};

const FailedMove kFailedMoves[] = {
    {"TargetIsTheSource", "from.dat", [](const TempDir&) {}, Transfer::kAlreadyThere},
    {"TargetIsTheSourceByAnotherPath", "out/../from.dat", [](const TempDir&) {},
     Transfer::kAlreadyThere},
    {"TargetIsAHardLinkOfTheSource", "out/to.dat",
     [](const TempDir& d) {
       // A hard link at the target is the source under another name: kAlreadyThere.
       ASSERT_EQ(::link((d / "from.dat").c_str(), (d / "out/to.dat").c_str()), 0);
     },
     Transfer::kAlreadyThere},
    {"TargetIsAFolder", "out/to.dat",
     [](const TempDir& d) {
       testing::make_dirs(d / "out/to.dat");
       testing::write_file(d / "out/to.dat/inside", "inside");
     },
     Transfer::kTargetIsFolder},
    {"TargetFolderIsMissing",
     "none/to.dat",
     [](const TempDir&) {},
     Transfer::kFailed,
     {Why::kSystem, ENOENT}},
    {"TargetFolderIsAFile",
     "plain/to.dat",
     [](const TempDir& d) { testing::write_file(d / "plain", "plain"); },
     Transfer::kFailed,
     {Why::kSystem, ENOTDIR}},
    {"SourceIsMissing",
     "out/to.dat",
     [](const TempDir& d) { ASSERT_EQ(::unlink((d / "from.dat").c_str()), 0); },
     Transfer::kFailed,
     {Why::kSourceGone, ENOENT}},
    {"TargetIsReadOnly",
     "out/to.dat",
     [](const TempDir& d) {
       // kReadOnlyTarget comes with error 0, so no system error is recorded for this refusal.
       testing::write_file(d / "out/to.dat", "old");
       ASSERT_EQ(::chmod((d / "out/to.dat").c_str(), 0444), 0);
     },
     Transfer::kFailed,
     {Why::kReadOnlyTarget, 0}},
    {"NameTooLong",
     "out/to-0123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345"
     "0123456789012345678901234567890123456789012345678901234567890123456789012345"
     "012345678901234567890123456789.dat",
     [](const TempDir&) {},
     Transfer::kFailed,
     {Why::kPathTooLong, ENAMETOOLONG}},
};

struct PosixMoveFailure : PosixMove, ::testing::WithParamInterface<FailedMove> {};

TEST_P(PosixMoveFailure, ChangesNothingAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(GetParam().prepare(dir));
  // The contents of the whole test folder must match before and after the move.
  const auto before = contents_under(dir.path());
  const struct stat source_before = status(from);
  const Outcome outcome = fs.move_file(from, dir / GetParam().target);
  EXPECT_EQ(outcome, GetParam().result);
  EXPECT_EQ(outcome.reason, GetParam().why);
  // finish_moves must report nothing, so a refused move leaves no removal pending.
  EXPECT_TRUE(fs.finish_moves().empty());
  EXPECT_EQ(contents_under(dir.path()), before);
  EXPECT_EQ(status(from).st_ino, source_before.st_ino);
  EXPECT_EQ(status(from).st_nlink, source_before.st_nlink);
}

INSTANTIATE_TEST_SUITE_P(Failures, PosixMoveFailure, ::testing::ValuesIn(kFailedMoves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PosixMove, SourcesOfAFullBatchAreRemovedWithoutWaitingForTheEnd) {
  // Each move onto a standing target is a copy whose source removal waits. All n sources are still
  // there after n - 1 moves, and the n-th move removes the whole batch without finish_moves.
  const std::size_t n = MovedSources::kBatchFiles;
  testing::make_dirs(dir / "src");
  for (std::size_t i = 0; i < n; ++i) {
    testing::write_file(dir / ("src/" + std::to_string(i)), "s");
    testing::write_file(dir / ("out/" + std::to_string(i)), "old");
  }
  for (std::size_t i = 0; i + 1 < n; ++i)
    ASSERT_EQ(Transfer::kDone,
              fs.move_file(dir / ("src/" + std::to_string(i)), dir / ("out/" + std::to_string(i))));
  EXPECT_EQ(testing::files_under(dir / "src").size(), n);
  ASSERT_EQ(Transfer::kDone, fs.move_file(dir / ("src/" + std::to_string(n - 1)),
                                          dir / ("out/" + std::to_string(n - 1))));
  EXPECT_EQ(testing::files_under(dir / "src"), std::vector<std::string>{});
  EXPECT_EQ(contents_under(dir / "out").size(), n);
}

struct PosixMoveAcross : ::testing::Test {
  TwoFileSystems places;
  LinuxFileSystem fs;
  void SetUp() override {
    if (!places.reason.empty()) GTEST_SKIP() << "No second file system: " << places.reason;
  }
};

// A rename cannot cross devices, so each move copies. The sources stay until finish_moves, and the
// copies carry the modes and the nanosecond times, including 999999999.
TEST_F(PosixMoveAcross, CopiesThenRemovesTheSourceOnlyWhenTheMovesFinish) {
  const TempDir& from = *places.memory;
  const TempDir& to = *places.disk;
  // 2 MiB + 3 bytes, so the copy spans several chunks and ends in a partial one.
  const std::string big = pattern((std::size_t{2} << 20) + 3);
  testing::write_file(from / "small.txt", "small");
  testing::write_file(from / "big.bin", big);
  ASSERT_NO_FATAL_FAILURE(set_mode_and_time(from / "small.txt", 0640, 1500000000, 42));
  ASSERT_NO_FATAL_FAILURE(set_mode_and_time(from / "big.bin", 0755, 1600000000, 999999999));
  const struct stat small_source = status(from / "small.txt");
  const struct stat big_source = status(from / "big.bin");

  ASSERT_EQ(Transfer::kDone, fs.move_file(from / "small.txt", to / "small.txt"));
  ASSERT_EQ(Transfer::kDone, fs.move_file(from / "big.bin", to / "big.bin"));
  EXPECT_EQ(testing::read_file(from / "small.txt"), "small");
  EXPECT_TRUE(testing::read_file(from / "big.bin") == big);

  fs.finish_moves();
  EXPECT_FALSE(testing::exists(from / "small.txt"));
  EXPECT_FALSE(testing::exists(from / "big.bin"));
  EXPECT_EQ(testing::read_file(to / "small.txt"), "small");
  EXPECT_TRUE(testing::read_file(to / "big.bin") == big);
  expect_same_metadata(to / "small.txt", small_source);
  expect_same_metadata(to / "big.bin", big_source);
  EXPECT_EQ(temporaries(to.path()), std::vector<std::string>{});
}

TEST_F(PosixMoveAcross, FifoReachedThroughALinkFailsAtOnce) {
  const TempDir& from = *places.memory;
  ASSERT_EQ(::mkfifo((from / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo", (from / "pipe").c_str()), 0);
  {
    // The link to a FIFO gives no regular file to copy. The move must fail under the Deadline, the
    // link and the FIFO stay, and nothing arrives in the disk folder.
    Deadline deadline(20);
    EXPECT_EQ(fs.move_file(from / "pipe", *places.disk / "pipe"), Transfer::kFailed);
    fs.finish_moves();
  }
  EXPECT_TRUE(testing::exists(from / "pipe"));
  EXPECT_TRUE(S_ISFIFO(status(from / "fifo").st_mode));
  EXPECT_FALSE(testing::exists(*places.disk / "pipe"));
  EXPECT_EQ(temporaries(places.disk->path()), std::vector<std::string>{});
}

// --- Runs ------------------------------------------------------------------------------------

enum class Mode { kCopy, kMove };

// Used to name the instances, as Copy and Move.
std::string mode_name(Mode m) {
  return m == Mode::kCopy ? "Copy" : "Move";
}

// Runs the sorting over the real file system as the start button does and checks that the run
// went to its end: the bar at the item count, the closing message shown, no temporary left.
// `left`: the items the closing message must count as not carried out.
void sort_files(FileSystem& fs, testing::FakeControls& ui, const std::string& destination,
                std::vector<std::string> items, Mode mode, const std::string& watched_root,
                int left = 0) {
  // 标签2 takes the destination, items the list the run goes through, and tick is 1 for a move and 0
  // for a copy.
  ui.captions[控件::标签2] = destination;
  ui.items = std::move(items);
  ui.tick = mode == Mode::kMove ? 1 : 0;
  {
    Deadline deadline(60);
    分类文件(ui, fs);
  }
  // The bar reaches the item count only when every item was handled, done or failed.
  EXPECT_EQ(ui.bar.position(), static_cast<int>(ui.items.size()));
  // The closing message must be the only message, and its headline must count left items as not
  // carried out.
  EXPECT_EQ(testing::headlines(ui.messages), std::vector<std::string>{closing_headline(left)});
  EXPECT_EQ(temporaries(watched_root), std::vector<std::string>{});
}

// A source folder and a destination folder.
struct RunFolders : ::testing::Test {
  TempDir dir;
  std::string src = dir / "src";
  std::string dst = dir / "dst";
  LinuxFileSystem fs;
  testing::FakeControls ui;
  void SetUp() override {
    testing::make_dirs(src);
    testing::make_dirs(dst);
  }
  // Writes a file under the source folder and gives its path.
  std::string put(const std::string& rel, const std::string& content) {
    // The file's folders are made first, so rel may contain subfolders.
    const std::string path = src + "/" + rel;
    testing::make_dirs(folder_of(path));
    testing::write_file(path, content);
    return path;
  }
  void run(Mode mode, const std::string& destination, std::vector<std::string> items,
           int left = 0) {
    sort_files(fs, ui, destination, std::move(items), mode, dir.path(), left);
  }
};

using Files = std::map<std::string, std::string>;

struct PosixRun : RunFolders, ::testing::WithParamInterface<Mode> {
  bool moving() const { return GetParam() == Mode::kMove; }
  void run(const std::string& destination, std::vector<std::string> items, int left = 0) {
    RunFolders::run(GetParam(), destination, std::move(items), left);
  }
};

// The extension after the last dot names the folder, case kept: archive.tar.gz goes to gz, and
// photo.JPG to JPG beside jpg. README and notes., which have no extension, stay in the destination
// itself. Source subfolders are not kept: deep/er/c.txt lands in txt.
TEST_P(PosixRun, EachFileGoesToTheFolderOfItsExtension) {
  const Files sources = {{"README", "r"},   {"notes.", "n"},         {"photo.JPG", "J"},
                         {"shot.jpg", "j"}, {"archive.tar.gz", "z"}, {"deep/er/c.txt", "c"}};
  std::vector<std::string> items;
  for (const auto& [rel, content] : sources) items.push_back(put(rel, content));
  run(dst, items);
  EXPECT_EQ(contents_under(dst), (Files{{"README", "r"},
                                        {"notes.", "n"},
                                        {"JPG/photo.JPG", "J"},
                                        {"jpg/shot.jpg", "j"},
                                        {"gz/archive.tar.gz", "z"},
                                        {"txt/c.txt", "c"}}));
  EXPECT_EQ(contents_under(src), moving() ? Files{} : sources);
}

TEST_P(PosixRun, SameNamesFromSeveralFoldersGetNumberedNames) {
  const std::vector<std::string> items = {put("x/a.jpg", "first"), put("y/a.jpg", "second"),
                                          put("z/a.jpg", "third"), put("x/copyright", "c1"),
                                          put("y/copyright", "c2")};
  // Same names get " (2)" and " (3)" in list order, before the extension when there is one and at
  // the end when there is none.
  run(dst, items);
  EXPECT_EQ(contents_under(dst), (Files{{"jpg/a.jpg", "first"},
                                        {"jpg/a (2).jpg", "second"},
                                        {"jpg/a (3).jpg", "third"},
                                        {"copyright", "c1"},
                                        {"copyright (2)", "c2"}}));
  if (moving()) {
    EXPECT_EQ(contents_under(src), Files{});
  }
  // A second copy run into the same destination gives the same tree.
  if (!moving()) {
    ui.messages.clear();
    // The numbering is decided within the run, so the second copy run replaces the first run's
    // files instead of going on to (4).
    run(dst, items);
    EXPECT_EQ(contents_under(dst).size(), 5u);
    EXPECT_EQ(testing::read_file(dst + "/jpg/a (3).jpg"), "third");
  }
}

// Files standing before the run are replaced by the items, not numbered beside them.
TEST_P(PosixRun, FileStandingAtTheTargetBeforeTheRunIsReplaced) {
  testing::make_dirs(dst + "/jpg");
  testing::write_file(dst + "/jpg/a.jpg", "old");
  testing::write_file(dst + "/README", "old readme");
  const std::vector<std::string> items = {put("a.jpg", "new"), put("README", "new readme")};
  run(dst, items);
  EXPECT_EQ(contents_under(dst), (Files{{"jpg/a.jpg", "new"}, {"README", "new readme"}}));
  const Files kept = moving() ? Files{} : Files{{"a.jpg", "new"}, {"README", "new readme"}};
  EXPECT_EQ(contents_under(src), kept);
}

TEST_P(PosixRun, DestinationThatIsTheSourceFolder) {
  const std::vector<std::string> items = {put("a.jpg", "a"), put("README", "r"),
                                          put("sub/b.txt", "b")};
  // A move sorts the folder in place and takes the old paths away, while a copy adds the sorted
  // copies beside the originals.
  run(src, items);
  // README's target is README itself: it stays as it is.
  if (moving()) {
    EXPECT_EQ(contents_under(src),
              (Files{{"README", "r"}, {"jpg/a.jpg", "a"}, {"txt/b.txt", "b"}}));
  } else {
    EXPECT_EQ(contents_under(src), (Files{{"README", "r"},
                                          {"a.jpg", "a"},
                                          {"sub/b.txt", "b"},
                                          {"jpg/a.jpg", "a"},
                                          {"txt/b.txt", "b"}}));
  }
}

TEST_P(PosixRun, FileBearingAnExtensionFolderNameFailsItsItemsAndTheRestGoOn) {
  // A file named jpg stands where the jpg folder would go, so both jpg items fail: left is 2.
  // b.txt still goes to txt, and a move keeps the failed sources.
  testing::write_file(dst + "/jpg", "blocker");
  const std::vector<std::string> items = {put("a.jpg", "a"), put("b.txt", "b"), put("c.jpg", "c")};
  run(dst, items, 2);
  EXPECT_EQ(contents_under(dst), (Files{{"jpg", "blocker"}, {"txt/b.txt", "b"}}));
  const Files kept = moving() ? Files{{"a.jpg", "a"}, {"c.jpg", "c"}}
                              : Files{{"a.jpg", "a"}, {"b.txt", "b"}, {"c.jpg", "c"}};
  EXPECT_EQ(contents_under(src), kept);
}

TEST_P(PosixRun, DestinationRemovedAfterItWasChosenFailsEveryItemAndTheRunEnds) {
  // Items without extension, whose folder is the destination itself, come first and in the
  // middle: none of them makes the destination again for the items after it.
  const std::vector<std::string> items = {put("README", "r"), put("a.jpg", "a"), put("notes.", "n"),
                                          put("c.tar.gz", "c")};
  // The empty destination is removed after being chosen, so all four items fail and left is 4.
  ASSERT_EQ(::rmdir(dst.c_str()), 0);
  run(dst, items, 4);
  EXPECT_FALSE(testing::exists(dst));
  EXPECT_EQ(contents_under(src),
            (Files{{"README", "r"}, {"a.jpg", "a"}, {"notes.", "n"}, {"c.tar.gz", "c"}}));
  // The sources are there: what is missing is the target's folder.
  for (const auto& [path, why] : testing::named_files(ui.messages.at(0)))
    EXPECT_EQ(why.find(kReasonSourceGone), std::string::npos) << path;
}

TEST_P(PosixRun, FifoReachedThroughALinkDoesNotStallTheRun) {
  ASSERT_EQ(::mkfifo((src + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo", (src + "/pipe.dat").c_str()), 0);
  const std::vector<std::string> items = {src + "/pipe.dat", put("a.txt", "a")};
  // A move renames the link itself, which reads nothing; a copy has nothing to copy.
  run(dst, items, moving() ? 0 : 1);
  // The FIFO itself is still a FIFO, in either mode.
  EXPECT_TRUE(S_ISFIFO(status(src + "/fifo").st_mode));
  EXPECT_EQ(contents_under(dst), (Files{{"txt/a.txt", "a"}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, PosixRun, ::testing::Values(Mode::kCopy, Mode::kMove),
                         [](const auto& info) { return mode_name(info.param); });

// Targets that are the item itself under another name: the run must leave everything as it is.
struct SameFile {
  const char* name;
  // Makes the item and what stands at its target; gives the item and the destination.
  void (*make)(const RunFolders& f, std::string& item, std::string& destination);
};

const SameFile kSameFiles[] = {
    {"TheItemInItsExtensionFolder",
     [](const RunFolders& f, std::string& item, std::string& destination) {
       // The item already sits at the path its extension leads to, so its target is itself.
       testing::make_dirs(f.dst + "/jpg");
       item = f.dst + "/jpg/a.jpg";
       testing::write_file(item, "mine");
       destination = f.dst;
     }},
    {"AHardLinkOfTheItem",
     [](const RunFolders& f, std::string& item, std::string& destination) {
       item = f.src + "/a.jpg";
       testing::write_file(item, "mine");
       testing::make_dirs(f.dst + "/jpg");
       // A hard link at the target gives the item a second name there.
       ASSERT_EQ(::link(item.c_str(), (f.dst + "/jpg/a.jpg").c_str()), 0);
       destination = f.dst;
     }},
};

struct PosixRunSameFile : RunFolders, ::testing::WithParamInterface<std::tuple<Mode, SameFile>> {};

TEST_P(PosixRunSameFile, TargetThatIsTheItemIsLeftUnchanged) {
  const auto& [mode, c] = GetParam();
  std::string item, destination;
  ASSERT_NO_FATAL_FAILURE(c.make(*this, item, destination));
  // Nothing under the test folder may change, and the target path must still be the item's inode.
  const auto before = contents_under(dir.path());
  const struct stat item_before = status(item);
  run(mode, destination, {item});
  EXPECT_EQ(contents_under(dir.path()), before);
  EXPECT_EQ(status(item).st_ino, item_before.st_ino);
  EXPECT_EQ(status(item).st_nlink, item_before.st_nlink);
  EXPECT_EQ(status(destination + "/jpg/a.jpg").st_ino, item_before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Cases, PosixRunSameFile,
                         ::testing::Combine(::testing::Values(Mode::kCopy, Mode::kMove),
                                            ::testing::ValuesIn(kSameFiles)),
                         [](const auto& info) {
                           // Instance names join the mode and the case, such as
                           // CopyAHardLinkOfTheItem.
                           return mode_name(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

// A run from a folder on /dev/shm into one beside the build folder.
struct PosixRunAcross : ::testing::TestWithParam<Mode> {
  TwoFileSystems places;
  LinuxFileSystem fs;
  testing::FakeControls ui;
  void SetUp() override {
    if (!places.reason.empty()) GTEST_SKIP() << "No second file system: " << places.reason;
  }
};

TEST_P(PosixRunAcross, KeepsContentPermissionBitsAndModificationTime) {
  const TempDir& src = *places.memory;
  const TempDir& dst = *places.disk;
  struct Item {
    std::string rel, content;
    mode_t mode;
    std::time_t mtime;
    std::string sorted;
  };
  // a.jpg goes to jpg and sub/big.bin to bin, while README stays at the top of the destination.
  // Each file has its own mode and time, all with 250000000 nanoseconds.
  const std::vector<Item> files = {
      {"a.jpg", "a", 0640, 1400000000, "jpg/a.jpg"},
      {"sub/big.bin", pattern((std::size_t{1} << 20) + 11), 0755, 1500000000, "bin/big.bin"},
      {"README", "r", 0600, 1600000000, "README"},
  };
  std::vector<std::string> items;
  // Keyed by the sorted path, so each copy's metadata is compared with its own source.
  std::map<std::string, struct stat> originals;
  Files expected, sources;
  for (const Item& f : files) {
    const std::string path = src / f.rel;
    testing::make_dirs(folder_of(path));
    testing::write_file(path, f.content);
    ASSERT_NO_FATAL_FAILURE(set_mode_and_time(path, f.mode, f.mtime, 250000000));
    items.push_back(path);
    originals[f.sorted] = status(path);
    expected[f.sorted] = f.content;
    sources[f.rel] = f.content;
  }

  // The destination is also the folder checked for temporaries, since the copies are written
  // there.
  sort_files(fs, ui, dst.path(), items, GetParam(), dst.path());

  EXPECT_TRUE(contents_under(dst.path()) == expected);
  for (const auto& [sorted, original] : originals) expect_same_metadata(dst / sorted, original);
  EXPECT_TRUE(contents_under(src.path()) == (GetParam() == Mode::kMove ? Files{} : sources));
}

// A folder link lists the files of its folder again. A copy run copies them twice; a move run
// moves each once, although across file systems the first path is still there (its removal
// waits for the end of the run) when the second comes.
TEST_P(PosixRunAcross, AFileListedTwiceThroughAFolderLinkIsSortedOnce) {
  const TempDir& src = *places.memory;
  const TempDir& dst = *places.disk;
  testing::make_dirs(src / "real");
  testing::write_file(src / "real/a.txt", "a");
  ASSERT_EQ(::symlink("real", (src / "link").c_str()), 0);
  // The same file is given twice, through real and through link.
  sort_files(fs, ui, dst.path(), {src / "real/a.txt", src / "link/a.txt"}, GetParam(), dst.path());
  const Files moved = {{"txt/a.txt", "a"}};
  const Files copied = {{"txt/a.txt", "a"}, {"txt/a (2).txt", "a"}};
  EXPECT_EQ(contents_under(dst.path()), GetParam() == Mode::kMove ? moved : copied);
  // After a move, the file's real path is gone by the end of the run; after a copy it stays.
  EXPECT_EQ(testing::exists(src / "real/a.txt"), GetParam() == Mode::kCopy);
}

INSTANTIATE_TEST_SUITE_P(Modes, PosixRunAcross, ::testing::Values(Mode::kCopy, Mode::kMove),
                         [](const auto& info) { return mode_name(info.param); });

}  // namespace
}  // namespace orvane
