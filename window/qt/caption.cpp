/*
 * Paints and handles the window's own title bar: a child widget across the top showing a gradient,
 * the window's icon, its shortened title and a close box. As an event filter on the window, it
 * follows the window's width and repaints when the title changes; activation changes reach it
 * through event. A left press on the close box only marks the box as pressed, and the window is
 * asked to close on a release inside the box. A press elsewhere starts a system move.
 */
#include "window/qt/caption.h"

#include <QEvent>
#include <QIcon>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>

namespace orvane {
namespace {

// Close box and icon sizes, and the gap kept between the edges, the icon, the title and the box.
constexpr int kBoxWidth = 16, kBoxHeight = 14, kIconSize = 16, kPadding = 4;

}  // namespace

Caption::Caption(QWidget& window) : QWidget(&window), window_(window) {
  setGeometry(0, 0, window.width(), kCaptionHeight);
  setFocusPolicy(Qt::NoFocus);
  // paintEvent fills the whole rect, so Qt can skip clearing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setObjectName(QStringLiteral("caption"));
  window.installEventFilter(this);
}

void Caption::add_to_dialog(QWidget& dialog) {
  // By name: Caption has no meta-object of its own to find it by.
  if (dialog.findChild<QWidget*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly)) return;
  const QMargins m = dialog.contentsMargins();
  dialog.setContentsMargins(m.left(), m.top() + kCaptionHeight, m.right(), m.bottom());
  auto* caption = new Caption(dialog);
  caption->show();
}

bool Caption::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Resize)
    setGeometry(0, 0, window_.width(), kCaptionHeight);
  if (watched == &window_ && event->type() == QEvent::WindowTitleChange) update();
  // Never consumes the event: the window still handles its own resize and title change.
  return false;
}

QRect Caption::close_box() const {
  // Right-aligned with kPadding to spare and centred vertically: on a 560-pixel-wide caption it
  // spans x 540 to 555 and y 5 to 18.
  return QRect(width() - kPadding - kBoxWidth, (height() - kBoxHeight) / 2, kBoxWidth, kBoxHeight);
}

bool Caption::event(QEvent* event) {
  // The title bar shows the window's title and activity as they change.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
    update();
  return QWidget::event(event);
}

void Caption::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The classic title bar, as the window's controls are drawn in the classic style: blue when the
  // window is active, grey when not.
  const bool active = window_.isActiveWindow();
  QLinearGradient bar(0, 0, width(), 0);
  bar.setColorAt(0, active ? QColor(10, 36, 106) : QColor(128, 128, 128));
  bar.setColorAt(1, active ? QColor(166, 202, 240) : QColor(192, 192, 192));
  p.fillRect(rect(), bar);

  const QRect icon(kPadding, (height() - kIconSize) / 2, kIconSize, kIconSize);
  window_.windowIcon().paint(&p, icon);

  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(active ? Qt::white : QColor(212, 208, 200));
  // Between the icon and the close box, with kPadding on each side: at width 560 the title starts
  // at x 24 and is 513 wide, and longer text is cut with an ellipsis.
  const QRect title(icon.right() + 1 + kPadding, 0,
                    close_box().left() - icon.right() - 2 * kPadding, height());
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             p.fontMetrics().elidedText(window_.windowTitle(), Qt::ElideRight, title.width()));

  // The close box: a raised button with a cross, sunken while pressed.
  QStyleOptionButton box;
  box.initFrom(this);
  box.rect = close_box();
  box.state =
      QStyle::State_Enabled | (close_pressed_ ? QStyle::State_Sunken : QStyle::State_Raised);
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &box, &p, this);
  QPen cross(Qt::black, 2);
  p.setPen(cross);
  const QRect mark =
      close_box().adjusted(4, 3, -5, -4).translated(close_pressed_ ? 1 : 0, close_pressed_ ? 1 : 0);
  p.drawLine(mark.topLeft(), mark.bottomRight());
  p.drawLine(mark.bottomLeft(), mark.topRight());
}

void Caption::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (close_box().contains(event->position().toPoint())) {
    close_pressed_ = true;
    update();
    return;
  }
  if (QWindow* handle = window_.windowHandle()) handle->startSystemMove();
}

void Caption::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !close_pressed_) return;
  close_pressed_ = false;
  update();
  if (close_box().contains(event->position().toPoint())) window_.close();
}

void Caption::mouseDoubleClickEvent(QMouseEvent* event) {
  // Accepted, so the double click goes no further to the window.
  event->accept();
}

}  // namespace orvane
