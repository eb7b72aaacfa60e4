#include "platform/byte_copy_linux.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/errno_reason_posix.h"

namespace orvane {
namespace {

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
      return errno_reason::at_source(errno);
    }
    if (n == 0) return kNoFailure;
    // A write that takes nothing without an error number has met the end of the space.
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(n)))
      return errno_reason::at_target(errno != 0 ? errno : ENOSPC);
  }
}

}  // namespace

Reason copy_contents(int in, int out, const struct stat& in_stat, CopyWays& ways,
                     std::vector<char>& buffer) {
  // Some files report a size of 0 and still have contents (procfs and the like): read them.
  if (in_stat.st_size == 0) return copy_by_read_write(in, out, buffer);
  if (ways.clone) {
    if (::ioctl(out, FICLONE, in) == 0) return kNoFailure;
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
    if (n == 0) return kNoFailure;
    if (errno == EINTR) continue;
    if (copied == 0 && retryable_copy_error(errno)) {
      ways.in_kernel = false;
      return copy_by_read_write(in, out, buffer);
    }
    // Reading the source rarely fails where writing the target does not; the space, the
    // quota and the file size limit are the target's.
    return errno_reason::at_target(errno);
  }
  return kNoFailure;
}

}  // namespace orvane
