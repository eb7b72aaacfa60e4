// The sources of moves that were made by copying, removed in batches once their copies are on
// disk, and only while each copy still stands at its target and each source is still the file
// that was copied.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_fd.h"

namespace orvane {

// The file a copy made, as it stood when it took the target's name, and, where it is to be
// flushed through the descriptor it was written with, that descriptor; and the file it was
// copied from.
struct PlacedCopy {
  dev_t device = 0;
  ino_t inode = 0;
  Fd open_copy;
  dev_t source_device = 0;
  ino_t source_inode = 0;
  std::uint64_t source_size = 0;
};

class MovedSources {
 public:
  // A batch is removed once it holds this many sources, or this many bytes of them.
  static constexpr std::size_t kBatchFiles = 16384;
  static constexpr std::uint64_t kBatchBytes = std::uint64_t{2048} << 20;
  // On a FUSE file system each copy is flushed on its own, through the descriptor it was written
  // with, kept open until then; a batch holds at most this many of them.
  static constexpr std::size_t kBatchOpenCopies = 256;

  MovedSources() = default;
  MovedSources(const MovedSources&) = delete;
  MovedSources& operator=(const MovedSources&) = delete;
  // Removes what still waits, as finish() does; what could not be removed stays where it is.
  ~MovedSources() { remove_batch(); }

  // Takes the move of `source`, whose copy `placed` now stands at `target`; removes the batch
  // when it is full.
  void add(std::string source, std::string target, PlacedCopy placed);
  // Removes every source still waiting. Returns the moves since the last call that kept their
  // source after all, in the order they were added, with why; those files are still where they
  // were, and their copies stay at their targets.
  std::vector<KeptSource> finish();

 private:
  struct Pending {
    std::string source;
    std::string target;
    PlacedCopy placed;
    std::string target_folder;
  };
  void remove_batch();
  static Reason remove_source(Pending& p, bool flushed);
  static bool syncfs_reaches_files(int fd);
  static Reason flush_one(const std::string& path);

  std::vector<Pending> pending_;
  std::uint64_t pending_bytes_ = 0;
  std::size_t pending_open_ = 0;
  std::vector<KeptSource> kept_;  // moves since finish() that kept their source
};

}  // namespace orvane
