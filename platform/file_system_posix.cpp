// The file-system layer over POSIX calls (Linux).
#include "platform/file_system_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// What an error number means when the source was being opened or read.
Reason at_source(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return {Why::kSourceGone, e};
    case EACCES:
    case EPERM:
      return {Why::kNoPermission, e};
    case ENAMETOOLONG:
      return {Why::kPathTooLong, e};
    default:
      return {Why::kSystem, e};
  }
}

// What an error number means when the target, or its folder, was being written.
Reason at_target(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT:
      return {Why::kNoSpace, e};
    case EACCES:
    case EPERM:
      return {Why::kNoPermission, e};
    case ENAMETOOLONG:
      return {Why::kPathTooLong, e};
    case EILSEQ:
      return {Why::kNameRefused, e};
    default:
      return {Why::kSystem, e};
  }
}

Reason fine() {
  return {};
}

bool retryable_copy_error(int e) {
  return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == EBADF || e == EPERM;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = 0;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies through `buffer`, which the layer keeps from copy to copy.
Reason copy_by_read_write(int in, int out, std::vector<char>& buffer) {
  if (buffer.empty()) buffer.resize(std::size_t{1} << 18);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return at_source(errno);
    }
    if (n == 0) return fine();
    // A write that takes nothing without an error number has met the end of the space.
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(n)))
      return at_target(errno != 0 ? errno : ENOSPC);
  }
}

// Copies all bytes of `in` (at offset 0) to the empty file `out`: a clone of the source's blocks
// where the file system shares them, else a copy inside the kernel, else through a buffer. A
// way the kernel refuses is marked off in `ways` and not tried again for the same devices.
Reason copy_contents(int in, int out, const struct stat& in_stat, CopyWays& ways,
                     std::vector<char>& buffer) {
  // Some files report a size of 0 and still have contents (procfs and the like): read them.
  if (in_stat.st_size == 0) return copy_by_read_write(in, out, buffer);
  if (ways.clone) {
    if (::ioctl(out, FICLONE, in) == 0) return fine();
    ways.clone = false;
  }
  if (!ways.in_kernel) return copy_by_read_write(in, out, buffer);
  // The copy ends where the file ended when it was opened, or earlier if it has shrunk since:
  // once that many bytes are across there is no need to ask for more.
  const auto size = static_cast<std::uint64_t>(in_stat.st_size);
  std::uint64_t copied = 0;
  while (copied < size) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) {
      copied += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return fine();
    if (errno == EINTR) continue;
    if (copied == 0 && retryable_copy_error(errno)) {
      ways.in_kernel = false;
      return copy_by_read_write(in, out, buffer);
    }
    // Reading the source rarely fails where writing the target does not; the space, the
    // quota and the file size limit are the target's.
    return at_target(errno);
  }
  return fine();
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

// A new file in `folder` (which ends in its separator) under the temporary name kTemporaryPrefix
// and six random characters, made exclusively with the permission bits `mode`; its path goes to
// `path`. Not ok when none could be made (errno says why).
std::string temporary_name(const std::string& folder, const char* prefix) {
  static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) << 32 ^
                               static_cast<std::uint64_t>(::time(nullptr));
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  state = state * 6364136223846793005u + 1442695040888963407u;
  std::string path = folder + prefix;
  std::uint64_t bits = state >> 16;
  for (int i = 0; i < 6; ++i, bits /= 36) path += kLetters[bits % 36];
  return path;
}

