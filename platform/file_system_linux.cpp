// The file-system layer over Linux calls (O_TMPFILE, renameat2, syncfs): the scan's listings,
// folders made, and copies written beside their targets and renamed over them.
#include "platform/file_system_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/case_fold.h"
#include "platform/errno_reason_posix.h"
#include "platform/path_rules.h"
#include "platform/posix_fd.h"

namespace orvane {
namespace {

// A temporary file that is removed unless it was put in place.
class Temporary {
 public:
  explicit Temporary(std::string path) : path_(std::move(path)) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

std::uint32_t word_for(unsigned char type, const std::string& name) {
  const std::uint32_t hidden = (!name.empty() && name[0] == '.') ? attr::kHidden : 0;
  switch (type) {
    case DT_DIR:
      return attr::kDirectory | hidden;
    case DT_REG:
      return attr::kArchive | hidden;
    case DT_LNK:
      // The attribute query follows the link and decides whether it is a file or a folder.
      return attr::kArchive | attr::kReparsePoint | hidden;
    default:
      // FIFOs, sockets and devices carry none of the listed bits: they are never listed.
      return attr::kDevice;
  }
}

// The process's file mode creation mask, read without setting it.
mode_t current_umask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A name for a temporary file in `folder` (which ends in its separator): `prefix` and six random
// characters. Whether a file of that name stands is for the caller to find out.
std::string temporary_name(const std::string& folder, const char* prefix) {
  static std::uint64_t state =
      static_cast<std::uint64_t>(::getpid()) << 32 ^ static_cast<std::uint64_t>(::time(nullptr));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  state = state * 6364136223846793005u + 1442695040888963407u;
  std::string path = folder + prefix;
  std::uint64_t bits = state >> 16;
  for (int i = 0; i < 6; ++i, bits /= 36) path += kLetters[bits % 36];
  return path;
}

// A new file in `folder` (which ends in its separator) under a temporary name, made exclusively
// with the permission bits `mode`; its path goes to `path`. Not ok when none could be made (errno
// says why).
Fd create_temporary(const std::string& folder, const char* prefix, mode_t mode, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = temporary_name(folder, prefix);
    Fd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (made.ok() || errno != EEXIST) return made;
  }
  return Fd();
}

// Links the open unnamed file `self` (its /proc/self/fd path) into `folder` under a temporary
// name as create_temporary makes them; its path goes to `path`. False when no name could be
// made (errno says why).
bool link_temporary(const std::string& self, const std::string& folder, const char* prefix,
                    std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = temporary_name(folder, prefix);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

std::string collapsed(const std::string& path) {
  return collapse_separators(path, '/');
}

}  // namespace

// One folder being listed.
class LinuxListing final : public FolderListing {
 public:
  LinuxListing(LinuxFileSystem& owner, DIR* dir, std::string prefix)
      : owner_(owner), dir_(dir), prefix_(std::move(prefix)) {}
  ~LinuxListing() override {
    owner_.forget(this);
    ::closedir(dir_);
  }

  bool next(std::string& name, std::uint32_t& attributes) override {
    errno = 0;
    const dirent* e = ::readdir(dir_);
    if (!e) {
      if (errno != 0) failure_ = errno_reason::at_source(errno);
      return false;
    }
    name = e->d_name;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(dir_), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = static_cast<unsigned char>(IFTODT(st.st_mode));
    }
    // An entry whose kind could not be read passes as a link would: the attribute query then
    // asks the system again and says why it cannot tell.
    attributes = word_for(type == DT_UNKNOWN ? static_cast<unsigned char>(DT_LNK) : type, name);
    owner_.remember(this, name, type);
    return true;
  }

  Reason failure() const override { return failure_; }

  const std::string& prefix() const { return prefix_; }

 private:
  LinuxFileSystem& owner_;
  DIR* dir_;
  std::string prefix_;  // the folder's path with its separator: entry paths are prefix + name
  Reason failure_;
};

namespace {

// True when `folder` is the lost+found folder at the root of a file system: the file system
// keeps it for itself (fsck puts what it recovers there) and only root may read it.
bool kept_by_system(const std::string& folder) {
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || folder.compare(slash + 1, std::string::npos, "lost+found") != 0)
    return false;
  const std::string parent = slash == 0 ? std::string("/") : folder.substr(0, slash);
  struct stat self, root, above;
  if (::stat(folder.c_str(), &self) != 0 || ::stat(parent.c_str(), &root) != 0 ||
      ::stat((parent + "/..").c_str(), &above) != 0)
    return false;
  const bool parent_is_root =
      root.st_dev != above.st_dev || (root.st_ino == above.st_ino && root.st_dev == above.st_dev);
  return parent_is_root && self.st_dev == root.st_dev;
}

}  // namespace

