// File systems that refuse to set a file's mode or times. The kernel's vfat and exfat drivers
// answer a chmod their mount options cannot represent with EPERM; this machine may not have
// them, so a child process stands in for them: a seccomp filter makes every call that sets a
// mode or times fail with EPERM there, and the child runs the real run. Copies and moves must
// still be made whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system_linux.h"
#include "sorting/run.h"
#include "testing/fake_controls.h"
#include "testing/sorted_tree_posix.h"
#include "testing/support_posix.h"
#include "window/contract/texts.h"

#ifndef __NR_fchmodat2
#define __NR_fchmodat2 452  // the same number on every architecture
#endif

namespace orvane {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArch = 0;  // no filter for this architecture: the tests skip
#endif

// Makes every call that changes a file's mode or times fail with EPERM in this process from now
// on. False when the filter cannot be installed.
bool refuse_mode_and_times() {
  const std::vector<unsigned> calls = {
      __NR_fchmod,    __NR_fchmodat, __NR_fchmodat2, __NR_utimensat,
#ifdef __NR_chmod
      __NR_chmod,
#endif
#ifdef __NR_futimesat
      __NR_futimesat,
#endif
#ifdef __NR_utimes
      __NR_utimes,
#endif
#ifdef __NR_utime
      __NR_utime,
#endif
  };
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const unsigned nr : calls) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog fprog = {static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

// Whether the filter is in effect: a mode and times set on a file of `folder` are refused.
bool refused_in(const std::string& folder) {
  const std::string path = folder + "/.mode-probe";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool mode = ::fchmod(fd, 0600) != 0 && errno == EPERM;
  const bool times = ::futimens(fd, nullptr) != 0 && errno == EPERM;
  ::close(fd);
  ::unlink(path.c_str());
  return mode && times;
}

// A pipe's two ends, closed when it goes.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0) fd[0] = fd[1] = -1;
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_end(int i) {
    ::close(fd[i]);
    fd[i] = -1;
  }
};

enum ChildExit { kRan = 0, kNoFilter = 3, kFilterNotInEffect = 4 };

struct Case {
  const char* label;
  bool moving;
  bool across;  // the source on /dev/shm, the destination in the build folder
};

const Case kCases[] = {
    {"CopyOnOneFileSystem", false, false},
    {"CopyAcrossFileSystems", false, true},
    // A move on one file system is a rename, which sets no mode: only the copying move counts.
    {"MoveAcrossFileSystems", true, true},
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.label;
}

struct ModeAndTimesRefused : ::testing::TestWithParam<Case> {};

TEST_P(ModeAndTimesRefused, CopiesAndMovesAreMadeWhole) {
  const Case& c = GetParam();
  if (kArch == 0) GTEST_SKIP() << "No seccomp filter written for this architecture";
  testing::RunPlaces places(c.across);
  if (!places.reason.empty()) GTEST_SKIP() << "No second file system: " << places.reason;
  testing::SortedTree tree;
  tree.src = places.src;
  tree.dst = places.dst;
  tree.files = {
      {"a.txt", testing::distinct_bytes(300 << 10, 1), "txt/a.txt"},
      {"d/b.JPG", testing::distinct_bytes(5000, 2), "JPG/b.JPG"},
      {"d/README", testing::distinct_bytes(70, 3), "README"},
      {"empty.log", "", "log/empty.log"},
  };
  // A standing target: its copy goes through a named temporary renamed over it.
  tree.old_targets = {{"txt/a.txt", "old a"}};
  tree.write();

  Pipe report;
  ASSERT_GE(report.fd[0], 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!refuse_mode_and_times()) ::_exit(kNoFilter);
    if (!refused_in(tree.dst)) ::_exit(kFilterNotInEffect);
    LinuxFileSystem fs;
    testing::FakeControls ui;
    ui.captions[控件::标签2] = tree.dst;
    ui.items = tree.items();
    ui.tick = c.moving ? 1 : 0;
    分类文件(ui, fs);
    fs.finish_moves();
    std::string said;
    for (const std::string& m : ui.messages) said += m + "\n";
    [[maybe_unused]] const auto n = ::write(report.fd[1], said.data(), said.size());
    ::_exit(kRan);
  }
  report.close_end(1);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(report.fd[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "seccomp filters cannot be installed here";
  ASSERT_NE(WEXITSTATUS(status), kFilterNotInEffect) << "the filter let a chmod through";
  ASSERT_EQ(WEXITSTATUS(status), kRan);

  EXPECT_EQ(said, native_text(kMessageDone) + "\n");
  EXPECT_EQ(tree.damage(!c.moving, false), "");
  for (const auto& f : tree.files) {
    EXPECT_TRUE(testing::read_file(tree.dst + "/" + f.target) == f.content)
        << f.target << " does not hold a whole copy of " << f.rel;
    EXPECT_EQ(testing::exists(tree.src + "/" + f.rel), !c.moving) << f.rel;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeAndTimesRefused, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orvane
