// Shows the main window and over it the window's own message box with the message and the details
// given on the command line (UTF-8), as a run that lists what it left behind will; ends when the
// box is closed. For the tests through assistive technology and for screenshots.
//
//   orvane_details_box MESSAGE DETAILS
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "platform/file_system.h"
#include "window/qt/display_choice.h"
#include "window/qt/main_window.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvane_details_box MESSAGE DETAILS\n");
    return 2;
  }
  // The window system as the program chooses it (natively on Wayland where it can).
  const orvane::DisplayChoice display = orvane::choose_display();
  if (display.path == orvane::DisplayChoice::Path::none) {
    std::fprintf(stderr, "no display: %s\n", display.why_none.c_str());
    return 2;
  }
  orvane::remember_display_choice(display);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  orvane::prepare_application(app);
  const auto fs = orvane::make_system_file_system();
  orvane::启动窗口 window(*fs);
  window.show();
  orvane::restore_environment();
  QTimer::singleShot(0, &window, [&] {
    window.message_box(argv[1], argv[2]);
    app.quit();
  });
  return app.exec();
}
