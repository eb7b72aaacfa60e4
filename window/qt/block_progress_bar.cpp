#include "window/qt/block_progress_bar.h"

#include <qdrawutil.h>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

namespace orvane {
namespace {

// The bar as assistive technology sees it: its value is the value shown, whenever it asks.
class BarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit BarAccessible(BlockProgressBar* bar)
      : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QVariant currentValue() const override { return bar()->shown_value(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return bar()->maximum(); }
  QVariant minimumValue() const override { return bar()->minimum(); }
  QVariant minimumStepSize() const override { return 0; }

 private:
  BlockProgressBar* bar() const { return static_cast<BlockProgressBar*>(widget()); }
};

// BlockProgressBar has no meta-object of its own: the factory is asked with "QProgressBar".
QAccessibleInterface* bar_accessible(const QString&, QObject* object) {
  if (auto* bar = dynamic_cast<BlockProgressBar*>(object)) return new BarAccessible(bar);
  return nullptr;
}

// The inside of the bar, within its sunken edge.
QRect inside(const QRect& bar) {
  return bar.adjusted(2, 2, -2, -2);
}

}  // namespace

BlockProgressBar::BlockProgressBar(QWidget* parent) : QProgressBar(parent) {
  static const bool factory_installed = (QAccessible::installFactory(bar_accessible), true);
  (void)factory_installed;
  setTextVisible(false);
  setFocusPolicy(Qt::NoFocus);
  held_.setSingleShot(true);
  QObject::connect(&held_, &QTimer::timeout, this, [this] {
    if (value() != shown_) tell(shown_);
  });
}

int BlockProgressBar::percent_of(int v) const {
  const long long span = static_cast<long long>(maximum()) - minimum();
  return span <= 0 ? 0 : static_cast<int>((static_cast<long long>(v) - minimum()) * 100 / span);
}

void BlockProgressBar::tell(int v) {
  held_.stop();
  last_told_ = std::chrono::steady_clock::now();
  // QProgressBar::setValue tells assistive technology, and paints at once whenever it finds the
  // change visible, by comparing with the value its own paintEvent painted last; a bar that paints
  // itself never tells it, so the value is set with painting held.
  setUpdatesEnabled(false);
  setValue(v);
  setUpdatesEnabled(true);
}

void BlockProgressBar::show_value(int v) {
  shown_ = v < minimum() ? minimum() : (v > maximum() ? maximum() : v);
  repaint_if_changed();
  if (shown_ == value()) return;
  const bool at_an_end = shown_ == minimum() || shown_ == maximum();
  const bool due = std::chrono::steady_clock::now() - last_told_ >= kValueNotifyInterval &&
                   percent_of(shown_) != percent_of(value());
  if (at_an_end || due) return tell(shown_);
  if (!held_.isActive()) held_.start(kValueNotifyInterval);
}

int BlockProgressBar::filled_width() const {
  const QRect inner = inside(rect());
  const long long span = static_cast<long long>(maximum()) - minimum();
  if (span <= 0 || inner.width() <= 0 || shown_ < minimum()) return 0;
  return static_cast<int>((static_cast<long long>(shown_) - minimum()) * inner.width() / span);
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
