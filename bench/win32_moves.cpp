// The two ways a Windows move can cross volumes, timed under Wine on a few hundred small files:
//   layer:         MoveFileExA with no flags (fails across volumes), then the layer's flushed
//                  copy and its checked removal of the source (Win32FileSystem::move_file and
//                  finish_moves)
//   copy-allowed:  MoveFileExA with MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH
// Each way moves the same files in both directions between two folders; the fastest of the
// repetitions is printed. A figure for a report, not a test: nothing is checked.
//
//   win32_moves.exe FOLDER_A FOLDER_B [FILES [REPETITIONS [BYTES]]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_system_win32.h"

namespace {

double seconds_now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

bool write_file(const std::string& path, const std::string& content) {
  const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  return ::CloseHandle(h) && ok;
}

// Moves `files` files from `from` to `to` one way and returns the seconds it took, or -1.
double move_all(const std::string& way, const std::string& from, const std::string& to, int files) {
  orvane::Win32FileSystem fs;
  const double start = seconds_now();
  for (int i = 0; i < files; ++i) {
    const std::string name = "\\f" + std::to_string(i) + ".bin";
    const std::string a = from + name, b = to + name;
    const bool moved =
        way == "layer"
            ? fs.move_file(a, b) == orvane::Transfer::kDone
            : ::MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
    if (!moved) return -1;
  }
  if (!fs.finish_moves().empty()) return -1;
  return seconds_now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER_A FOLDER_B [FILES [REPETITIONS [BYTES]]]\n", argv[0]);
    return 2;
  }
  const std::string a = argv[1], b = argv[2];
  const int files = argc > 3 ? std::atoi(argv[3]) : 300;
  const int reps = argc > 4 ? std::atoi(argv[4]) : 5;
  const std::size_t bytes = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 4096;
  const std::string content(bytes, 'x');
  for (int i = 0; i < files; ++i)
    if (!write_file(a + "\\f" + std::to_string(i) + ".bin", content)) return 1;

  std::printf("%d files of %zu bytes, best of %d, each way: A -> B, then B -> A\n", files, bytes,
              reps);
  for (const std::string way : {"layer", "copy-allowed"}) {
    std::vector<double> there, back;
    for (int r = 0; r < reps; ++r) {
      there.push_back(move_all(way, a, b, files));
      back.push_back(move_all(way, b, a, files));
      if (there.back() < 0 || back.back() < 0) {
        std::fprintf(stderr, "%s: a move failed\n", way.c_str());
        return 1;
      }
    }
    std::printf("%-13s A -> B %8.1f ms   B -> A %8.1f ms\n", way.c_str(),
                1000 * *std::min_element(there.begin(), there.end()),
                1000 * *std::min_element(back.begin(), back.end()));
  }
  for (int i = 0; i < files; ++i) ::DeleteFileA((a + "\\f" + std::to_string(i) + ".bin").c_str());
  return 0;
}
