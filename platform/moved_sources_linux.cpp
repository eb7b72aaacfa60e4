#include "platform/moved_sources_linux.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

#include "platform/errno_reason_posix.h"
#include "platform/path_rules.h"

namespace orvane {

void MovedSources::add(std::string source, std::string target, PlacedCopy placed) {
  if (placed.open_copy.ok()) ++pending_open_;
  pending_bytes_ += placed.source_size;
  std::string folder = posix_folder_of(target);
  pending_.push_back({std::move(source), std::move(target), std::move(placed), std::move(folder)});
  if (pending_.size() >= kBatchFiles || pending_bytes_ >= kBatchBytes ||
      pending_open_ >= kBatchOpenCopies)
    remove_batch();
}

std::vector<KeptSource> MovedSources::finish() {
  remove_batch();
  return std::exchange(kept_, {});
}

void MovedSources::remove_batch() {
  if (pending_.empty()) return;
  // Flush each target file system once for the whole batch; where that does not reach the
  // files (FUSE), each copy on its own, all after the batch's copies: the first flush then
  // carries most of the writing.
  std::map<dev_t, bool> flushed;
  for (const Pending& p : pending_) {
    if (flushed.count(p.placed.device)) continue;
    Fd folder(::open(p.target_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    flushed[p.placed.device] =
        folder.ok() && syncfs_reaches_files(folder.get()) && ::syncfs(folder.get()) == 0;
  }
  for (Pending& p : pending_) {
    const Reason removed = remove_source(p, flushed[p.placed.device]);
    if (!removed.ok()) kept_.push_back({p.source, removed});
  }
  pending_.clear();
  pending_bytes_ = 0;
  pending_open_ = 0;
}

// Removes the source of one move made by copying, once its copy is on disk, and only while the
// copy still stands at the target and the source is still the file that was copied.
Reason MovedSources::remove_source(Pending& p, bool flushed) {
  if (Fd& copy = p.placed.open_copy; copy.ok()) {
    // Flushed through the descriptor it was written with; a close that fails may have lost it.
    if (::fsync(copy.get()) != 0 || !copy.close()) return errno_reason::at_target(errno);
  } else if (!flushed) {
    if (const Reason on_disk = flush_one(p.target); !on_disk.ok()) return on_disk;
  }
  // The source is the file that was read (a listed link: the file it leads to); what goes is the
  // listed name. One that is gone meanwhile (the same file listed twice, through a folder link,
  // and removed under its other name) is said to be gone.
  struct stat source, copy;
  if (::lstat(p.target.c_str(), &copy) != 0 || copy.st_dev != p.placed.device ||
      copy.st_ino != p.placed.inode)
    return {Why::kChangedAfterCopy, 0};
  if (::stat(p.source.c_str(), &source) != 0) return errno_reason::at_source(errno);
  if (source.st_dev != p.placed.source_device || source.st_ino != p.placed.source_inode)
    return {Why::kChangedAfterCopy, 0};
  if (::unlink(p.source.c_str()) != 0) return errno_reason::at_source(errno);
  return kNoFailure;
}

// syncfs flushes what the kernel holds for a file system; a FUSE file system's own writing
// reaches its disk only through the fsync of each file.
bool MovedSources::syncfs_reaches_files(int fd) {
  struct statfs where;
  return ::fstatfs(fd, &where) == 0 && where.f_type != FUSE_SUPER_MAGIC;
}

// A copy that is gone or was replaced meanwhile is found changed by the caller's checks.
Reason MovedSources::flush_one(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!file.ok()) return {Why::kChangedAfterCopy, 0};
  if (::fsync(file.get()) != 0) return errno_reason::at_target(errno);
  return kNoFailure;
}

}  // namespace orvane
