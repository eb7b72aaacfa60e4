// The write cache of a USB stick, for the pulled-stick test. Loaded into a FUSE program
// (LD_PRELOAD), it holds back what the program writes to its block device, in the order written,
// until the program flushes the device (fsync, fdatasync) or closes it, or until more than
// ORVANE_WRITE_CACHE_BYTES are held: then the oldest writes reach the device first, as a stick
// writes its cache out. Reads see the writes held. What is held dies with the program, so
// killing the program is pulling the stick: the device keeps what reached it and nothing else.
//
// Built without the sanitizers: the program it is loaded into has none.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

struct Held {
  off_t at;
  std::string bytes;
};

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int> device{-1};  // the descriptor of the block device, once opened
std::deque<Held> held;        // oldest first
std::size_t held_bytes = 0;

std::size_t limit() {
  static const std::size_t bytes = [] {
    const char* text = std::getenv("ORVANE_WRITE_CACHE_BYTES");
    return text ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : std::size_t{0};
  }();
  return bytes;
}

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);
using Pread = ssize_t (*)(int, void*, size_t, off_t);
using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Read = ssize_t (*)(int, void*, size_t);
using Write = ssize_t (*)(int, const void*, size_t);
using Sync = int (*)(int);

ssize_t real_pwrite(int fd, const void* data, size_t size, off_t at) {
  static const Pwrite f = next<Pwrite>("pwrite");
  return f(fd, data, size, at);
}

// Lets the oldest writes reach the device until at most `keep` bytes are held. Called locked.
void write_out_until(std::size_t keep) {
  while (held_bytes > keep && !held.empty()) {
    const Held& w = held.front();
    for (std::size_t done = 0; done < w.bytes.size();) {
      const ssize_t n = real_pwrite(device.load(), w.bytes.data() + done, w.bytes.size() - done,
                                    w.at + static_cast<off_t>(done));
      if (n <= 0) break;  // the device refuses: what it refused is lost, as on a stick
      done += static_cast<std::size_t>(n);
    }
    held_bytes -= w.bytes.size();
    held.pop_front();
  }
}

void write_out_all() {
  ::pthread_mutex_lock(&lock);
  write_out_until(0);
  ::pthread_mutex_unlock(&lock);
}

bool is_device(int fd) {
  return fd >= 0 && fd == device.load();
}

int opened(int fd) {
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
    write_out_all();
    device.store(fd);
  }
  return fd;
}

mode_t mode_of(int flags, va_list args) {
  const bool takes_mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  return takes_mode ? static_cast<mode_t>(va_arg(args, unsigned)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const Open f = next<Open>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return opened(f(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  static const Open f = next<Open>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return opened(f(path, flags, mode));
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  if (!is_device(fd)) return real_pwrite(fd, data, size, at);
  ::pthread_mutex_lock(&lock);
  held.push_back({at, std::string(static_cast<const char*>(data), size)});
  held_bytes += size;
  write_out_until(limit());
  ::pthread_mutex_unlock(&lock);
  return static_cast<ssize_t>(size);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) {
  return pwrite(fd, data, size, at);
}

ssize_t pread(int fd, void* data, size_t size, off_t at) {
  static const Pread f = next<Pread>("pread");
  if (!is_device(fd)) return f(fd, data, size, at);
  ::pthread_mutex_lock(&lock);
  const ssize_t n = f(fd, data, size, at);
  // The writes held, oldest first, over what the device holds: the newest wins.
  for (const Held& w : held) {
    if (n <= 0) break;
    const off_t from = std::max(at, w.at);
    const off_t to =
        std::min(at + static_cast<off_t>(n), w.at + static_cast<off_t>(w.bytes.size()));
    if (from < to)
      std::memcpy(static_cast<char*>(data) + (from - at), w.bytes.data() + (from - w.at),
                  static_cast<std::size_t>(to - from));
  }
  ::pthread_mutex_unlock(&lock);
  return n;
}

ssize_t pread64(int fd, void* data, size_t size, off_t at) {
  return pread(fd, data, size, at);
}

// Plain reads and writes at the file position bypass the cache: what it holds goes out first.
ssize_t read(int fd, void* data, size_t size) {
  static const Read f = next<Read>("read");
  if (is_device(fd)) write_out_all();
  return f(fd, data, size);
}

ssize_t write(int fd, const void* data, size_t size) {
  static const Write f = next<Write>("write");
  if (is_device(fd)) write_out_all();
  return f(fd, data, size);
}

int fsync(int fd) {
  static const Sync f = next<Sync>("fsync");
  if (is_device(fd)) write_out_all();
  return f(fd);
}

int fdatasync(int fd) {
  static const Sync f = next<Sync>("fdatasync");
  if (is_device(fd)) write_out_all();
  return f(fd);
}

int close(int fd) {
  static const Sync f = next<Sync>("close");
  if (is_device(fd)) {
    write_out_all();
    device.store(-1);
  }
  return f(fd);
}

}  // extern "C"