LinuxFileSystem::LinuxFileSystem() : umask_(current_umask()) {}

LinuxFileSystem::~LinuxFileSystem() = default;

std::string LinuxFileSystem::child(const std::string& folder, const std::string& name) const {
  // The root "/" already ends in the separator: its entries are "/name".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  path += '/';
  path += name;
  return path;
}

std::size_t LinuxFileSystem::extension_start(const std::string& item) {
  return last_dot_extension(item, '/', no_lead_bytes);
}

std::unique_ptr<FolderListing> LinuxFileSystem::open_listing(const std::string& folder,
                                                             Reason& why) {
  if (folder.empty()) {
    why = errno_reason::at_source(ENOENT);
    return nullptr;
  }
  // opendir opens the folder close-on-exec and checks it with one fstat; opening it first and
  // handing the descriptor to fdopendir costs two fcntl calls more per folder.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    const int e = errno;
    why = (e == EACCES || e == EPERM) && kept_by_system(folder) ? Reason{Why::kKeptBySystem, e}
                                                                : errno_reason::at_source(e);
    return nullptr;
  }
  return std::make_unique<LinuxListing>(*this, dir, child(folder, ""));
}

void LinuxFileSystem::remember(const LinuxListing* search, const std::string& name,
                               unsigned char type) {
  last_search_ = search;
  last_name_ = name;
  last_type_ = type;
}

void LinuxFileSystem::forget(const LinuxListing* search) {
  if (last_search_ == search) last_search_ = nullptr;
}

std::uint32_t LinuxFileSystem::attributes(const std::string& path, Reason& why) {
  // The entry just delivered, when it is a plain file or folder, answers for its own path as a
  // stat would: this saves one system call per entry of the scan.
  if (last_search_ && (last_type_ == DT_REG || last_type_ == DT_DIR)) {
    const std::string& prefix = last_search_->prefix();
    if (path.size() == prefix.size() + last_name_.size() &&
        path.compare(0, prefix.size(), prefix) == 0 &&
        path.compare(prefix.size(), std::string::npos, last_name_) == 0)
      return last_type_ == DT_DIR ? attr::kDirectory : attr::kArchive;
  }
  return stat_attributes(path, why);
}

std::uint32_t LinuxFileSystem::stat_attributes(const std::string& path, Reason& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    why = errno_reason::at_source(errno);
    return attr::kInvalid;
  }
  return S_ISDIR(st.st_mode) ? attr::kDirectory : attr::kArchive;
}

std::optional<FileId> LinuxFileSystem::identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A run asks for its extension's folder with every item: once a folder is known to stand at a
// path, a later "it exists" is taken for that folder without asking again what it is.
Reason LinuxFileSystem::create_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    made_folders_.insert(path);
    return kNoFailure;
  }
  const int e = errno;
  if (e == EEXIST) {
    if (made_folders_.count(path)) return kNoFailure;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      made_folders_.insert(path);
      return kNoFailure;
    }
    return {Why::kFolderBlocked, e};
  }
  return errno_reason::at_new_name(e, collapsed(path));
}

Outcome LinuxFileSystem::copy_file(const std::string& from, const std::string& to) {
  return copy_replacing(from, to, nullptr);
}

// A complete copy, not yet under the target's name: an unnamed file where the file system has
// them (O_TMPFILE; a crash leaves nothing behind), else a named temporary beside the target,
// removed unless it is placed.
struct LinuxFileSystem::Written {
  Fd file;
  struct stat status {};
  std::unique_ptr<Temporary> temporary;  // none for an unnamed file
  bool keep_open = false;
};

