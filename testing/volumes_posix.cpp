/*
 * Builds real, mounted file systems for tests by running formatters, FUSE programs and checkers
 * that find_program locates and run_program starts, with their output logged and a deadline
 * enforced. Volume::make checks for root, the tools and /dev/fuse, sizes and formats the image,
 * binds it to a LoopDevice when the kernel or a block-reading FUSE program needs one, and then
 * calls mount. Volume::mount wraps each success in a Mount whose destructor unmounts, and for FUSE
 * kinds records the serving process found by scanning /proc. plug_in_again calls mount again after
 * the dead driver's mount is dropped and the checker has run, so mount sets mount_ and driver_
 * afresh on each call.
 */
#include "testing/volumes_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/posix_fd.h"
#include "testing/support_posix.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

std::string errno_text(int e) {
  return std::strerror(e);
}

// Whether a file system other than the one of its parent folder is mounted at `at`.
bool mounted_at(const std::string& at) {
  // Compares the device numbers of the folder and its parent, since the root of a mounted file
  // system lies on another device than the folder that holds it. Either stat failing counts as not
  // mounted.
  struct stat here, parent;
  return ::stat(at.c_str(), &here) == 0 && ::stat((at + "/..").c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

bool wait_until_mounted(const std::string& at) {
  // Checks up to 100 times, 50 ms apart, which is about five seconds in all; false when the mount
  // never appears.
  for (int i = 0; i < 100; ++i) {
    if (mounted_at(at)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// How one FsKind is made and mounted: the image size, the formatter, either a kernel type or a
// FUSE command, and an optional repairing checker used by plug_in_again.
struct Recipe {
  const char* name;
  int image_mib;                  // 0: no image (tmpfs)
  std::vector<std::string> mkfs;  // the image's path is appended
  const char* kernel_type;        // mounted by the kernel from a loop device, or null
  std::vector<std::string> fuse;  // FUSE program and options; device or image, mount point follow
  bool fuse_on_loop;              // the FUSE program reads a block device, not the image
  // Defaulted so that the six-field recipes below get no checker. Only exFAT names one, so
  // plug_in_again refuses every other kind.
  std::vector<std::string> fsck = {};  // checker that repairs without asking; the device follows
};

// Kernel kinds leave fuse empty and fuse_on_loop false, while FUSE kinds leave kernel_type null.
// tmpfs has image_mib 0, so make neither creates nor formats an image for it.
Recipe recipe_of(FsKind kind) {
  switch (kind) {
    case FsKind::ext4:
      return {"ext4", 32, {"mkfs.ext4", "-q", "-F"}, "ext4", {}, false};
    case FsKind::btrfs:
      // mkfs.btrfs refuses images under about 110 MiB.
      return {"btrfs", 128, {"mkfs.btrfs", "-q", "-f"}, "btrfs", {}, false};
    case FsKind::xfs:
      // mkfs.xfs refuses images under 300 MB.
      return {"xfs", 320, {"mkfs.xfs", "-q", "-f"}, "xfs", {}, false};
    case FsKind::tmpfs:
      return {"tmpfs", 0, {}, "tmpfs", {}, false};
    case FsKind::exfat:
      // The only recipe with fuse_on_loop set: its FUSE program is given the loop device, so make
      // attaches one even though kernel_type is null.
      return {
          "exFAT", 64, {"mkfs.exfat"}, nullptr, {"mount.exfat-fuse"}, true, {"fsck.exfat", "-y"}};
    case FsKind::fat32:
      // fusefat mounts read-only unless told otherwise.
      return {"FAT32", 64, {"mkfs.vfat", "-F", "32"}, nullptr, {"fusefat", "-o", "rw+"}, false};
    case FsKind::ntfs:
      return {"NTFS", 32, {"mkntfs", "-F", "-Q", "-q"}, nullptr, {"ntfs-3g"}, false};
  }
  // Reached only for a value outside the enumerators.
  return {};
}

// The process of the FUSE program `program` that serves the mount at `at`: the one whose command
// line names that program and ends with that folder. 0 when there is none.
pid_t fuse_program_serving(const std::string& program, const std::string& at) {
  // run_program returns only an exit status, so the serving process is looked up afterwards from
  // every process's command line.
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Only entries whose whole name is a positive decimal number are processes; "." and "self"
    // give 0 and are skipped.
    if (pid <= 0 || *end != '\0') continue;
    // A process that ends meanwhile gives an empty read, hence fewer than two arguments, and is
    // skipped.
    std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::istringstream split(line);
    // cmdline holds NUL-terminated arguments, e.g. {"ntfs-3g", "<folder>/image", "<folder>/mnt"},
    // whose last element is compared with `at`.
    for (std::string arg; std::getline(split, arg, '\0');) args.push_back(arg);
    // Matching the last argument against `at` ties the process to this volume rather than to
    // another mount served by the same program.
    if (args.size() < 2 || args.back() != at) continue;
    const std::string& first = args.front();
    // run_program passes the bare name as argv[0], but a full path ending in "/name" is accepted
    // too.
    if (first == program || first.ends_with("/" + program)) {
      found = static_cast<pid_t>(pid);
      break;
    }
  }
  ::closedir(proc);
  return found;
}

// Whether process `pid` has ended (it may be a zombie nobody reaps yet: its files are closed).
bool gone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  // A stat file that is missing or unreadable means the process is gone.
  if (!std::getline(in, stat)) return true;
  // The state letter follows the last ')' and one space. rfind is used because the command name in
  // parentheses may itself contain ')'. Z and X both count as ended.
  const auto paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z' ||
         stat[paren + 2] == 'X';
}

}  // namespace

std::string scratch_folder() {
  const char* set = std::getenv("ORVANE_FS_SCRATCH");
  const char* tmp = std::getenv("TMPDIR");
  // A variable that is set but empty is treated as unset, so an empty ORVANE_FS_SCRATCH falls
  // through to TMPDIR and then to /tmp.
  const std::string folder = set && *set ? set : tmp && *tmp ? tmp : "/tmp";
  make_dirs(folder);
  return folder;
}

std::string find_program(const std::string& name) {
  std::string dirs = "/usr/sbin:/sbin:/usr/bin:/bin";
  // PATH is searched first, then the system folders, so mkfs and fsck tools in sbin are found even
  // when PATH lacks them.
  if (const char* path = std::getenv("PATH")) dirs = std::string(path) + ":" + dirs;
  // `at` runs up to dirs.size() inclusive so that the last segment is tried, and min clamps npos
  // to the end. For "/x:/y" the tries are "/x/name" and then "/y/name". Empty segments, as in
  // "a::b", are skipped rather than meaning the current folder.
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (end > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

int run_program(const std::vector<std::string>& argv, const std::string& log, int seconds,
                const std::vector<std::string>& environment) {
  // Resolved before fork so that a missing program gives -1 without starting a child. execve needs
  // a full path because it does not search PATH.
  const std::string program = find_program(argv.at(0));
  if (program.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The entries given come first: where a name is twice, the first one counts.
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  // Given entries come first in env, followed by the parent's own environment.
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Runs in the child only. stdout and stderr go to the log in append mode so that several runs
    // share one file, and stdin is /dev/null so a tool that asks a question reads end of file.
    // O_CLOEXEC closes the original descriptors at exec, while the dup2 copies stay open.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    if (in >= 0) ::dup2(in, 0);
    ::execve(program.c_str(), args.data(), env.data());
    ::_exit(127);
  }
  // Polls with WNOHANG every 10 ms instead of blocking so that the deadline can be enforced; EINTR
  // is retried.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    // On timeout the child is killed and then reaped so that no zombie is left, and the caller
    // gets the same -1 as for a failed start.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  // A failed execve shows up as exit status 127 rather than -1; death by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- Loop devices -----------------------------------------------------------------------------

std::unique_ptr<LoopDevice> LoopDevice::attach(const std::string& image, std::string& why) {
  // The control device only hands out a free device number. The image is opened read-write because
  // the loop device writes through this descriptor.
  Fd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
  if (control.get() < 0) {
    why = "no loop devices: /dev/loop-control: " + errno_text(errno);
    return nullptr;
  }
  Fd backing(::open(image.c_str(), O_RDWR | O_CLOEXEC));
  if (backing.get() < 0) {
    why = "cannot open " + image + ": " + errno_text(errno);
    return nullptr;
  }
  // Another process may take the free device between the question and the binding: ask again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    // n is a device number, e.g. 3 for /dev/loop3.
    const int n = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
    if (n < 0) {
      why = "no free loop device: " + errno_text(errno);
      return nullptr;
    }
    const std::string path = "/dev/loop" + std::to_string(n);
    struct stat st;
    // When the node is missing it is made as a block device with the loop major 7 and minor n. If
    // mknod fails, the open below reports the reason.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
      ::mknod(path.c_str(), S_IFBLK | 0660, ::makedev(7, static_cast<unsigned>(n)));
    Fd device(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (device.get() < 0) {
      why = "cannot open " + path + ": " + errno_text(errno);
      return nullptr;
    }
    struct loop_config config;
    std::memset(&config, 0, sizeof config);
    // LOOP_CONFIGURE binds the file and sets the flags in one call. The kernel keeps its own
    // reference to the file, so `backing` may close when attach returns.
    config.fd = static_cast<unsigned>(backing.get());
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(device.get(), LOOP_CONFIGURE, &config) == 0)
      return std::unique_ptr<LoopDevice>(new LoopDevice(device.release(), path));
    // EBUSY means another process bound this number after it was reported free; any other error
    // ends the attempt.
    if (errno != EBUSY) {
      why = "cannot bind " + path + ": " + errno_text(errno);
      return nullptr;
    }
    std::this_thread::sleep_for(20ms);
  }
  why = "every free loop device was taken by others meanwhile";
  return nullptr;
}

LoopDevice::~LoopDevice() {
  // Detaches now when nothing holds the device, else as soon as the last holder lets go (a FUSE
  // program that is still ending after its unmount).
  ::ioctl(fd_, LOOP_CLR_FD, 0);
  ::close(fd_);
}

// --- Mounts -----------------------------------------------------------------------------------

Mount::~Mount() {
  // Up to 40 tries, 50 ms apart (about two seconds). EINVAL (not a mount point) and ENOENT (no
  // folder) count as already unmounted. MNT_DETACH at the end removes the mount from the tree even
  // while it is busy.
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (::umount2(at_.c_str(), 0) == 0 || errno == EINVAL || errno == ENOENT) return;
    std::this_thread::sleep_for(50ms);  // busy: a FUSE program still answering, a late reader
  }
  ::umount2(at_.c_str(), MNT_DETACH);
}

std::unique_ptr<Volume> Volume::make(FsKind kind, const std::string& folder, std::string& why,
                                     const std::vector<std::string>& fuse_environment) {
  const Recipe r = recipe_of(kind);
  // The cheap checks come before any image is written, so a machine that cannot mount this kind
  // fails fast with a reason.
  if (::geteuid() != 0) {
    why = std::string("mounting ") + r.name + " needs root";
    return nullptr;
  }
  // Only the first word of each command is looked up, and an empty command, such as fuse for the
  // kernel kinds, is skipped.
  for (const auto* tool : {&r.mkfs, &r.fuse, &r.fsck}) {
    if (!tool->empty() && find_program(tool->front()).empty()) {
      why = tool->front() + " is not installed";
      return nullptr;
    }
  }
  if (!r.fuse.empty() && ::access("/dev/fuse", R_OK | W_OK) != 0) {
    why = std::string("no /dev/fuse for ") + r.name + ": " + errno_text(errno);
    return nullptr;
  }

  const std::string image = folder + "/image";
  const std::string log = folder + "/log";
  ::mkdir((folder + "/mnt").c_str(), 0755);

  if (r.image_mib > 0) {
    {
      Fd file(::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      // off_t is widened before the shift, so 32 MiB gives 32 << 20 = 33554432 bytes and xfs's 320
      // gives 335544320.
      if (file.get() < 0 || ::ftruncate(file.get(), off_t{r.image_mib} << 20) != 0) {
        why = "cannot make the image " + image + ": " + errno_text(errno);
        return nullptr;
      }
    }
    std::vector<std::string> mkfs = r.mkfs;
    mkfs.push_back(image);
    if (run_program(mkfs, log) != 0) {
      why = r.mkfs.front() + " failed (see " + log + ")";
      return nullptr;
    }
  }

  // Made before attaching, so on any later failure the null return destroys the volume, and with
  // it the loop device.
  std::unique_ptr<Volume> volume(new Volume(kind, folder, fuse_environment));
  // A loop device is attached for the kernel kinds that have an image and for exFAT. FAT32 and
  // NTFS get the image path itself, and tmpfs gets neither.
  if (r.image_mib > 0 && (r.kernel_type || r.fuse_on_loop)) {
    volume->loop_ = LoopDevice::attach(image, why);
    if (!volume->loop_) return nullptr;
  }
  if (!volume->mount(why)) return nullptr;
  return volume;
}

bool Volume::mount(std::string& why) {
  const Recipe r = recipe_of(kind_);
  const std::string at = folder_ + "/mnt";
  const std::string log = folder_ + "/log";
  const std::string device = loop_ ? loop_->path() : folder_ + "/image";

  if (r.kernel_type) {
    // tmpfs has no device, so the source is only a label, and its size and mode are passed as
    // options.
    const char* source = kind_ == FsKind::tmpfs ? "tmpfs" : device.c_str();
    const char* options = kind_ == FsKind::tmpfs ? "size=64m,mode=0755" : "";
    if (::mount(source, at.c_str(), r.kernel_type, 0, options) != 0) {
      why = std::string("the kernel cannot mount ") + r.name + ": " + errno_text(errno);
      return false;
    }
    // A Mount is made only after success, so its destructor never unmounts what this call did not
    // mount.
    mount_ = std::make_unique<Mount>(at);
    return true;
  }

  std::vector<std::string> fuse = r.fuse;
  fuse.push_back(device);
  fuse.push_back(at);
  // The FUSE program starts with fuse_environment_ on every call, including the one from
  // plug_in_again.
  const int status = run_program(fuse, log, 60, fuse_environment_);
  // A program that failed may still have mounted: whatever is mounted is unmounted again.
  const bool mounted = wait_until_mounted(at);
  if (mounted) mount_ = std::make_unique<Mount>(at);
  if (status != 0 || !mounted) {
    why = r.fuse.front() + " did not mount " + r.name + " (exit " + std::to_string(status) +
          ", see " + log + ")";
    return false;
  }
  // driver_ stays 0 when no matching process is found, and plug_in_again then refuses.
  driver_ = fuse_program_serving(r.fuse.front(), at);
  return true;
}

int Volume::plug_in_again(std::string& report, std::string& why) {
  const Recipe r = recipe_of(kind_);
  if (driver_ == 0 || r.fsck.empty()) {
    why = std::string("no FUSE program or no checker known for ") + r.name;
    return -1;
  }
  // Waits up to 10 s for the killed program to end, checking every 5 ms.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!gone(driver_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      why = "the FUSE program " + std::to_string(driver_) + " is still running";
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
  // Cleared first so that a failure below leaves no stale pid for driver().
  driver_ = 0;
  // The connection is dead: the mount answers nothing and is detached at once.
  ::umount2(mount_->path().c_str(), MNT_DETACH);
  // Reset after the lazy detach, so Mount's destructor finds no mount (EINVAL) and returns at
  // once.
  mount_.reset();

  const std::string log = folder_ + "/fsck.log";
  ::unlink(log.c_str());
  std::vector<std::string> fsck = r.fsck;
  fsck.push_back(loop_ ? loop_->path() : folder_ + "/image");
  const int status = run_program(fsck, log);
  std::ifstream in(log, std::ios::binary);
  report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // -1 means the checker was not run or was killed. Any other status, including errors left, still
  // goes on to mount again.
  if (status < 0) {
    why = r.fsck.front() + " could not be run or did not end";
    return -1;
  }
  // mount starts a new FUSE program and records its pid; the checker's status is returned only
  // when this succeeds.
  if (!mount(why)) return -1;
  return status;
}

}  // namespace orvane::testing
