#include "window/qt/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

#include "window/contract/credit_page.h"
#include "window/contract/texts.h"
#include "window/handlers/handlers.h"
#include "window/qt/block_progress_bar.h"
#include "window/qt/caption.h"
#include "window/qt/display_choice.h"
#include "window/qt/label_widget.h"
#include "window/qt/list_model.h"
#include "window/qt/outer_size.h"
#include "window/qt/vector_state.h"
#include "window/qt/window_font.h"

namespace orvane {
namespace {

QString qt_text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string bytes_of(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The details area Qt gives a message box is 100 pixels high and as wide as the message, and
// wraps long paths into a block in which one entry does not stand out from the next. It is made
// larger, and each entry's continued lines are indented under its first.
void show_details_legibly(QMessageBox& box) {
  constexpr int kDetailsWidth = 520, kDetailsHeight = 180, kContinuedIndent = 24;
  auto* area = box.findChild<QTextEdit*>();
  if (!area) return;
  area->setMinimumWidth(kDetailsWidth);
  area->setFixedHeight(kDetailsHeight);
  QTextBlockFormat hanging;
  hanging.setLeftMargin(kContinuedIndent);
  hanging.setTextIndent(-kContinuedIndent);
  QTextCursor all(area->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(hanging);
}

}  // namespace

void prepare_application(QApplication& app) {
  // Qt's own texts (the folder chooser's labels and buttons, the message box's OK) in the
  // desktop's language, from Qt's translations where the system has them (Debian's
  // qt6-translations-l10n); the program's own texts are not translated.
  auto* qt_texts = new QTranslator(&app);
  if (qt_texts->load(QLocale::system(), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(qt_texts);
  // Left to right whatever the desktop's language: a translation for a right-to-left one would
  // otherwise turn the application around, and with it the way the program's own texts are
  // painted (保存到... as ...保存到, a path's leading / at its end).
  app.setLayoutDirection(Qt::LeftToRight);
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) app.setStyle(classic);
  QFont font = QApplication::font();
  font.setPixelSize(12);
  // The desktop's default face where it draws every character of the program's texts, else a
  // face that does (a desktop set to a Latin face would otherwise leave Qt to find the Chinese
  // characters glyph by glyph, or draw boxes).
  app.setFont(font_drawing_every_character(font, program_texts()));
  app.setWindowIcon(QIcon(QStringLiteral(":/orvane.png")));
}

启动窗口::启动窗口(FileSystem& fs) : QWidget(nullptr), fs_(fs) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(qt_text(kWindowCaption));
  setWindowIcon(QIcon(QStringLiteral(":/orvane.png")));
  keep_outer_size_centred(*this);
  setAutoFillBackground(true);
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  // The controls stand in the client area: the whole window, or what the window's own caption
  // leaves of it where it draws one.
  client_ = new QWidget(this);
  client_->setGeometry(0, 0, width(), height());
  if (window_draws_own_caption()) {
    caption_ = new Caption(*this);
    client_->setGeometry(0, kCaptionHeight, width(), height() - kCaptionHeight);
  }

  build_controls();
  qApp->installEventFilter(this);
}

启动窗口::~启动窗口() {
  qApp->removeEventFilter(this);
}

void 启动窗口::build_controls() {
  for (const ControlSpec& control : kControls) {
    QWidget* w = nullptr;
    switch (control.kind) {
      case 控件类型::button: {
        auto* button = new QPushButton(qt_text(control.text), client_);
        button->setAutoDefault(false);
        button->setDefault(false);
        const 控件 id = control.id;
        connect(button, &QPushButton::clicked, this,
                [this, id] { keep_alive_.run_handler([&] { on_click(id, *this, fs_); }); });
        w = button;
        break;
      }
      case 控件类型::label: {
        const bool credit = control.id == 控件::标签3;
        auto* l = new LabelWidget(client_, credit ? QColor(0, 0, 255) : QColor(0, 0, 0));
        l->set_caption(std::string(control.text));
        if (credit) {
          // The page that ships with the program; without it there is nothing to open.
          l->on_press([] {
            if (const auto page = credit_page())
              QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(page->c_str())));
          });
        }
        w = l;
        break;
      }
      case 控件类型::list_box: {
        auto* view = new QListView(client_);
        list_model_ = new ByteListModel(view);
        list_model_->set_row_height(view->fontMetrics().height() + 1);
        view->setModel(list_model_);
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view->setTextElideMode(Qt::ElideNone);
        view->setWordWrap(false);
        view->setFrameShape(QFrame::StyledPanel);
        view->setFrameShadow(QFrame::Sunken);
        QPalette white = view->palette();
        white.setColor(QPalette::Base, Qt::white);
        white.setColor(QPalette::Text, Qt::black);
        view->setPalette(white);
        view->setAccessibleName(qt_text(kListBoxName));
        w = view;
        break;
      }
      case 控件类型::progress_bar: {
        auto* bar = new BlockProgressBar(client_);
        bar->setRange(0, kProgressStartMaximum);
        bar->setValue(0);
        bar->setAccessibleName(qt_text(kProgressBarName));
        w = bar;
        break;
      }
      case 控件类型::check_box:
        w = new QCheckBox(qt_text(control.text), client_);
        break;
    }
    w->setObjectName(qt_text(control.name));
    w->setGeometry(control.left, control.top, control.width, control.height);
    w->setEnabled(control.enabled);
    widgets_[static_cast<std::size_t>(control.id)] = w;
  }
  for (std::size_t i = 0; i + 1 < kTabOrder.size(); ++i)
    setTabOrder(widget(kTabOrder[i]), widget(kTabOrder[i + 1]));
  const auto eligible = [this](控件 c) { return widget(c)->isEnabled(); };
  if (const auto first = next_in_tab_order(std::nullopt, true, eligible))
    widget(*first)->setFocus(Qt::OtherFocusReason);
}

LabelWidget* 启动窗口::label(控件 id) const {
  return static_cast<LabelWidget*>(widget(id));
}

std::string 启动窗口::caption(控件 id) const {
  return label(id)->caption();
}

void 启动窗口::set_caption(控件 id, const std::string& text) {
  label(id)->set_caption(text);
}

void 启动窗口::set_disabled(控件 button, int flag) {
  widget(button)->setEnabled(flag == 0);
}

int 启动窗口::ticked(控件 box) const {
  return static_cast<QCheckBox*>(widget(box))->isChecked() ? 1 : 0;
}

void 启动窗口::set_maximum(控件 id, int maximum) {
  progress_.set_maximum(maximum);
  auto* bar = static_cast<QProgressBar*>(widget(id));
  // A range of 0..0 would make Qt show a busy bar; show an empty one instead.
  const int low = progress_.range_low(), high = progress_.range_high();
  bar->setRange(low, high > low ? high : low + 1);
  set_position(id, progress_.position());
}

void 启动窗口::set_position(控件 id, int position) {
  progress_.set_position(position);
  auto* bar = static_cast<BlockProgressBar*>(widget(id));
  const int low = progress_.range_low(), high = progress_.range_high();
  const int shown = high > low ? progress_.shown() : low;
  // QProgressBar::setValue paints at once whenever it finds the change visible, by comparing with
  // the value its own paintEvent painted last; a bar that paints itself never tells it, so it
  // would paint on every step. The value is set with painting held, and painted below.
  bar->setUpdatesEnabled(false);
  bar->setValue(shown);
  bar->setUpdatesEnabled(true);
  // Paint now, as the handler keeps the thread busy; but only when the filled part changes, so
  // that a run over many small files does not spend its time drawing the same bar.
  bar->repaint_if_changed();
  clear_upper_vector_state();
}

int 启动窗口::position(控件) const {
  return progress_.position();
}

int 启动窗口::shown_position() const {
  return static_cast<QProgressBar*>(widget(控件::进度条1))->value();
}

void 启动窗口::clear(控件) {
  list_model_->clear();
}

int 启动窗口::add_item(控件, const std::string& text) {
  return list_model_->append(text);
}

int 启动窗口::item_count(控件) const {
  return list_model_->count();
}

std::string 启动窗口::item_text(控件, int index) const {
  return std::string(list_model_->item(index));
}

void 启动窗口::replace_dialogs(Browser browser, Messenger messenger) {
  browser_ = std::move(browser);
  messenger_ = std::move(messenger);
}

void 启动窗口::message_box(const std::string& message, const std::string& details) {
  list_model_->publish();
  if (messenger_) return messenger_(message, details);
  take_close_box_clicks();
  // The main window is the box's parent: window systems keep it above the window and give it the
  // keyboard, and a Wayland compositor, which places every window itself, places it over the
  // window rather than anywhere.
  QMessageBox box(QMessageBox::NoIcon, qt_text(kMessageTitle), QString::fromUtf8(message.c_str()),
                  QMessageBox::Ok, this);
  if (!details.empty()) {
    box.setDetailedText(QString::fromUtf8(details.c_str()));
    show_details_legibly(box);
  }
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

namespace {

// Drops every input event except those for one widget of a window (which reach the window's
// QWindow first, to be passed on to the widget under the pointer).
class InputOnlyFor final : public QObject {
 public:
  explicit InputOnlyFor(QWidget& target) : target_(target) { qApp->installEventFilter(this); }
  ~InputOnlyFor() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->isInputEvent() && watched != &target_ &&
           watched != target_.window()->windowHandle();
  }

 private:
  QWidget& target_;
};

}  // namespace

// The input of a run waits in the window system's queue until the run's closing message opens,
// and is then dropped, as the box blocks the window (README: clicks wait until the run is over).
// A click on the window's own close box during the run is a request to close, to be held like a
// compositor's: it is taken here, while the window still takes input, and the rest dropped now.
void 启动窗口::take_close_box_clicks() {
  if (!caption_) return;
  InputOnlyFor caption_only(*caption_);
  QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
}

void 启动窗口::keep_alive() {
  keep_alive_.tick();
}

std::string 启动窗口::browse_for_folder(const std::string& prompt) {
  if (browser_) return browser_(prompt);
  const QString picked = QFileDialog::getExistingDirectory(this, QString::fromUtf8(prompt.c_str()),
                                                           QString(), QFileDialog::ShowDirsOnly);
  if (picked.isEmpty()) return {};
  // The chooser gives the root as "/" and every other folder without a trailing separator.
  return bytes_of(picked);
}

void 启动窗口::move_focus(bool forward) {
  std::optional<控件> current;
  for (const ControlSpec& control : kControls)
    if (widget(control.id)->hasFocus()) current = control.id;
  const auto eligible = [this](控件 c) { return widget(c)->isVisible() && widget(c)->isEnabled(); };
  if (const auto next = next_in_tab_order(current, forward, eligible))
    widget(*next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void 启动窗口::closeEvent(QCloseEvent* event) {
  if (keep_alive_.hold_close_request()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void 启动窗口::resizeEvent(QResizeEvent* event) {
  if (size() != minimumSize() && minimumSize() != maximumSize())
    QMetaObject::invokeMethod(this, &启动窗口::refuse_other_sizes, Qt::QueuedConnection);
  const int top = caption_ ? kCaptionHeight : 0;
  client_->setGeometry(0, top, width(), height() - top);
  QWidget::resizeEvent(event);
}

void 启动窗口::showEvent(QShowEvent* event) {
  QWindow* handle = windowHandle();
  if (handle && !watching_state_) {
    watching_state_ = true;
    connect(handle, &QWindow::windowStateChanged, this, &启动窗口::refuse_other_sizes,
            Qt::QueuedConnection);
  }
  QWidget::showEvent(event);
}

// The window is never maximised, nor given another size. A fixed size keeps this wherever the
// window system honours it. A window manager that sets the maximised state anyway (sway through
// XWayland) is asked at once to take it back. Where the window draws its own caption on Wayland its
// size is left open instead (outer_size.h says why), and what the compositor configures is taken
// back here once Qt has answered it: the window asks to be no longer maximised, and comes back to
// its size. A fixed-size window that a tiling window manager stretches is left so: the controls
// keep their places at its top left.
void 启动窗口::refuse_other_sizes() {
  QWindow* handle = windowHandle();
  if (!handle) return;
  const Qt::WindowStates states = handle->windowStates();
  if (states & Qt::WindowMaximized) {
    // Qt gives the window its size back when the compositor answers; a resize before that answer
    // would be a size the maximised state does not allow.
    leaving_maximised_ = true;
    handle->setWindowStates(states & ~Qt::WindowMaximized);
    return;
  }
  if (minimumSize() == maximumSize()) return;
  if (size() == minimumSize()) leaving_maximised_ = false;
  if (!leaving_maximised_ && !(states & Qt::WindowFullScreen) && size() != minimumSize())
    resize(minimumSize());
}

bool 启动窗口::eventFilter(QObject* watched, QEvent* event) {
  // The dialogs (the message box, the folder chooser) get a caption like the window's, where the
  // window draws its own: without it they would have none at all.
  if (event->type() == QEvent::Polish && window_draws_own_caption()) {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog && dialog->isWindow()) Caption::add_to_dialog(*dialog);
    return false;
  }
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->window() != this)
    return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const auto modifiers = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier |
                                             Qt::ShiftModifier | Qt::MetaModifier);
  switch (key->key()) {
    case Qt::Key_Tab:
      if (modifiers == Qt::NoModifier) move_focus(true);
      if (modifiers == Qt::ShiftModifier) move_focus(false);
      return true;
    case Qt::Key_Backtab:
      if (modifiers == Qt::ShiftModifier) move_focus(false);
      return true;
    case Qt::Key_Escape:
      if (modifiers != Qt::NoModifier) return false;
      close();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // There is no default button: Enter does nothing.
      return modifiers == Qt::NoModifier;
    default:
      return false;
  }
}

}  // namespace orvane
