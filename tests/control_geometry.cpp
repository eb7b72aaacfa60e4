// Prints the main window's geometry from the control table, for the scripts that drive the real
// window from outside (tests/wm_test.sh, scripts/screenshot.sh), one item a line, fields separated
// by one space:
//
//   window WIDTH HEIGHT                      the outer size, frame included
//   control NAME LEFT TOP WIDTH HEIGHT       each control in table order, in client coordinates
//
// NAME is the control's name in UTF-8 (原始目录按钮, 标签1, ...).
#include <cstdio>
#include <string>

#include "window/contract/controls.h"

int main() {
  std::printf("window %d %d\n", orvane::kWindowWidth, orvane::kWindowHeight);
  for (const orvane::ControlRow& c : orvane::kControls)
    std::printf("control %s %d %d %d %d\n", std::string(c.name).c_str(), c.left, c.top, c.width,
                c.height);
  return 0;
}
