// Real file systems for tests: an image made in a scratch folder, attached to a loop device where
// the file system needs a block device, and mounted by the kernel or by a FUSE program. Every
// mount is undone and every loop device detached when its owner goes, also when a test fails.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::testing {

enum class FsKind { ext4, btrfs, xfs, tmpfs, exfat, fat32, ntfs };

// Runs a program with its output appended to `log` and `environment` ("NAME=value" each) added
// to its own; its exit code, or -1 when it could not be started or did not end within `seconds`
// (it is then killed).
int run_program(const std::vector<std::string>& argv, const std::string& log, int seconds = 60,
                const std::vector<std::string>& environment = {});

// The full path of a program found on PATH or in the system folders, or empty.
std::string find_program(const std::string& name);

// The folder the images and mount points go in: $ORVANE_FS_SCRATCH (which ctest sets to a folder
// of the build, cleaned up before and after the tests), else $TMPDIR or /tmp. Made if missing.
std::string scratch_folder();

// A loop device bound to an image file. It is made to detach itself on its last close, so that
// a test that dies still leaves none behind once its mount is gone.
class LoopDevice {
 public:
  // Binds `image`; null with the reason in `why` when that cannot be done.
  static std::unique_ptr<LoopDevice> attach(const std::string& image, std::string& why);
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  ~LoopDevice();
  const std::string& path() const { return path_; }

 private:
  LoopDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// A mount at a folder; unmounted when destroyed (retried while busy, detached lazily last).
class Mount {
 public:
  explicit Mount(std::string at) : at_(std::move(at)) {}
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount();
  const std::string& path() const { return at_; }

 private:
  std::string at_;
};

// One mounted file system of a kind, made fresh under a scratch folder.
class Volume {
 public:
  // Makes and mounts a file system of `kind` in `folder` (an empty folder that is removed after
  // the volume). Null with the reason in `why` when this machine cannot: not root, no loop
  // device or /dev/fuse, a program missing, the kernel without the file system. A FUSE program
  // starts with `fuse_environment` ("NAME=value" each) added to its environment, every time it
  // mounts the volume.
  static std::unique_ptr<Volume> make(FsKind kind, const std::string& folder, std::string& why,
                                      const std::vector<std::string>& fuse_environment = {});
  Volume(const Volume&) = delete;
  Volume& operator=(const Volume&) = delete;
  ~Volume() = default;

  // The mounted file system's root.
  const std::string& root() const { return mount_->path(); }
  // The process of the FUSE program that serves the volume; 0 when the kernel serves it.
  pid_t driver() const { return driver_; }

  // Takes the volume back after its FUSE program was killed, as a pulled stick is plugged in
  // again: waits until the program is gone, detaches its dead mount lazily, repairs the file
  // system with its checker (`report` gets what the checker said) and mounts it again at the
  // same place, served by a new program. Returns the checker's exit status (0: nothing to
  // repair; 1: errors repaired; more: errors left or the check failed), or -1 with the reason in
  // `why` when the volume cannot be checked or mounted again.
  int plug_in_again(std::string& report, std::string& why);

 private:
  Volume(FsKind kind, std::string folder, std::vector<std::string> fuse_environment)
      : kind_(kind), folder_(std::move(folder)), fuse_environment_(std::move(fuse_environment)) {}
  // Mounts the file system made in the image, on the loop device where there is one.
  bool mount(std::string& why);

  FsKind kind_;
  std::string folder_;
  std::vector<std::string> fuse_environment_;
  pid_t driver_ = 0;
  // Destroyed in reverse: the mount goes before the loop device it stands on.
  std::unique_ptr<LoopDevice> loop_;
  std::unique_ptr<Mount> mount_;
};

}  // namespace orvane::testing
