// What face the window's texts get: prints the desktop's default family ("default FAMILY"), the
// family prepare_application() chose ("chosen FAMILY"), and on the last line every text the
// program shows (UTF-8), for window_font_test.sh to check against the face's own character set.
#include <QApplication>
#include <QFontInfo>
#include <cstdio>

#include "window/qt/main_window.h"
#include "window/qt/window_font.h"

int main(int, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  std::printf("default %s\n", QFontInfo(QApplication::font()).family().toUtf8().constData());
  orvane::prepare_application(app);
  std::printf("chosen %s\n", QFontInfo(QApplication::font()).family().toUtf8().constData());
  std::printf("%s\n", orvane::program_texts().toUtf8().constData());
  return 0;
}