// The copy's safety rule: only a regular file is read; the file itself, a folder or a read-only
// file at the target is left alone; the copy is complete before it takes the target's name, so a
// file that stood there stays whole until then, and a failure leaves no partial file behind.
//
// Most targets are free: the copy is written first and given the target's name in a way that
// fails where a name stands, and only then is what stands there looked at. A copy written for
// the file itself or for a folder is let go.
Outcome LinuxFileSystem::copy_replacing(const std::string& from, const std::string& to,
                                        PlacedCopy* placement) {
  // Opening without blocking keeps a FIFO from stalling the run.
  Fd in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in.ok()) return Outcome::failed(errno_reason::at_source(errno));
  struct stat in_stat;
  if (::fstat(in.get(), &in_stat) != 0) return Outcome::failed(errno_reason::at_source(errno));
  if (!S_ISREG(in_stat.st_mode)) return Outcome::failed(Why::kNotRegular);

  const Copy copy{in.get(), in_stat, folders_[posix_folder_of(to)]};
  Written written;
  if (const Reason made = write_copy(copy, to, written); !made.ok()) return Outcome::failed(made);
  // A move onto a FUSE file system flushes its copy later through this descriptor.
  written.keep_open = placement != nullptr && copy.folder.fuse;
  // A named temporary is closed before it takes any name: a close that fails may mean lost bytes.
  if (written.temporary && !written.keep_open && !written.file.close())
    return Outcome::failed(errno_reason::at_target(errno));

  const Reason named = name_copy(written, to, copy.folder);
  if (named.ok()) return placed(copy, written, to, placement);
  if (named.error != EEXIST) return Outcome::failed(named);

  struct stat to_stat;
  if (::lstat(to.c_str(), &to_stat) != 0) return Outcome::failed(errno_reason::at_target(errno));
  if (S_ISDIR(to_stat.st_mode)) return {Transfer::kTargetIsFolder};
  if (same_file(from, in_stat, to, to_stat)) return {Transfer::kAlreadyThere};
  if (S_ISREG(to_stat.st_mode) && (to_stat.st_mode & 0222) == 0)
    return Outcome::failed(Why::kReadOnlyTarget);
  if (const Reason replaced = replace_with_copy(written, to); !replaced.ok())
    return Outcome::failed(replaced);
  return placed(copy, written, to, placement);
}

Reason LinuxFileSystem::write_copy(const Copy& copy, const std::string& to, Written& written) {
  const std::string folder = posix_folder_of(to);
  const mode_t mode = copy.in_stat.st_mode & 0777;
  written.file = Fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!written.file.ok()) {
    std::string name;
    written.file = create_temporary(folder, kTemporaryPrefix, mode, name);
    if (!written.file.ok()) return errno_reason::at_target(errno);
    written.temporary = std::make_unique<Temporary>(std::move(name));
  }
  return fill(copy, written.file.get(), written.status);
}

// Gives the copy the target's name unless a name stands there: then EEXIST, nothing changed.
Reason LinuxFileSystem::name_copy(Written& written, const std::string& to, FolderFacts& folder) {
  const auto taken = [] { return Reason{Why::kSystem, EEXIST}; };
  if (!written.temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(written.file.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return kNoFailure;
    return errno == EEXIST ? taken() : errno_reason::at_new_name(errno, to);
  }
  const std::string& temporary = written.temporary->path();
  if (folder.renames_without_replacing) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      written.temporary->keep();
      return kNoFailure;
    }
    if (errno == EEXIST) return taken();
    if (errno != EINVAL && errno != ENOSYS) return errno_reason::at_new_name(errno, to);
    folder.renames_without_replacing = false;
  }
  // A file system without the no-replace flag (FUSE drivers of the libfuse 2 kind): the name is
  // taken only where nothing stands.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return taken();
  if (errno != ENOENT) return errno_reason::at_target(errno);
  if (::rename(temporary.c_str(), to.c_str()) != 0) return errno_reason::at_new_name(errno, to);
  written.temporary->keep();
  return kNoFailure;
}

// Puts the copy in the place of the file that stands at `to`, in one rename, so that the old file
// stays whole until then. An unnamed copy first takes a temporary name beside the target, and is
// closed before the rename.
Reason LinuxFileSystem::replace_with_copy(Written& written, const std::string& to) {
  if (!written.temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(written.file.get());
    std::string name;
    if (!link_temporary(self, posix_folder_of(to), kTemporaryPrefix, name))
      return errno_reason::at_target(errno);
    written.temporary = std::make_unique<Temporary>(std::move(name));
    if (!written.keep_open && !written.file.close()) return errno_reason::at_target(errno);
  }
  if (::rename(written.temporary->path().c_str(), to.c_str()) != 0)
    return errno_reason::at_new_name(errno, to);
  written.temporary->keep();
  return kNoFailure;
}

// The outcome of a copy placed at `to`. An unnamed copy linked there directly is closed now, the
// close checked: where it fails, the new name goes again (it replaced nothing). A copy to be
// flushed through its descriptor hands the descriptor on.
Outcome LinuxFileSystem::placed(const Copy& copy, Written& written, const std::string& to,
                                PlacedCopy* placement) {
  if (written.keep_open) {
    placement->open_copy = std::move(written.file);
  } else if (written.file.ok() && !written.file.close()) {
    const int e = errno;
    ::unlink(to.c_str());
    return Outcome::failed(errno_reason::at_target(e));
  }
  if (placement) {
    placement->device = written.status.st_dev;
    placement->inode = written.status.st_ino;
    placement->source_device = copy.in_stat.st_dev;
    placement->source_inode = copy.in_stat.st_ino;
    placement->source_size = static_cast<std::uint64_t>(copy.in_stat.st_size);
  }
  return Outcome::done(FileId{static_cast<std::uint64_t>(written.status.st_dev),
                              static_cast<std::uint64_t>(written.status.st_ino)});
}

