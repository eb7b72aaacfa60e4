// The real window on the window system the program would choose, asked to be maximised the way a
// title bar's maximise box asks (QWindow::setWindowStates). It prints what the window is after a
// while of events ("state STATE size WIDTHxHEIGHT") and ends with 0 when it is neither maximised
// nor resized, 1 otherwise; a compositor that ends the connection ends the client through Qt.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "platform/file_system.h"
#include "window/contract/controls.h"
#include "window/qt/display_choice.h"
#include "window/qt/main_window.h"

int main(int, char** argv) {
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
  QWindow* handle = window.windowHandle();
  // Asked once the compositor has shown the window, then given time for the compositor's answer.
  QTimer::singleShot(1000, [handle] {
    std::printf("asking to maximise\n");
    std::fflush(stdout);
    handle->setWindowStates(Qt::WindowMaximized);
  });
  // The window paints again after the request, as it does when the pointer moves over it: each
  // paint is a commit, which weston checks against the state it has configured.
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
  repaint.start(50);
  QTimer::singleShot(3000, &app, &QApplication::quit);
  app.exec();
  const QSize size = handle->size();
  const bool maximised = handle->windowStates() & Qt::WindowMaximized;
  std::printf("state %s size %dx%d\n", maximised ? "maximised" : "normal", size.width(),
              size.height());
  return !maximised && size == QSize(orvane::kWindowWidth, orvane::kWindowHeight) ? 0 : 1;
}