Fd create_temporary(const std::string& folder, const char* prefix, mode_t mode,
                    std::string& path) {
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

struct Utf8 {
  char32_t code = 0;
  std::size_t length = 0;  // 0: no well-formed character starts here
};

// The UTF-8 character that starts at `at` (never an ASCII byte).
Utf8 decode_utf8(const std::string& s, std::size_t at) {
  const auto b = static_cast<unsigned char>(s[at]);
  const std::size_t length = b >= 0xF0 && b <= 0xF4  ? 4
                             : b >= 0xE0             ? 3
                             : b >= 0xC2 && b < 0xE0 ? 2
                                                     : 0;
  if (length == 0 || at + length > s.size()) return {};
  char32_t code = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto t = static_cast<unsigned char>(s[at + k]);
    if ((t & 0xC0) != 0x80) return {};
    code = (code << 6) | (t & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

void encode_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// What an error number means when a name was being made at `path` (a folder made, a copy renamed
// to its name). A file system that cannot hold a name says so in its own way: the kernel's FAT and
// exFAT drivers with EINVAL, fusefat with EPERM, exfat-fuse with ENOENT. Where the folder is there
// and nothing stands at the name, those mean the name itself was refused.
Reason at_new_name(int e, const std::string& path);

std::string collapsed(const std::string& path) {
  return collapse_separators(path, '/');
}

// The folder of `path` with its separator ("./" for a bare name), ready for a name to be added.
std::string folder_of(const std::string& path) {
  const std::string_view folder = folder_with_separator(path, '/', no_lead_bytes);
  return folder.empty() ? std::string("./") : std::string(folder);
}

Reason at_new_name(int e, const std::string& path) {
  if (e == EINVAL || e == EPERM || e == ENOENT) {
    struct stat st;
    const bool free = ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    if (free && ::stat(folder_of(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return {Why::kNameRefused, e};
  }
  return at_target(e);
}

}  // namespace

// One folder being listed.
class PosixListing final : public FolderListing {
 public:
  PosixListing(PosixFileSystem& owner, DIR* dir, std::string prefix)
      : owner_(owner), dir_(dir), prefix_(std::move(prefix)) {}
  ~PosixListing() override {
    owner_.forget(this);
    ::closedir(dir_);
  }

  bool next(std::string& name, std::uint32_t& attributes) override {
    errno = 0;
    const dirent* e = ::readdir(dir_);
    if (!e) {
      if (errno != 0) failure_ = at_source(errno);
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
  PosixFileSystem& owner_;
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

PosixFileSystem::PosixFileSystem() : umask_(current_umask()) {}

PosixFileSystem::~PosixFileSystem() {
  remove_moved_sources();
}

std::string PosixFileSystem::child(const std::string& folder, const std::string& name) const {
  // The root "/" already ends in the separator: its entries are "/name".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  path += '/';
  path += name;
  return path;
}

std::size_t PosixFileSystem::extension_start(const std::string& item) {
  return last_dot_extension(item, '/', no_lead_bytes);
}

std::unique_ptr<FolderListing> PosixFileSystem::open_listing(const std::string& folder,
                                                            Reason& why) {
  if (folder.empty()) {
    why = at_source(ENOENT);
    return nullptr;
  }
  // opendir opens the folder close-on-exec and checks it with one fstat; opening it first and
  // handing the descriptor to fdopendir costs two fcntl calls more per folder.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    const int e = errno;
    why = (e == EACCES || e == EPERM) && kept_by_system(folder) ? Reason{Why::kKeptBySystem, e}
                                                                 : at_source(e);
    return nullptr;
  }
  return std::make_unique<PosixListing>(*this, dir, child(folder, ""));
}

void PosixFileSystem::remember(const PosixListing* search, const std::string& name,
                               unsigned char type) {
  last_search_ = search;
  last_name_ = name;
  last_type_ = type;
}

void PosixFileSystem::forget(const PosixListing* search) {
  if (last_search_ == search) last_search_ = nullptr;
}

std::uint32_t PosixFileSystem::attributes(const std::string& path, Reason& why) {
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

std::uint32_t PosixFileSystem::stat_attributes(const std::string& path, Reason& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    why = at_source(errno);
    return attr::kInvalid;
  }
  return S_ISDIR(st.st_mode) ? attr::kDirectory : attr::kArchive;
}

std::optional<FileId> PosixFileSystem::identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A run asks for its extension's folder with every item: once a folder is known to stand at a
// path, a later "it exists" is taken for that folder without asking again what it is.
Reason PosixFileSystem::create_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    made_folders_.insert(path);
    return fine();
  }
  const int e = errno;
  if (e == EEXIST) {
    if (made_folders_.count(path)) return fine();
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      made_folders_.insert(path);
      return fine();
    }
    return {Why::kFolderBlocked, e};
  }
  return at_new_name(e, collapsed(path));
}

Outcome PosixFileSystem::copy_file(const std::string& from, const std::string& to) {
  return copy_replacing(from, to, nullptr);
}

// A complete copy, not yet under the target's name: an unnamed file where the file system has
// them (O_TMPFILE; a crash leaves nothing behind), else a named temporary beside the target,
// removed unless it is placed.
struct PosixFileSystem::Written {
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
Outcome PosixFileSystem::copy_replacing(const std::string& from, const std::string& to,
                                        Placement* placement) {
  // Opening without blocking keeps a FIFO from stalling the run.
  Fd in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in.ok()) return Outcome::failed(at_source(errno));
  struct stat in_stat;
  if (::fstat(in.get(), &in_stat) != 0) return Outcome::failed(at_source(errno));
  if (!S_ISREG(in_stat.st_mode)) return Outcome::failed(Why::kNotRegular);

  const Copy copy{in.get(), in_stat, folders_[folder_of(to)]};
  Written written;
  if (const Reason made = write_copy(copy, to, written); !made.ok()) return Outcome::failed(made);
  // A move onto a FUSE file system flushes its copy later through this descriptor.
  written.keep_open = placement != nullptr && copy.folder.fuse;
  // A named temporary is closed before it takes any name: a close that fails may mean lost bytes.
  if (written.temporary && !written.keep_open && !written.file.close())
    return Outcome::failed(at_target(errno));

  const Reason named = name_copy(written, to, copy.folder);
  if (named.ok()) return placed(copy, written, to, placement);
  if (named.error != EEXIST) return Outcome::failed(named);

  struct stat to_stat;
  if (::lstat(to.c_str(), &to_stat) != 0) return Outcome::failed(at_target(errno));
  if (S_ISDIR(to_stat.st_mode)) return {Transfer::kTargetIsFolder};
  if (same_file(from, in_stat, to, to_stat)) return {Transfer::kAlreadyThere};
  if (S_ISREG(to_stat.st_mode) && (to_stat.st_mode & 0222) == 0)
    return Outcome::failed(Why::kReadOnlyTarget);
  if (const Reason replaced = replace_with_copy(written, to); !replaced.ok())
    return Outcome::failed(replaced);
  return placed(copy, written, to, placement);
}

Reason PosixFileSystem::write_copy(const Copy& copy, const std::string& to, Written& written) {
  const std::string folder = folder_of(to);
  const mode_t mode = copy.in_stat.st_mode & 0777;
  written.file = Fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!written.file.ok()) {
    std::string name;
    written.file = create_temporary(folder, kTemporaryPrefix, mode, name);
    if (!written.file.ok()) return at_target(errno);
    written.temporary = std::make_unique<Temporary>(std::move(name));
  }
  return fill(copy, written.file.get(), written.status);
}

// Gives the copy the target's name unless a name stands there: then EEXIST, nothing changed.
Reason PosixFileSystem::name_copy(Written& written, const std::string& to, FolderFacts& folder) {
  const auto taken = [] { return Reason{Why::kSystem, EEXIST}; };
  if (!written.temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(written.file.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return fine();
    return errno == EEXIST ? taken() : at_new_name(errno, to);
  }
  const std::string& temporary = written.temporary->path();
  if (folder.renames_without_replacing) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      written.temporary->keep();
      return fine();
    }
    if (errno == EEXIST) return taken();
    if (errno != EINVAL && errno != ENOSYS) return at_new_name(errno, to);
    folder.renames_without_replacing = false;
  }
  // A file system without the no-replace flag (FUSE drivers of the libfuse 2 kind): the name is
  // taken only where nothing stands.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return taken();
  if (errno != ENOENT) return at_target(errno);
  if (::rename(temporary.c_str(), to.c_str()) != 0) return at_new_name(errno, to);
  written.temporary->keep();
  return fine();
}

// Puts the copy in the place of the file that stands at `to`, in one rename, so that the old file
// stays whole until then. An unnamed copy first takes a temporary name beside the target, and is
// closed before the rename.
Reason PosixFileSystem::replace_with_copy(Written& written, const std::string& to) {
  if (!written.temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(written.file.get());
    std::string name;
    if (!link_temporary(self, folder_of(to), kTemporaryPrefix, name)) return at_target(errno);
    written.temporary = std::make_unique<Temporary>(std::move(name));
    if (!written.keep_open && !written.file.close()) return at_target(errno);
  }
  if (::rename(written.temporary->path().c_str(), to.c_str()) != 0) return at_new_name(errno, to);
  written.temporary->keep();
  return fine();
}

// The outcome of a copy placed at `to`. An unnamed copy linked there directly is closed now, the
// close checked: where it fails, the new name goes again (it replaced nothing). A copy to be
// flushed through its descriptor hands the descriptor on.
Outcome PosixFileSystem::placed(const Copy& copy, Written& written, const std::string& to,
                                Placement* placement) {
  if (written.keep_open) {
    placement->open_copy = std::move(written.file);
  } else if (written.file.ok() && !written.file.close()) {
    const int e = errno;
    ::unlink(to.c_str());
    return Outcome::failed(at_target(e));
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
Reason PosixFileSystem::fill(const Copy& copy, int out, struct stat& out_stat) {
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
  if (::fstat(out, &out_stat) != 0) return at_target(errno);
  if (!copy.folder.known) {
    FolderFacts& facts = copy.folder;
    facts.known = true;
    facts.device = out_stat.st_dev;
    facts.keeps_modes = (out_stat.st_mode & 07777) == expected;
    struct statfs where;
    facts.fuse = ::fstatfs(out, &where) == 0 && where.f_type == kFuseMagic;
  }
  return fine();
}

CopyWays& PosixFileSystem::ways_between(dev_t from, const FolderFacts& to) {
  if (!to.known) {
    untried_ = CopyWays{};
    return untried_;
  }
  return ways_[{from, to.device}];
}

// True when the target `to` that stands is the source: the same inode, or, on a FUSE file system
// (where each spelling of a name has its own inode number), the same path but for case with the
// same size and time.
bool PosixFileSystem::same_file(const std::string& from, const struct stat& from_stat,
                                const std::string& to, const struct stat& to_stat) const {
  if (to_stat.st_dev == from_stat.st_dev && to_stat.st_ino == from_stat.st_ino) return true;
  if (to_stat.st_size != from_stat.st_size || to_stat.st_mtim.tv_sec != from_stat.st_mtim.tv_sec ||
      to_stat.st_mtim.tv_nsec != from_stat.st_mtim.tv_nsec)
    return false;
  if (case_key(collapsed(from)) != case_key(collapsed(to))) return false;
  struct statfs where;
  return ::statfs(to.c_str(), &where) == 0 && where.f_type == kFuseMagic;
}

Outcome PosixFileSystem::move_file(const std::string& from, const std::string& to) {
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
  Placement placement;
  const Outcome copied = copy_replacing(from, to, &placement);
  if (copied.transfer != Transfer::kDone) return copied;
  if (placement.open_copy.ok()) ++pending_open_;
  pending_bytes_ += placement.source_size;
  pending_.push_back({from, to, std::move(placement), folder_of(to)});
  if (pending_.size() >= kBatchFiles || pending_bytes_ >= kBatchBytes ||
      pending_open_ >= kBatchOpenCopies)
    remove_moved_sources();
  return copied;
}

std::vector<KeptSource> PosixFileSystem::finish_moves() {
  remove_moved_sources();
  return std::exchange(kept_sources_, {});
}

void PosixFileSystem::remove_moved_sources() {
  if (pending_.empty()) return;
  // Flush each target file system once for the whole batch; where that does not reach the
  // files (FUSE), each copy on its own, all after the batch's copies: the first flush then
  // carries most of the writing.
  std::map<dev_t, bool> flushed;
  for (const PendingRemoval& p : pending_) {
    if (flushed.count(p.placed.device)) continue;
    Fd folder(::open(p.target_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    flushed[p.placed.device] =
        folder.ok() && syncfs_reaches_files(folder.get()) && ::syncfs(folder.get()) == 0;
  }
  for (PendingRemoval& p : pending_) {
    const Reason removed = remove_source(p, flushed[p.placed.device]);
    if (!removed.ok()) kept_sources_.push_back({p.source, removed});
  }
  pending_.clear();
  pending_bytes_ = 0;
  pending_open_ = 0;
}

// Removes the source of one move made by copying, once its copy is on disk, and only while the
// copy still stands at the target and the source is still the file that was copied.
Reason PosixFileSystem::remove_source(PendingRemoval& p, bool flushed) {
  if (Fd& copy = p.placed.open_copy; copy.ok()) {
    // Flushed through the descriptor it was written with; a close that fails may have lost it.
    if (::fsync(copy.get()) != 0 || !copy.close()) return at_target(errno);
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
  if (::stat(p.source.c_str(), &source) != 0) return at_source(errno);
  if (source.st_dev != p.placed.source_device || source.st_ino != p.placed.source_inode)
    return {Why::kChangedAfterCopy, 0};
  if (::unlink(p.source.c_str()) != 0) return at_source(errno);
  return fine();
}

// syncfs flushes what the kernel holds for a file system; a FUSE file system's own writing
// reaches its disk only through the fsync of each file.
bool PosixFileSystem::syncfs_reaches_files(int fd) {
  struct statfs where;
  return ::fstatfs(fd, &where) == 0 && where.f_type != kFuseMagic;
}

// A copy that is gone or was replaced meanwhile is found changed by the caller's checks.
Reason PosixFileSystem::flush_one(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!file.ok()) return {Why::kChangedAfterCopy, 0};
  if (::fsync(file.get()) != 0) return at_target(errno);
  return fine();
}

std::string PosixFileSystem::system_message(int error) const {
  // The user's language, as the environment names it, whatever locale the program has set.
  static const locale_t user = ::newlocale(LC_ALL_MASK, "", nullptr);
  return user ? ::strerror_l(error, user) : std::strerror(error);
}

std::string PosixFileSystem::case_key(const std::string& path) const {
  // The C.UTF-8 locale carries the Unicode case mappings, whatever locale the program runs in.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  std::string key;
  key.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const auto b = static_cast<unsigned char>(path[i]);
    if (b < 0x80) {
      key += static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
      ++i;
      continue;
    }
    // A UTF-8 sequence is folded as one character; bytes that form none are kept as they are.
    const Utf8 c = decode_utf8(path, i);
    if (c.length == 0 || !utf8) {
      key += path[i++];
      continue;
    }
    // Lower, then upper: letters such as the Kelvin sign or the long s meet their ASCII kin.
    const wint_t lower = ::towlower_l(static_cast<wint_t>(c.code), utf8);
    encode_utf8(static_cast<char32_t>(::towupper_l(lower, utf8)), key);
    i += c.length;
  }
  return key;
}

std::unique_ptr<FileSystem> make_system_file_system() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace orvane
