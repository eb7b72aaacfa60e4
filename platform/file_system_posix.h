// The file-system layer over POSIX calls.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_fd.h"

namespace orvane {

class PosixListing;

// The ways of copying a file's bytes the kernel may offer between two file systems; one it
// refused once is not tried again between them.
struct CopyWays {
  bool clone = true;      // FICLONE: the target shares the source's blocks
  bool in_kernel = true;  // copy_file_range
};

class PosixFileSystem final : public FileSystem {
 public:
  // Name prefix of the temporary files a copy writes beside its target before renaming them
  // over it. Only an interrupted copy can leave one behind.
  static constexpr const char* kTemporaryPrefix = ".orvane-part-";
  // Sources of moves made by copying are removed in batches, once their copies are on disk.
  static constexpr std::size_t kBatchFiles = 16384;
  static constexpr std::uint64_t kBatchBytes = std::uint64_t{2048} << 20;
  // On a FUSE file system each copy is flushed on its own, through the descriptor it was written
  // with, kept open until then; a batch holds at most this many of them.
  static constexpr std::size_t kBatchOpenCopies = 256;

  PosixFileSystem();
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;
  ~PosixFileSystem() override;

  char separator() const override { return '/'; }
  // UTF-8 never uses "/" inside a character, so no byte needs to be stepped over.
  bool is_lead_byte(unsigned char) const override { return false; }
  std::string source_folder_form(const std::string& picked) const override { return picked; }
  std::string child(const std::string& folder, const std::string& name) const override;
  std::size_t extension_start(const std::string& item) override;

  std::unique_ptr<FolderListing> open_listing(const std::string& folder, Reason& why) override;
  std::uint32_t attributes(const std::string& path, Reason& why) override;
  std::optional<FileId> identity(const std::string& path) override;

  std::string case_key(const std::string& path) const override;

  Reason create_folder(const std::string& path) override;
  Outcome copy_file(const std::string& from, const std::string& to) override;
  Outcome move_file(const std::string& from, const std::string& to) override;
  std::vector<KeptSource> finish_moves() override;
  std::string system_message(int error) const override;

  // The attribute query answered by stat alone, without the entry just delivered.
  static std::uint32_t stat_attributes(const std::string& path, Reason& why);

 private:
  friend class PosixListing;
  void remember(const PosixListing* search, const std::string& name, unsigned char type);
  void forget(const PosixListing* search);
  // The file a copy made, as it stood when it took the target's name, and, where it is to be
  // flushed through the descriptor it was written with, that descriptor; and the file it was
  // copied from.
  struct Placement {
    dev_t device = 0;
    ino_t inode = 0;
    Fd open_copy;
    dev_t source_device = 0;
    ino_t source_inode = 0;
    std::uint64_t source_size = 0;
  };
  // What the layer learns about a folder it copies into from the first copy written there, so
  // that it stops asking the file system what it already knows.
  struct FolderFacts {
    bool known = false;
    dev_t device = 0;
    bool keeps_modes = true;  // permission bits set on a file stay (not so on FAT and exFAT)
    bool fuse = false;        // a FUSE file system: a flush of the file system misses the files
    bool renames_without_replacing = true;  // renameat2 takes RENAME_NOREPLACE here
  };
  // One copy under way: the open source and what it is, and what is known of the target's folder.
  struct Copy {
    int in;
    const struct stat& in_stat;
    FolderFacts& folder;
  };
  static constexpr long kFuseMagic = 0x65735546;

  Outcome copy_replacing(const std::string& from, const std::string& to, Placement* placement);
  struct Written;
  Reason write_copy(const Copy& copy, const std::string& to, Written& written);
  Reason name_copy(Written& written, const std::string& to, FolderFacts& folder);
  Reason replace_with_copy(Written& written, const std::string& to);
  Outcome placed(const Copy& copy, Written& written, const std::string& to, Placement* placement);
  Reason fill(const Copy& copy, int out, struct stat& out_stat);
  CopyWays& ways_between(dev_t from, const FolderFacts& to);
  bool same_file(const std::string& from, const struct stat& from_stat, const std::string& to,
                 const struct stat& to_stat) const;
  static bool syncfs_reaches_files(int fd);
  static Reason flush_one(const std::string& path);
  void remove_moved_sources();

  struct PendingRemoval {
    std::string source;
    std::string target;
    Placement placed;
    std::string target_folder;
  };
  Reason remove_source(PendingRemoval& p, bool flushed);

  const mode_t umask_;
  std::map<std::string, FolderFacts> folders_;  // by the folder's path with its separator
  std::set<std::string> made_folders_;          // create_folder found a folder there
  std::map<std::pair<dev_t, dev_t>, CopyWays> ways_;
  CopyWays untried_;          // for a folder not yet known
  std::vector<char> buffer_;  // copies that go through a buffer share this one
  std::size_t pending_open_ = 0;
  const PosixListing* last_search_ = nullptr;
  std::string last_name_;
  unsigned char last_type_ = 0;
  std::vector<PendingRemoval> pending_;
  std::uint64_t pending_bytes_ = 0;
  std::vector<KeptSource> kept_sources_;  // moves since finish_moves() that kept their source
};

}  // namespace orvane
