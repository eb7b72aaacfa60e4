// The file-system layer over Linux calls.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_copy_linux.h"
#include "platform/file_system.h"
#include "platform/moved_sources_linux.h"
#include "platform/posix_fd.h"

namespace orvane {

class LinuxListing;

class LinuxFileSystem final : public FileSystem {
 public:
  LinuxFileSystem();
  LinuxFileSystem(const LinuxFileSystem&) = delete;
  LinuxFileSystem& operator=(const LinuxFileSystem&) = delete;
  ~LinuxFileSystem() override;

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
  friend class LinuxListing;
  void remember(const LinuxListing* search, const std::string& name, unsigned char type);
  void forget(const LinuxListing* search);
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

  Outcome copy_replacing(const std::string& from, const std::string& to, PlacedCopy* placement);
  struct Written;
  Reason write_copy(const Copy& copy, const std::string& to, Written& written);
  Reason name_copy(Written& written, const std::string& to, FolderFacts& folder);
  Reason replace_with_copy(Written& written, const std::string& to);
  Outcome placed(const Copy& copy, Written& written, const std::string& to, PlacedCopy* placement);
  Reason fill(const Copy& copy, int out, struct stat& out_stat);
  CopyWays& ways_between(dev_t from, const FolderFacts& to);
  bool same_file(const std::string& from, const struct stat& from_stat, const std::string& to,
                 const struct stat& to_stat) const;

  const mode_t umask_;
  std::map<std::string, FolderFacts> folders_;  // by the folder's path with its separator
  std::set<std::string> made_folders_;          // create_folder found a folder there
  std::map<std::pair<dev_t, dev_t>, CopyWays> ways_;
  CopyWays untried_;          // for a folder not yet known
  std::vector<char> buffer_;  // copies that go through a buffer share this one
  const LinuxListing* last_search_ = nullptr;
  std::string last_name_;
  unsigned char last_type_ = 0;
  MovedSources moved_sources_;
};

}  // namespace orvane
