// A horizontal progress bar drawn in blocks inside a thin sunken edge, without text.
//
// What it shows and what assistive technology hears of it are kept apart: the bar paints every
// value it is given, while a screen reader is told of a new value at most once per
// kValueNotifyInterval and once per whole percent of the range, whichever is fewer, and always of
// a value at either end of the range. A screen reader that asks for the value meanwhile reads the
// value shown.
#pragma once

#include <QProgressBar>
#include <QTimer>
#include <chrono>

namespace orvane {

inline constexpr std::chrono::milliseconds kValueNotifyInterval{500};

class BlockProgressBar final : public QProgressBar {
 public:
  explicit BlockProgressBar(QWidget* parent);

  // Shows `value`, brought into the range. A value held back from assistive technology is told
  // once control returns to the event loop, kValueNotifyInterval after the last one told, unless
  // another is told first.
  void show_value(int value);
  // The value shown (QProgressBar::value() is the value assistive technology was told last).
  int shown_value() const { return shown_; }

  // How many pixels of its inside, within the sunken edge, the bar fills at its present value and
  // range: what paintEvent paints.
  int filled_width() const;
  // Paints the bar at once if it would fill another width than it did when it was painted last,
  // by whomever (QProgressBar paints on its own too, as when a new range resets it). For a bar
  // that changes while a handler holds the thread, without drawing the same bar again and again.
  void repaint_if_changed();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int percent_of(int value) const;
  void tell(int value);

  int shown_ = 0;
  int painted_width_ = -1;
  std::chrono::steady_clock::time_point last_told_{};
  QTimer held_;
};

}  // namespace orvane
