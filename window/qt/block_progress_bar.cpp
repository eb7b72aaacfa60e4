#include "window/qt/block_progress_bar.h"

#include <qdrawutil.h>
#include <QPainter>

namespace orvane {

BlockProgressBar::BlockProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setFocusPolicy(Qt::NoFocus);
}

namespace {

// The inside of the bar, within its sunken edge.
QRect inside(const QRect& bar) {
  return bar.adjusted(2, 2, -2, -2);
}

}  // namespace

int BlockProgressBar::filled_width() const {
  const QRect inner = inside(rect());
  const long long span = static_cast<long long>(maximum()) - minimum();
  // Below its minimum (reset) a bar is empty.
  if (span <= 0 || inner.width() <= 0 || value() < minimum()) return 0;
  return static_cast<int>((static_cast<long long>(value()) - minimum()) * inner.width() / span);
}

void BlockProgressBar::repaint_if_changed() {
  if (filled_width() != painted_width_) repaint();
}

void BlockProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  qDrawShadePanel(&painter, rect(), palette(), true, 1);
  const QRect inner = inside(rect());
  const int filled = filled_width();
  painted_width_ = filled;
  const int block = qMax(2, inner.height() * 2 / 3);
  const int gap = 2;
  const QColor colour = palette().color(QPalette::Highlight);
  for (int x = 0; x < filled; x += block + gap)
    painter.fillRect(QRect(inner.left() + x, inner.top(), qMin(block, filled - x), inner.height()),
                     colour);
}

}  // namespace orvane
