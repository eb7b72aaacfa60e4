// The file-system layer over the Windows wide calls. Paths and names are UTF-8, as everywhere in
// the program; each path reaches the system in the extended-length form
// (platform/long_path_win32.h), so no length limit applies short of the file system's own, and no
// ANSI code page is involved.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace orvane {

class Win32FileSystem final : public FileSystem {
 public:
  // Moves that fell back on a copy keep their sources until finish_moves(), or until this many
  // wait; the rest is removed when the layer goes.
  static constexpr std::size_t kBatchFiles = 1024;

  Win32FileSystem() = default;
  Win32FileSystem(const Win32FileSystem&) = delete;
  Win32FileSystem& operator=(const Win32FileSystem&) = delete;
  ~Win32FileSystem() override;

  char separator() const override { return '\\'; }
  bool is_lead_byte(unsigned char b) const override;
  std::string source_folder_form(const std::string& picked) const override;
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

 private:
  // Who the source of a copy was, read before the copy, and who the copy is at its target.
  struct Placement {
    FileId source;
    FileId copy;
  };
  struct PendingRemoval {
    std::string source;
    std::string target;
    Placement placed;
  };

  Outcome copy_replacing(const std::string& from, const std::string& to, Placement* placement);
  void remove_moved_sources();
  Reason remove_source(const PendingRemoval& p);

  std::vector<PendingRemoval> pending_;
  std::vector<KeptSource> kept_sources_;  // moves since finish_moves() that kept their source
  std::vector<char> buffer_;              // the copies' buffer, made at the first copy
};

}  // namespace orvane
