// Start-up on Linux: one window, one thread, nothing taken from the command line.
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "platform/file_system.h"
#include "window/qt/display_choice.h"
#include "window/qt/main_window.h"

namespace {

QtMessageHandler qt_handler = nullptr;
QString last_warning;

[[noreturn]] void window_cannot_be_created(const QString& reason) {
  // Without a display there is no message box to say it in.
  std::fprintf(stderr, "Orvane: the window cannot be created: %s\n",
               reason.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(-1);
}

// Until the window is up, a fatal message from Qt means the window cannot be created: Qt would
// abort, for example when no platform plugin can reach a display. The warning before it says why
// ("could not connect to display") better than the fatal message does.
void start_up_messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg)
    window_cannot_be_created(last_warning.isEmpty() ? text.section(QLatin1Char('\n'), 0, 0)
                                                    : last_warning);
  if (type == QtWarningMsg && last_warning.isEmpty()) last_warning = text.trimmed();
  if (qt_handler) qt_handler(type, context, text);
}

}  // namespace

int main(int, char** argv) {
  // Chosen here rather than by Qt, which in a Wayland session without its Wayland plugin and
  // without XWayland would only say that no platform plugin could be initialised.
  const orvane::DisplayChoice display = orvane::choose_display();
  if (display.path == orvane::DisplayChoice::Path::none)
    window_cannot_be_created(QString::fromStdString(display.why_none));
  orvane::remember_display_choice(display);
  qt_handler = qInstallMessageHandler(start_up_messages);
  int qt_argc = 1;  // the command line is ignored: Qt sees only the program name
  QApplication app(qt_argc, argv);
  if (!QGuiApplication::primaryScreen()) window_cannot_be_created(QStringLiteral("no screen"));
  // Lets the desktop match the window to its installed entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
  orvane::prepare_application(app);
  const auto fs = orvane::make_system_file_system();
  orvane::启动窗口 window(*fs);
  window.show();
  if (!window.windowHandle()) window_cannot_be_created(QStringLiteral("no native window"));
  orvane::restore_environment();
  qInstallMessageHandler(qt_handler);
  app.exec();
  return 0;
}
