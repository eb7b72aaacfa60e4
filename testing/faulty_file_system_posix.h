// A file-system layer for tests that passes every call to a real one and makes chosen calls fail.
//
// A fault names an operation and the calls it strikes (the k-th, or every call from the k-th on).
// A struck call either refuses (it reports the failure that operation reports, an input/output
// error, and does nothing); or, for copies and moves, runs under a file size limit so that the
// copy's writes stop partway: the first write comes back short and the next fails with EFBIG, as
// on a disk that fills up in the middle of a file; or, for copies and moves, runs after its
// source file was removed, as when another program takes it away during the run.
#pragma once

#include <sys/resource.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system_wrapper.h"
#include "testing/support_posix.h"

namespace orvane::testing {

enum class Op {
  open_listing,
  next,  // FolderListing::next of any listing opened through this layer
  attributes,
  identity,
  create_folder,
  copy_file,
  move_file,
  finish_moves,
};

inline const char* op_name(Op op) {
  switch (op) {
    case Op::open_listing:
      return "OpenListing";
    case Op::next:
      return "Next";
    case Op::attributes:
      return "Attributes";
    case Op::identity:
      return "Identity";
    case Op::create_folder:
      return "CreateFolder";
    case Op::copy_file:
      return "CopyFile";
    case Op::move_file:
      return "MoveFile";
    case Op::finish_moves:
      return "FinishMoves";
  }
  return "?";
}

enum class Fault {
  refuse,          // the call fails without acting
  writes_run_out,  // copy_file / move_file: the call runs, and writing stops after `limit` bytes
  source_removed,  // copy_file / move_file: the source is removed, then the call runs
};

class FaultyFileSystem : public FileSystemWrapper {
 public:
  explicit FaultyFileSystem(FileSystem& real) : FileSystemWrapper(real), real_(real) {}

  // Strikes the k-th call of `op` (counting from 1), or with `onwards` every call from it.
  void fail(Op op, int k, Fault how = Fault::refuse, rlim_t limit = 0, bool onwards = false) {
    rules_.push_back({op, k, onwards, how, limit});
  }
  // Calls of `op` made so far, struck ones included.
  int calls(Op op) const {
    const auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
  }
  // Calls struck so far, and how many of them reported a failure.
  int struck() const { return struck_; }
  int struck_failures() const { return struck_failures_; }

  // --- FileSystem: the calls a fault can strike ---------------------------------------------
  std::unique_ptr<FolderListing> open_listing(const std::string& folder, Reason& why) override {
    if (strike(Op::open_listing)) {
      why = {Why::kSystem, EIO};
      return nullptr;
    }
    auto listing = real_.open_listing(folder, why);
    if (!listing) return nullptr;
    return std::make_unique<Listing>(*this, std::move(listing));
  }
  std::uint32_t attributes(const std::string& path, Reason& why) override {
    if (strike(Op::attributes)) {
      why = {Why::kSystem, EIO};
      return attr::kInvalid;
    }
    return real_.attributes(path, why);
  }
  std::optional<FileId> identity(const std::string& path) override {
    if (strike(Op::identity)) return std::nullopt;
    return real_.identity(path);
  }
  Reason create_folder(const std::string& path) override {
    if (strike(Op::create_folder)) return {Why::kSystem, EIO};
    return real_.create_folder(path);
  }
  Outcome copy_file(const std::string& from, const std::string& to) override {
    const Rule* rule = strike(Op::copy_file);
    if (!rule) return real_.copy_file(from, to);
    return struck_transfer(*rule, from, [&] { return real_.copy_file(from, to); });
  }
  Outcome move_file(const std::string& from, const std::string& to) override {
    const Rule* rule = strike(Op::move_file);
    if (!rule) return real_.move_file(from, to);
    return struck_transfer(*rule, from, [&] { return real_.move_file(from, to); });
  }
  // A struck call leaves the moves pending in the real layer, as a failed flush would; its
  // destructor removes their sources once safe.
  std::vector<KeptSource> finish_moves() override {
    if (strike(Op::finish_moves)) return {};
    return real_.finish_moves();
  }

 private:
  struct Rule {
    Op op;
    int k;
    bool onwards;
    Fault how;
    rlim_t limit;
  };

  class Listing final : public FolderListing {
   public:
    Listing(FaultyFileSystem& owner, std::unique_ptr<FolderListing> real)
        : owner_(owner), real_(std::move(real)) {}
    bool next(std::string& name, std::uint32_t& attributes) override {
      if (owner_.strike(Op::next)) {
        struck_ = true;
        return false;
      }
      return real_->next(name, attributes);
    }
    Reason failure() const override {
      return struck_ ? Reason{Why::kSystem, EIO} : real_->failure();
    }

   private:
    FaultyFileSystem& owner_;
    std::unique_ptr<FolderListing> real_;
    bool struck_ = false;
  };

  template <typename Call>
  Outcome struck_transfer(const Rule& rule, const std::string& from, Call call) {
    switch (rule.how) {
      case Fault::refuse:
        ++struck_failures_;
        return Outcome::failed(Why::kSystem, EIO);
      case Fault::writes_run_out: {
        FileSizeLimit limit(rule.limit);
        return reported(call());
      }
      case Fault::source_removed:
        ::unlink(from.c_str());
        return reported(call());
    }
    return reported(call());
  }
  Outcome reported(Outcome o) {
    if (!o.carried_out()) ++struck_failures_;
    return o;
  }

  // Counts a call of `op`; the rule that strikes it, or null.
  const Rule* strike(Op op) {
    const int n = ++calls_[op];
    for (const Rule& r : rules_) {
      if (r.op == op && (n == r.k || (r.onwards && n > r.k))) {
        ++struck_;
        return &r;
      }
    }
    return nullptr;
  }

  FileSystem& real_;
  std::vector<Rule> rules_;
  std::map<Op, int> calls_;
  int struck_ = 0;
  int struck_failures_ = 0;
};

}  // namespace orvane::testing
