#include "window/qt/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableView>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "window/contract/contrast.h"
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
#include "window/qt/x11_atoms.h"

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
// larger, and each entry's continued lines are indented under its first. Qt keeps it out of the
// focus chain: here it takes the focus by Tab once shown, with a caret that the arrow keys move
// from line to line, so that a screen reader reads its lines one by one.
void show_details_legibly(QMessageBox& box) {
  constexpr int kDetailsWidth = 520, kDetailsHeight = 180, kContinuedIndent = 24;
  auto* area = box.findChild<QTextEdit*>();
  if (!area) return;
  area->setMinimumWidth(kDetailsWidth);
  area->setFixedHeight(kDetailsHeight);
  area->setFocusPolicy(Qt::StrongFocus);
  area->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  area->setAccessibleName(qt_text(kDetailsName));
  QTextBlockFormat hanging;
  hanging.setLeftMargin(kContinuedIndent);
  hanging.setTextIndent(-kContinuedIndent);
  QTextCursor all(area->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(hanging);
}

// Says something to assistive technology once, without showing anything: a notification that
// shows, empty and of no size, and is read by its name.
class Announcement final : public QWidget {
 public:
  explicit Announcement(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
  }
  void say(const QString& text) {
    hide();
    setAccessibleName(text);
    show();
  }
};

class AnnouncementAccessible final : public QAccessibleWidget {
 public:
  explicit AnnouncementAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
};

// The main window as assistive technology sees it: a frame named by its title.
class MainWindowAccessible final : public QAccessibleWidget {
 public:
  explicit MainWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// 启动窗口 has no meta-object of its own: the factory is asked with "QWidget".
QAccessibleInterface* main_window_accessible(const QString&, QObject* object) {
  if (auto* window = dynamic_cast<启动窗口*>(object)) return new MainWindowAccessible(window);
  if (auto* note = dynamic_cast<Announcement*>(object)) return new AnnouncementAccessible(note);
  return nullptr;
}

// Asks the window manager to activate `window` as a pager or a task bar does, for the user: Qt asks
// as an application, which a window manager may take for a window stealing the focus and refuse.
// Without a window manager the X server gives `window` the keyboard itself.
void activate_for_the_user(QWidget* window) {
  xcb_connection_t* x11 = qt_x11_connection();
  if (!x11 || !window->windowHandle()) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11)).data;
  const xcb_atom_t active = intern_atom(x11, "_NET_ACTIVE_WINDOW");
  if (screen && active != XCB_ATOM_NONE) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = active;
    message.data.data32[0] = 2;  // source indication: a pager, acting for the user
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x11, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_set_input_focus(x11, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
  xcb_flush(x11);
}

// Hands the keyboard back to `window`, on `control`, once a dialog over it has closed, however it
// was closed: the window is activated, and with it the control's focus, which a screen reader
// hears. Some window managers
// (openbox, xfwm4) activate no window when a dialog closes that was left with Return while a popup
// of its own (the file-name completion) was open; the request is made again while the event loop
// runs, for a short while, until the window is active.
void focus_comes_home(QWidget* window, QPointer<QWidget> control) {
  constexpr int kTries = 100, kIntervalMs = 20;
  const auto activate = [window] {
    window->raise();
    window->activateWindow();
  };
  activate();
  auto tries = std::make_shared<int>(0);
  auto* timer = new QTimer(window);
  timer->setInterval(kIntervalMs);
  QObject::connect(timer, &QTimer::timeout, window, [timer, tries, window, control, activate] {
    // Another modal dialog may be open by now: it keeps the keyboard.
    if (QApplication::activeModalWidget() != nullptr || ++*tries > kTries)
      return timer->deleteLater();
    if (!window->isActiveWindow()) {
      // Qt may have taken the window's focus back from the window system while it still held no
      // active widget (the dialog went while its completion popup was open): the window has the
      // keyboard but no widget takes the keys. Qt hears of no further change, so it is told here.
      if (QGuiApplication::focusWindow() == window->windowHandle())
        QApplication::setActiveWindow(window);
      else
        activate_for_the_user(window);
      if (!window->isActiveWindow()) return;
    }
    // Only where no control has the focus: one that kept it, or took it from the user meanwhile (a
    // click on another button), keeps it, as a key or a click being made on it would be lost.
    if (control && control->isEnabled() && control->isVisible() && !QApplication::focusWidget())
      control->setFocus(Qt::ActiveWindowFocusReason);
    timer->deleteLater();
  });
  timer->start();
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
  static const bool factory_installed = (QAccessible::installFactory(main_window_accessible), true);
  (void)factory_installed;
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(qt_text(kWindowCaption));
  setWindowIcon(QIcon(QStringLiteral(":/orvane.png")));
  keep_outer_size_centred(*this);
  // The window's face is the palette's button face, as on Windows; it follows the palette.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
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
  for (const ControlRow& control : kControls) {
    QWidget* w = nullptr;
    switch (control.kind) {
      case 控件类型::按钮: {
        auto* button = new QPushButton(qt_text(control.text), client_);
        button->setAutoDefault(false);
        button->setDefault(false);
        const 控件 id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
          keep_alive_.run_handler([&] { on_click(id, *this, fs_); });
          if (id == 控件::提取文件名按钮) listing_ended();
        });
        w = button;
        break;
      }
      case 控件类型::标签: {
        const bool credit = control.id == 控件::标签3;
        auto* l = new LabelWidget(client_, credit ? kCreditColour : kLabelColour,
                                  credit ? QPalette::Link : QPalette::WindowText);
        l->set_caption(std::string(control.text));
        if (control.id == 控件::标签1) l->set_holds(qt_text(kSourceLabelName), qt_text(kNotChosen));
        if (control.id == 控件::标签2)
          l->set_holds(qt_text(kDestinationLabelName), qt_text(kNotChosen));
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
      case 控件类型::列表框: {
        // A table of one column without headers or grid, drawn as a list: a screen reader reads a
        // table by its row count and its current cell, where a list of 100000 items it walks
        // item by item before it says anything.
        auto* view = new QTableView(client_);
        list_model_ = new ByteListModel(view);
        const int row_height = view->fontMetrics().height() + 1;
        list_model_->set_row_height(row_height);
        view->setModel(list_model_);
        view->horizontalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        view->verticalHeader()->hide();
        view->verticalHeader()->setMinimumSectionSize(1);
        view->verticalHeader()->setDefaultSectionSize(row_height);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->setShowGrid(false);
        view->setTabKeyNavigation(false);
        view->setCornerButtonEnabled(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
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
      case 控件类型::进度条: {
        auto* bar = new BlockProgressBar(client_);
        bar->setRange(0, kProgressStartMaximum);
        bar->setValue(0);
        bar->setAccessibleName(qt_text(kProgressBarName));
        w = bar;
        break;
      }
      case 控件类型::复选框:
        w = new QCheckBox(qt_text(control.text), client_);
        break;
    }
    w->setObjectName(qt_text(control.name));
    w->setGeometry(control.left, control.top, control.width, control.height);
    w->setEnabled(control.enabled);
    widgets_[static_cast<std::size_t>(control.id)] = w;
  }
  announcement_ = new Announcement(this);
  for (std::size_t i = 0; i + 1 < kTabOrder.size(); ++i)
    setTabOrder(widget(kTabOrder[i]), widget(kTabOrder[i + 1]));
  const auto eligible = [this](控件 c) { return widget(c)->isEnabled(); };
  if (const auto first = next_in_tab_order(std::nullopt, true, eligible))
    widget(*first)->setFocus(Qt::OtherFocusReason);
}

// Once per listing that found files: the list's description says how many, and a screen reader is
// told so, whether or not a message (folders that could not be read) came before. A listing that
// found none has said so in its message.
void 启动窗口::listing_ended() {
  const int count = list_model_->count();
  if (count == 0) return;
  const QString listed =
      qt_text(kScanUnreadBefore) + QString::number(count) + qt_text(kListedAfter);
  widget(控件::列表框1)->setAccessibleDescription(listed);
  static_cast<Announcement*>(announcement_)->say(listed);
}

LabelWidget* 启动窗口::label(控件 id) const {
  return static_cast<LabelWidget*>(widget(id));
}

std::string 启动窗口::caption(控件 id) const {
  return label(id)->caption();
}

void 启动窗口::set_caption(控件 id, const std::string& text) {
  label(id)->set_caption(text);
  // The folder chooser's button says which folder it chose when it takes the focus.
  const auto chooser = id == 控件::标签1   ? 控件::原始目录按钮
                       : id == 控件::标签2 ? 控件::保存到按钮
                                           : 控件::标签3;
  if (chooser != 控件::标签3) widget(chooser)->setAccessibleDescription(label(id)->caption_text());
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
  // Painted now, as the handler keeps the thread busy; but only when the filled part changes, so
  // that a run over many small files does not spend its time drawing the same bar.
  bar->show_value(high > low ? progress_.shown() : low);
  clear_upper_vector_state();
}

int 启动窗口::position(控件) const {
  return progress_.position();
}

int 启动窗口::shown_position() const {
  return static_cast<BlockProgressBar*>(widget(控件::进度条1))->shown_value();
}

void 启动窗口::clear(控件) {
  list_model_->clear();
  widget(控件::列表框1)->setAccessibleDescription(QString());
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
  const QPointer<QWidget> had_focus = focusWidget();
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
  focus_comes_home(this, had_focus);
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
  const QPointer<QWidget> had_focus = focusWidget();
  const QString picked = QFileDialog::getExistingDirectory(this, QString::fromUtf8(prompt.c_str()),
                                                           QString(), QFileDialog::ShowDirsOnly);
  focus_comes_home(this, had_focus);
  if (picked.isEmpty()) return {};
  // The chooser gives the root as "/" and every other folder without a trailing separator.
  return bytes_of(picked);
}

void 启动窗口::move_focus(bool forward) {
  std::optional<控件> current;
  for (const ControlRow& control : kControls)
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
  // The window system gave this window the keyboard while a dialog over it was still going: Qt
  // then activates no widget and hears of no later change, and keys would go nowhere. Once the
  // focus has been handled, the window is made active if that was so.
  if (event->type() == QEvent::FocusIn && watched == windowHandle()) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow() &&
              !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            QApplication::setActiveWindow(this);
        },
        Qt::QueuedConnection);
    return false;
  }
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
