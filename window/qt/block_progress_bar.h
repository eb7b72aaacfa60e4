// A horizontal progress bar drawn in blocks inside a thin sunken edge, without text.
#pragma once

#include <QProgressBar>

namespace orvane {

class BlockProgressBar final : public QProgressBar {
 public:
  explicit BlockProgressBar(QWidget* parent);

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
  int painted_width_ = -1;
};

}  // namespace orvane
