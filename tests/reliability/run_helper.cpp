// Runs the sorting as the start button does, over the real file system, with test controls.
//
//   orvane_run_helper DESTINATION LIST copy|move
//
// LIST holds the items separated by NUL bytes. When descriptor 3 is open, the time the run starts
// is written to it just before it starts, and the time it ended once the file-system layer is
// closed: each a line of decimal nanoseconds of CLOCK_MONOTONIC, which every process reads
// alike. Exit status 0 when the run ended with its message and the bar at the item count, 1 when
// it did not, 2 on wrong arguments.
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/file_system_linux.h"
#include "sorting/run.h"
#include "testing/closing_message.h"
#include "testing/fake_controls.h"
#include "window/contract/texts.h"

int main(int argc, char** argv) {
  using namespace orvane;
  if (argc != 4) return 2;
  const std::string mode = argv[3];
  if (mode != "copy" && mode != "move") return 2;
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) return 2;
  const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  testing::FakeControls ui;
  ui.log_positions = false;
  ui.log_items = false;
  ui.captions[控件::标签2] = argv[1];
  ui.tick = mode == "move" ? 1 : 0;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    ui.items.push_back(list.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }

  const auto say_when = [] {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string line =
        std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
    [[maybe_unused]] const auto n = ::write(3, line.data(), line.size());
  };
  {
    LinuxFileSystem fs;
    say_when();
    分类文件(ui, fs);
  }
  say_when();
  const bool ended = ui.messages.size() == 1 &&
                     testing::headline(ui.messages[0]) == closing_headline(0) &&
                     ui.bar.position() == static_cast<int>(ui.items.size());
  return ended ? 0 : 1;
}
