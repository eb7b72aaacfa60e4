/*
 * Sends each button click to its handler and keeps handlers from nesting: a file-level flag, set
 * by an RAII guard for one handler's run, makes on_click drop clicks meanwhile and is what
 * handler_running reports.
 */
#include "window/handlers/handlers.h"

#include "sorting/run.h"
#include "sorting/scan.h"
#include "window/handlers/folder_choice.h"

namespace orvane {
namespace {

// Set while a handler runs, on the one thread that runs them all.
bool in_handler = false;

class HandlerRunning {
 public:
  HandlerRunning() { in_handler = true; }
  HandlerRunning(const HandlerRunning&) = delete;
  HandlerRunning& operator=(const HandlerRunning&) = delete;
  ~HandlerRunning() { in_handler = false; }
};

}  // namespace

bool handler_running() {
  return in_handler;
}

void on_click(控件 button, ControlOps& ui, FileSystem& fs) {
  if (in_handler) return;
  // The destructor clears the flag even if the handler throws, so later clicks are not dropped for
  // good.
  const HandlerRunning running;
  switch (button) {
    case 控件::原始目录按钮:
      原始目录按钮_被单击(ui, fs);
      break;
    case 控件::提取文件名按钮:
      提取文件名按钮_被单击(ui, fs);
      break;
    case 控件::保存到按钮:
      保存到按钮_被单击(ui);
      break;
    case 控件::开始分类按钮:
      分类文件(ui, fs);
      break;
    default:
      break;
  }
}

}  // namespace orvane
