// A label that paints its own caption: one line, left, vertically centred, cut at its edge, "&"
// drawn as a mnemonic prefix, in the control table's colour wherever that reads against the
// palette's face, else in the palette's colour for its kind of text (window/contract/contrast.h),
// following every change of palette. It never takes the focus. Assistive technology reads its
// caption as its name (a link where a press does something, static text otherwise), after what it
// holds where that is set, and hears of each change.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <functional>
#include <string>

#include "window/contract/contrast.h"

namespace orvane {

class LabelWidget final : public QWidget {
 public:
  // `colour` is the control table's colour, `theme_role` the palette's colour for this kind of
  // text (QPalette::WindowText for a label, QPalette::Link for a link).
  LabelWidget(QWidget* parent, Rgb colour, QPalette::ColorRole theme_role);

  const std::string& caption() const { return caption_; }
  const QString& caption_text() const { return shown_; }
  void set_caption(const std::string& bytes);
  // What a left press on the label does.
  void on_press(std::function<void()> action) { on_press_ = std::move(action); }
  bool pressable() const { return static_cast<bool>(on_press_); }
  // What the label holds, for assistive technology: its name is then "holds：caption", or
  // "holds：empty_word" while the caption is empty.
  void set_holds(QString holds, QString empty_word);
  QString accessible_name() const;
  // The colour the caption is drawn in with the present palette.
  QColor text_colour() const;
  void press() const {
    if (on_press_) on_press_();
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::string caption_;  // exactly the bytes set
  QString shown_;
  Rgb colour_;
  QPalette::ColorRole theme_role_;
  QString holds_, empty_word_;
  std::function<void()> on_press_;
};

}  // namespace orvane
