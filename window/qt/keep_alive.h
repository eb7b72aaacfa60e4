// How the Qt window stays answering the window manager while a click handler keeps the one thread
// busy, without handling any input until the handler has returned.
#pragma once

#include <QAbstractNativeEventFilter>
#include <chrono>
#include <cstdint>
#include <functional>

class QWidget;

namespace orvane {

// How often, at most, a busy handler lets the window system's events through. Well below the few
// seconds after which a window manager takes a window that does not answer its ping for hung
// (GNOME's asks to force-quit it), and seldom enough to cost a long run nothing.
inline constexpr std::chrono::milliseconds kKeepAliveInterval{100};

class KeepAlive final : public QAbstractNativeEventFilter {
 public:
  // Keeps `window` alive; lasts no longer than `window`.
  explicit KeepAlive(QWidget& window);
  ~KeepAlive() override;
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;

  // Runs `handler`, a click handler of `window`. A request to close the window that arrives once
  // the handler has called tick() is held, and carried out after the handler has returned.
  void run_handler(const std::function<void()>& handler);

  // Called often by a busy handler. At most once per kKeepAliveInterval, handles the window
  // system's pending events other than input: the window manager's ping is answered and the
  // windows are repainted. Clicks, keys and requests to close wait; no timer fires.
  void tick();

  // Called with each request to close the window. While a handler runs (or its closing message
  // shows) the request is held, to be carried out once the handler has returned, and the answer
  // is true: the caller ignores the request. Otherwise false.
  bool hold_close_request();

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  QWidget& window_;
  std::chrono::steady_clock::time_point last_tick_{};
  bool in_handler_ = false;
  bool holding_close_ = false;
  bool close_held_ = false;
  // The X atoms of a close request (0 where the window system is not X11).
  std::uint32_t wm_protocols_ = 0;
  std::uint32_t wm_delete_window_ = 0;
};

}  // namespace orvane