// Writes all of the source into `out`, made with the source's permission bits as the process's
// mask let them through. The permission bits and times follow where the file system takes them:
// the bits the mask took away are set again, except in a folder whose file system was found to
// keep no bits at all (FAT, exFAT); the contents are what the user asked for. The first copy
// into a folder learns what the folder's file system does.
Reason LinuxFileSystem::fill(const Copy& copy, int out, struct stat& out_stat) {
  CopyWays& ways = ways_between(copy.in_stat.st_dev, copy.folder);
  if (const Reason copied = copy_contents(copy.in, out, copy.in_stat, ways, buffer_); !copied.ok())
    return copied;
  const mode_t wanted = copy.in_stat.st_mode & 07777;
  mode_t expected = copy.in_stat.st_mode & 0777 & ~umask_;
  if (copy.folder.keeps_modes && wanted != expected) {
    if (::fchmod(out, wanted) == 0) {
      expected = wanted;
    } else if (::fchmod(out, wanted & 0777) == 0) {
      expected = wanted & 0777;
    }
  }
  const struct timespec times[2] = {copy.in_stat.st_atim, copy.in_stat.st_mtim};
  (void)::futimens(out, times);
  if (::fstat(out, &out_stat) != 0) return errno_reason::at_target(errno);
  if (!copy.folder.known) {
    FolderFacts& facts = copy.folder;
    facts.known = true;
    facts.device = out_stat.st_dev;
    facts.keeps_modes = (out_stat.st_mode & 07777) == expected;
    struct statfs where;
    facts.fuse = ::fstatfs(out, &where) == 0 && where.f_type == FUSE_SUPER_MAGIC;
  }
  return kNoFailure;
}

CopyWays& LinuxFileSystem::ways_between(dev_t from, const FolderFacts& to) {
  if (!to.known) {
    untried_ = CopyWays{};
    return untried_;
  }
  return ways_[{from, to.device}];
}

// True when the target `to` that stands is the source: the same inode, or, on a FUSE file system
// (where each spelling of a name has its own inode number), the same path but for case with the
// same size and time.
bool LinuxFileSystem::same_file(const std::string& from, const struct stat& from_stat,
                                const std::string& to, const struct stat& to_stat) const {
  if (to_stat.st_dev == from_stat.st_dev && to_stat.st_ino == from_stat.st_ino) return true;
  if (to_stat.st_size != from_stat.st_size || to_stat.st_mtim.tv_sec != from_stat.st_mtim.tv_sec ||
      to_stat.st_mtim.tv_nsec != from_stat.st_mtim.tv_nsec)
    return false;
  if (case_key(collapsed(from)) != case_key(collapsed(to))) return false;
  struct statfs where;
  return ::statfs(to.c_str(), &where) == 0 && where.f_type == FUSE_SUPER_MAGIC;
}

Outcome LinuxFileSystem::move_file(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return Outcome::done();
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace flag: a hard link fails the same way on a target.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Outcome::done();
    }
    // Nor hard links (FAT, exFAT): a plain rename where nothing stands at the target.
    struct stat st;
    if (errno != EEXIST && ::lstat(to.c_str(), &st) != 0 && errno == ENOENT &&
        ::rename(from.c_str(), to.c_str()) == 0)
      return Outcome::done();
  }

  // The copy that stands in for the move; it says why when it cannot be made. The source is
  // removed only once the copy is on disk (finish_moves), and only if the copy and the source are
  // still what they were.
  PlacedCopy placement;
  const Outcome copied = copy_replacing(from, to, &placement);
  if (copied.transfer != Transfer::kDone) return copied;
  moved_sources_.add(from, to, std::move(placement));
  return copied;
}

std::vector<KeptSource> LinuxFileSystem::finish_moves() {
  return moved_sources_.finish();
}

std::string LinuxFileSystem::system_message(int error) const {
  // The user's language, as the environment names it, whatever locale the program has set.
  static const locale_t user = ::newlocale(LC_ALL_MASK, "", nullptr);
  return user ? ::strerror_l(error, user) : std::strerror(error);
}

std::string LinuxFileSystem::case_key(const std::string& path) const {
  return fold_case(path);
}

std::unique_ptr<FileSystem> make_system_file_system() {
  return std::make_unique<LinuxFileSystem>();
}

}  // namespace orvane
