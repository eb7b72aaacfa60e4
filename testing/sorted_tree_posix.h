// Trees of real files to sort, and the check that a run, however it ended, lost and damaged
// nothing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/support_posix.h"

namespace orvane::testing {

// Bytes that differ from file to file and from offset to offset, so that a swapped, cut or
// misplaced chunk shows.
std::string distinct_bytes(std::size_t size, unsigned seed);

// One file to sort: where it lies under the source folder and where the run puts it under the
// destination (or under a numbered name beside it, when another file of that name came first).
struct SourceFile {
  std::string rel;
  std::string content;
  std::string target;
};

// The source and destination folders of a run, on one file system or on two.
struct RunPlaces {
  std::unique_ptr<TempDir> src_root, dst_root;
  std::string src, dst;
  std::string reason;  // why the places could not be made; empty when they were
  // `across`: the source on /dev/shm and the destination in the working folder (the build
  // folder), which must be on another file system.
  explicit RunPlaces(bool across);
};

// How far a run got with the files of a tree: how many stand at each of its steps. A copied file
// has one step, its complete copy placed (under its target or a numbered name); a moved file
// two, the complete copy placed and then its source gone (one step when a rename moves it).
struct Progress {
  std::size_t files = 0;
  std::size_t untouched = 0;  // no step done: the source as it was, no complete copy placed
  std::size_t halfway = 0;    // moving: the complete copy placed, the source still there
  std::size_t finished = 0;   // every step done
};

// The files of a tree, the files that stand at targets before the run, and the check.
struct SortedTree {
  std::string src, dst;
  std::vector<SourceFile> files;
  std::map<std::string, std::string> old_targets;  // target -> content before the run

  // Writes the tree and the old targets.
  void write() const;
  // The run's list: the full paths of the files, in order.
  std::vector<std::string> items() const;

  // What is wrong after a run; empty when nothing is. Every file's bytes must stand complete at
  // its source (always, when copying) or at its target; a file under the destination is an old
  // target unchanged or a complete copy of a file sorted there; nothing under the source changes
  // but by going away; temporaries of copies are allowed only with `temporaries_allowed`.
  std::string damage(bool copying, bool temporaries_allowed) const;

  // Where under the destination the file's bytes stand, under its target name or a numbered
  // one; empty when nowhere.
  std::string placed_at(const SourceFile& f) const;
  // How many files the run did not carry out: not copied when copying, still at their source
  // when moving. The closing message must count as many.
  std::size_t unsorted(bool copying) const;
  // Where a run (perhaps a killed one) left the files.
  Progress progress(bool copying) const;

 private:
  // The files under the destination with their bytes, read once for a whole check.
  using Snapshot = std::map<std::string, std::string>;
  Snapshot destination() const;
  static std::string placed_in(const Snapshot& dst, const SourceFile& f);
};

// True when the file name `found` is `name` or one of the numbered names the run gives a file of
// that name: "c (2).jpg" for "c.jpg".
bool is_name_or_numbered(const std::string& found, const std::string& name);
// True when `rel` is `target` or a numbered name of it in the same folder: "jpg/c (2).jpg" for
// "jpg/c.jpg".
bool same_name_family(const std::string& rel, const std::string& target);

// The temporaries of copies left anywhere under `root`, as paths relative to it.
std::vector<std::string> temporaries(const std::string& root);

}  // namespace orvane::testing
