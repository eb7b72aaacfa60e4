// Runs killed partway. A program that sorts (orvane_run_helper, or a stand-in for it) is started,
// says when its run begins, and is killed with SIGKILL at a chosen moment of the run, together
// with the processes that must die with it (the FUSE program of a volume it writes to, when the
// kill stands for a pulled stick). The moments are spread over the span of a clean run of the
// same work, so that the kills land throughout the run: a kill before the run has changed
// anything, or after it has ended, tests nothing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/sorted_tree_posix.h"

namespace orvane::testing {

// Writes the list a helper sorts: the items, each ended by a NUL byte.
void write_list(const std::string& path, const std::vector<std::string>& items);

// How a started program ended.
struct RunEnd {
  bool started = false;  // it wrote its first line: its run began
  bool killed = false;   // SIGKILL ended it
  // When it exited, its status: before any kill came, or because the processes killed before
  // it failed its calls (a FUSE program gone fails every call on its mount).
  int exit_status = -1;
  bool ended = false;              // it exited with status 0: its run ended well
  std::chrono::nanoseconds ran{};  // from the start of its run to its end (or the process's)
};

// Starts `argv` (the program by its full path), in a process group of its own, with descriptor 3
// the writing end of a pipe. The program writes a line there just before its run begins, and
// may write another once it has ended: each the time (CLOCK_MONOTONIC, decimal nanoseconds), or
// any other text, for which the time the line arrives stands in. `delay` after the run began,
// SIGKILL goes to the program's group and to each process in `with`, back to back (those first
// when `with_first`, the program first otherwise). A negative delay kills nothing: the program
// runs to its end. Returns once the program has ended; the processes in `with` may still be
// dying.
RunEnd run_killed(const std::vector<std::string>& argv, std::chrono::nanoseconds delay,
                  const std::vector<pid_t>& with = {}, bool with_first = false);

// The shortest of the clean runs' spans: the others were slowed by the rest of the machine.
std::chrono::nanoseconds shortest(const std::vector<std::chrono::nanoseconds>& spans);

// The moments to kill `count` runs at, spread over the span of a clean run: the span is cut into
// `count` equal slices, and kill i comes at a seeded random point of slice i (kill 0 at the very
// start). A run that ends before its kill shows a clean run shorter than the span: the span
// shrinks to it, and the later kills spread over what is left of the run. No two runs of one seed
// differ but by that.
class KillMoments {
 public:
  KillMoments(std::chrono::nanoseconds span, int count, unsigned seed);

  std::chrono::nanoseconds span() const { return span_; }
  // When to kill run `i`, counted from the start of its run.
  std::chrono::nanoseconds at(int i) const;
  // Notes how a run ended: one that ended on its own was a clean run.
  void ran(const RunEnd& end);

 private:
  std::chrono::nanoseconds span_;
  std::vector<double> slices_;  // the moments as fractions of the span
};

// Where the kills of one kind of run landed, judged by what each left (SortedTree::progress).
class KillTally {
 public:
  void add(const Progress& left, const RunEnd& end);

  int kills() const { return before_ + partway_ + after_; }
  // Most kills must land partway, or the kills say little about the run.
  bool mostly_partway() const { return 2 * partway_ > kills(); }
  // "N kills: B before any change, P partway (M of them with files at different steps), A after
  // the end".
  std::string summary() const;

 private:
  int before_ = 0;   // nothing done yet
  int partway_ = 0;  // some work done, some not
  int mixed_ = 0;    // partway kills after which files stood at different steps
  int after_ = 0;    // all done, or the program ended before the kill came
};

}  // namespace orvane::testing
