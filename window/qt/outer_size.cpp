#include "window/qt/outer_size.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "window/contract/controls.h"
#include "window/qt/display_choice.h"
#include "window/qt/x11_atoms.h"

namespace orvane {
namespace {

// A window manager reports its frame late or early, depending on the window manager: when it
// reparents the window (Qt then sees a move), when it sets _NET_FRAME_EXTENTS (seen here, as Qt
// itself tells nobody), or at any time later when its theme changes. Each of these leads to one
// fit once Qt has handled the event; a fit with the frame already fitted changes nothing, so the
// user's own moves keep their place.
class OuterSizeKeeper final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit OuterSizeKeeper(QWidget& window) : QObject(&window), window_(window) {
    window.setFixedSize(kWindowWidth, kWindowHeight);
    // A Wayland client neither learns nor chooses where its window stands: the compositor places
    // it. Nor does it learn the size of a frame the compositor draws; the window's own caption
    // lies within its size.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
      // Qt holds a window of fixed size to it even where the compositor configures it maximised,
      // and weston ends the connection of a client whose window then has another size than the
      // one configured. Where the window draws its own caption the largest size is left open, so
      // that Qt answers such a state with that size; the window then asks to leave it at once
      // (启动窗口 does). Where the compositor decorates (sway, KWin) the fixed size stays: it is
      // what makes sway float the window rather than tile it.
      if (window_draws_own_caption()) window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect s = screen->geometry();
      const Rect client = client_area_on_screen(s.width(), s.height(), fitted_);
      window.move(s.left() + client.left, s.top() + client.top);
    }
    window.installEventFilter(this);
    if (xcb_connection_t* x11 = qt_x11_connection()) {
      frame_extents_ = intern_atom(x11, "_NET_FRAME_EXTENTS");
      QCoreApplication::instance()->installNativeEventFilter(this);
    }
  }
  ~OuterSizeKeeper() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) fit_soon();
    return false;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (frame_extents_ == XCB_ATOM_NONE || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->atom == frame_extents_ && window_.windowHandle() &&
        change->window == window_.windowHandle()->winId())
      fit_soon();
    return false;
  }

 private:
  void fit_soon() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          pending_ = false;
          fit();
        },
        Qt::QueuedConnection);
  }

  void fit() {
    const QWindow* handle = window_.windowHandle();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!handle || !screen || !window_.isVisible()) return;
    const QMargins m = handle->frameMargins();
    const FrameMargins frame{m.left(), m.top(), m.right(), m.bottom()};
    if (frame == fitted_) return;
    fitted_ = frame;
    const QRect s = screen->geometry();
    const Rect client = client_area_on_screen(s.width(), s.height(), frame);
    window_.setFixedSize(client.width, client.height);
    // Placed by its client area: a move by the outer corner would go through the frame Qt last
    // saw with a move, which a new theme changes without moving anything.
    window_.setGeometry(s.left() + client.left, s.top() + client.top, client.width, client.height);
  }

  QWidget& window_;
  FrameMargins fitted_{0, 0, 0, 0};
  xcb_atom_t frame_extents_ = XCB_ATOM_NONE;
  bool pending_ = false;
};

}  // namespace

void keep_outer_size_centred(QWidget& window) {
  new OuterSizeKeeper(window);
}

}  // namespace orvane
