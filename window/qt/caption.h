// The window's own caption, for a Wayland compositor that leaves the frame to its clients (weston,
// mutter): the icon, the title and a close box, and nothing else. Qt's own title bar would offer
// minimise and maximise as well.
#pragma once

#include <QWidget>

namespace orvane {

// Its height in the window's pixels; the client area below it gives up as much.
inline constexpr int kCaptionHeight = 24;

class Caption final : public QWidget {
 public:
  // A caption across the top of `window`, a top-level window, showing its title and icon; it
  // follows the window's width and title.
  explicit Caption(QWidget& window);

  // Gives `dialog`, a top-level dialog about to be shown, a caption of its own above its
  // contents, unless it has one already.
  static void add_to_dialog(QWidget& dialog);

  // The close box, in the caption's coordinates.
  QRect close_box() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  // A left press on the close box, released on it, asks the window to close (as a compositor's
  // close box does: the window may hold the request). A left press elsewhere lets the compositor
  // move the window. A double click does nothing: the window is not maximised.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  bool close_pressed_ = false;
};

}  // namespace orvane
