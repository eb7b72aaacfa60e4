// A FileSystem that passes every call on to another one. A decorator derives from it and
// overrides only the calls it changes, the way leveldb's EnvWrapper serves Env.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace orvane {

// Every override forwards to `target_` with its arguments unchanged and returns the target's
// result as is, so a derived class that overrides nothing behaves exactly like its target.
class FileSystemWrapper : public FileSystem {
 public:
  // `target` must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  // Returns a non-const reference even from a const wrapper, so a decorator's const overrides can
  // still reach the target's non-const calls such as copy_file.
  FileSystem& target() const { return target_; }

  char separator() const override { return target_.separator(); }
  bool is_lead_byte(unsigned char b) const override { return target_.is_lead_byte(b); }
  std::string source_folder_form(const std::string& picked) const override {
    return target_.source_folder_form(picked);
  }
  std::string child(const std::string& folder, const std::string& name) const override {
    return target_.child(folder, name);
  }
  std::size_t extension_start(const std::string& item) override {
    return target_.extension_start(item);
  }
  std::unique_ptr<FolderListing> open_listing(const std::string& folder, Reason& why) override {
    return target_.open_listing(folder, why);
  }
  std::uint32_t attributes(const std::string& path, Reason& why) override {
    return target_.attributes(path, why);
  }
  std::optional<FileId> identity(const std::string& path) override {
    return target_.identity(path);
  }
  std::string case_key(const std::string& path) const override { return target_.case_key(path); }
  Reason create_folder(const std::string& path) override { return target_.create_folder(path); }
  Outcome copy_file(const std::string& from, const std::string& to) override {
    return target_.copy_file(from, to);
  }
  Outcome move_file(const std::string& from, const std::string& to) override {
    return target_.move_file(from, to);
  }
  // A decorator that overrides move_file but leaves this call alone gets the kept sources from the
  // target's own list, which covers only moves that reached the target.
  std::vector<KeptSource> finish_moves() override { return target_.finish_moves(); }
  std::string system_message(int error) const override { return target_.system_message(error); }

 private:
  // Held by reference, so the wrapper cannot be pointed at another target and owns nothing; the
  // caller keeps the target alive.
  FileSystem& target_;
};

}  // namespace orvane
