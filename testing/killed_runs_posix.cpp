#include "testing/killed_runs_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <random>

namespace orvane::testing {

void write_list(const std::string& path, const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += item + '\0';
  write_file(path, list);
}

namespace {

using std::chrono::nanoseconds;

nanoseconds monotonic_now() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

// The next line the program writes, as the time it names (or the time it arrived); nothing at
// the end of the pipe.
std::optional<nanoseconds> next_time(int fd) {
  std::string line;
  char c;
  for (;;) {
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    line += c;
  }
  const nanoseconds arrived = monotonic_now();
  if (line.empty()) return std::nullopt;
  char* end = nullptr;
  const long long named = std::strtoll(line.c_str(), &end, 10);
  return *end == '\0' && named > 0 ? nanoseconds(named) : arrived;
}

}  // namespace

RunEnd run_killed(const std::vector<std::string>& argv, nanoseconds delay,
                  const std::vector<pid_t>& with, bool with_first) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return {};
  }
  if (child == 0) {
    // A process group of its own, so that the kill reaches whatever the program started.
    ::setpgid(0, 0);
    // The copy dup2 makes is kept open across exec; a descriptor that is 3 already is not copied.
    if (ready[1] == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else {
      ::dup2(ready[1], 3);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(child, child);
  ::close(ready[1]);
  // The read end stays open until the program has ended, so that its last line finds a reader.
  RunEnd end;
  const std::optional<nanoseconds> began = next_time(ready[0]);
  end.started = began.has_value();
  if (end.started && delay.count() >= 0) {
    // Counted from the program's own clock: this process may learn of the start late.
    const nanoseconds at = *began + delay;
    const struct timespec until = {static_cast<time_t>(at.count() / 1000000000),
                                   static_cast<long>(at.count() % 1000000000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    if (!with_first) ::kill(-child, SIGKILL);
    for (const pid_t other : with) ::kill(other, SIGKILL);
    if (with_first) ::kill(-child, SIGKILL);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const nanoseconds waited = monotonic_now();
  if (end.started) {
    const std::optional<nanoseconds> ended = next_time(ready[0]);
    end.ran = (ended ? *ended : waited) - *began;
  }
  ::close(ready[0]);
  end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  end.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.ended = end.exit_status == 0;
  return end;
}

std::chrono::nanoseconds shortest(const std::vector<std::chrono::nanoseconds>& spans) {
  return spans.empty() ? std::chrono::nanoseconds{} : *std::min_element(spans.begin(), spans.end());
}

KillMoments::KillMoments(std::chrono::nanoseconds span, int count, unsigned seed) : span_(span) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  for (int i = 0; i < count; ++i) slices_.push_back(i == 0 ? 0.0 : (i + within(random)) / count);
}

std::chrono::nanoseconds KillMoments::at(int i) const {
  return std::chrono::nanoseconds(
      static_cast<long long>(slices_.at(i) * static_cast<double>(span_.count())));
}

void KillMoments::ran(const RunEnd& end) {
  if (end.ended && end.ran < span_) span_ = end.ran;
}

void KillTally::add(const Progress& left, const RunEnd& end) {
  const bool nothing_done = left.untouched == left.files;
  const bool all_done = left.finished == left.files;
  if (end.ended || all_done) {
    ++after_;
  } else if (nothing_done) {
    ++before_;
  } else {
    ++partway_;
    const int steps_taken = (left.untouched > 0) + (left.halfway > 0) + (left.finished > 0);
    mixed_ += steps_taken > 1 ? 1 : 0;
  }
}

std::string KillTally::summary() const {
  return std::to_string(kills()) + " kills: " + std::to_string(before_) + " before any change, " +
         std::to_string(partway_) + " partway (" + std::to_string(mixed_) +
         " of them with files at different steps), " + std::to_string(after_) + " after the end";
}

}  // namespace orvane::testing
