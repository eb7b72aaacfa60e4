/*
 * Paints a one-line caption itself and gives assistive technology its own view of the label.
 * set_caption keeps the exact bytes alongside their UTF-8 decoding, repaints, and tells assistive
 * technology the name changed; set_holds announces the same way for the prefix that
 * accessible_name puts before the caption. The accessible interface comes from a factory installed
 * when the first label is built, and reports a link with a press action only while an on_press
 * action is set. Painting fills the button face and draws in the colour that text_colour weighs
 * against that face.
 */
#include "window/qt/label_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {
namespace {

// The label as assistive technology sees it.
class LabelAccessible final : public QAccessibleWidget {
 public:
  explicit LabelAccessible(LabelWidget* label) : QAccessibleWidget(label) {}

  QAccessible::Role role() const override {
    return label()->pressable() ? QAccessible::Link : QAccessible::StaticText;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return label()->accessible_name();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (label()->pressable()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    // The press action runs the label's own on_press; every other action is the base class's.
    if (action == pressAction()) return label()->press();
    QAccessibleWidget::doAction(action);
  }

 private:
  LabelWidget* label() const { return static_cast<LabelWidget*>(widget()); }
};

// LabelWidget has no meta-object of its own, so the factory is asked with the key "QWidget".
QAccessibleInterface* label_accessible(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<LabelWidget*>(object)) return new LabelAccessible(label);
  return nullptr;
}

}  // namespace

LabelWidget::LabelWidget(QWidget* parent, Rgb colour, QPalette::ColorRole theme_role)
    : QWidget(parent), colour_(colour), theme_role_(theme_role) {
  // The static's initialiser runs once per process, so the factory is installed on the first label
  // only, however many are made.
  static const bool factory_installed = (QAccessible::installFactory(label_accessible), true);
  (void)factory_installed;
  setFocusPolicy(Qt::NoFocus);
  // paintEvent fills its whole rect, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LabelWidget::set_caption(const std::string& bytes) {
  caption_ = bytes;
  // fromUtf8 turns invalid byte sequences into replacement characters; caption_ still holds the
  // bytes unchanged.
  shown_ = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  update();
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

void LabelWidget::set_holds(QString holds, QString empty_word) {
  holds_ = std::move(holds);
  empty_word_ = std::move(empty_word);
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

QString LabelWidget::accessible_name() const {
  if (holds_.isEmpty()) return shown_;
  // With holds "Source" and empty_word "none", an empty caption gives "Source：none" and caption
  // "/home" gives "Source：/home".
  return holds_ + QStringLiteral("：") + (shown_.isEmpty() ? empty_word_ : shown_);
}

namespace {

Rgb rgb_of(const QColor& c) {
  return {c.red(), c.green(), c.blue()};
}

}  // namespace

QColor LabelWidget::text_colour() const {
  // The face passed here is the button colour that paintEvent fills behind the text, so the choice
  // is made against what is actually drawn.
  const Rgb drawn = readable_text_colour(colour_, rgb_of(palette().color(theme_role_)),
                                         rgb_of(palette().color(QPalette::Button)));
  return QColor(drawn.red, drawn.green, drawn.blue);
}

// A change of palette repaints the widget, and with it the text in the colour the new one asks.
void LabelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  painter.setPen(text_colour());
  painter.drawText(
      rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, shown_);
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
  // Every press is accepted, so none passes to the parent; only a left press runs the action.
  if (event->button() == Qt::LeftButton) press();
  event->accept();
}

// The second press of a double click opens nothing.
void LabelWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
}

}  // namespace orvane
