// The Qt window against the control table, its keyboard handling, the credit label and the
// whole workflow through its buttons.
#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QImage>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

#include "platform/file_system.h"
#include "testing/qt/dialog_doubles.h"
#include "testing/support_posix.h"
#include "window/contract/contrast.h"
#include "window/contract/texts.h"
#include "window/qt/block_progress_bar.h"
#include "window/qt/label_widget.h"
#include "window/qt/main_window.h"

namespace orvane {
namespace {

using enum 控件;

// Catches the file addresses the program hands to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
  UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

// The page the credit line opens: the copy the build put beside this test program.
QUrl credit_page_url() {
  return QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                             QString::fromUtf8(kCreditPage.data(), kCreditPage.size()));
}

struct QtWindow : ::testing::Test {
  std::unique_ptr<FileSystem> fs = make_system_file_system();
  启动窗口 window{*fs};
  testing::DialogDoubles dialogs;
  std::vector<std::string>& picks = dialogs.picks;
  std::vector<std::string>& messages = dialogs.messages;

  void SetUp() override {
    dialogs.install(window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  QWidget* focused() { return QApplication::focusWidget(); }
  void click(控件 c) { static_cast<QPushButton*>(window.widget(c))->click(); }
};

TEST_F(QtWindow, ControlsStandAsTheTableSays) {
  EXPECT_EQ(window.windowTitle().toStdString(), kWindowCaption);
  // Outer size, frame included; the client area gives up what the frame takes (fitted once the
  // window manager's frame is known).
  const QSize outer(kWindowWidth, kWindowHeight);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().size() == outer; }))
      << window.frameGeometry().width() << "x" << window.frameGeometry().height();
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the frame does not resize";
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  for (const ControlRow& s : kControls) {
    QWidget* w = window.widget(s.id);
    ASSERT_NE(w, nullptr) << s.name;
    EXPECT_EQ(w->geometry(), QRect(s.left, s.top, s.width, s.height)) << s.name;
    EXPECT_EQ(w->isEnabled(), s.enabled) << s.name;
    EXPECT_TRUE(w->isVisible()) << s.name;
    const QString text = QString::fromUtf8(s.text.data(), static_cast<qsizetype>(s.text.size()));
    switch (s.kind) {
      case 控件类型::按钮:
        EXPECT_TRUE(qobject_cast<QPushButton*>(w)) << s.name;
        EXPECT_EQ(static_cast<QPushButton*>(w)->text(), text) << s.name;
        EXPECT_FALSE(static_cast<QPushButton*>(w)->isDefault());
        break;
      case 控件类型::标签:
        EXPECT_TRUE(dynamic_cast<LabelWidget*>(w)) << s.name;
        EXPECT_EQ(window.caption(s.id), s.text) << s.name;
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << s.name;
        break;
      case 控件类型::列表框: {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->model()->rowCount(), 0);
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(view->textElideMode(), Qt::ElideNone);
        break;
      }
      case 控件类型::进度条: {
        auto* bar = qobject_cast<QProgressBar*>(w);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_FALSE(bar->isTextVisible());
        break;
      }
      case 控件类型::复选框:
        EXPECT_TRUE(qobject_cast<QCheckBox*>(w)) << s.name;
        EXPECT_EQ(static_cast<QCheckBox*>(w)->text(), text);
        EXPECT_FALSE(static_cast<QCheckBox*>(w)->isChecked());
        break;
    }
  }
}

TEST_F(QtWindow, TabFollowsTheTabOrderSkippingDisabledButtons) {
  EXPECT_EQ(focused(), window.widget(原始目录按钮));
  const auto walk = [&](Qt::Key key, Qt::KeyboardModifiers mods, int steps) {
    std::vector<QWidget*> seen;
    for (int i = 0; i < steps; ++i) {
      QTest::keyClick(focused(), key, mods);
      seen.push_back(focused());
    }
    return seen;
  };
  const auto w = [&](控件 c) { return window.widget(c); };
  EXPECT_EQ(walk(Qt::Key_Tab, Qt::NoModifier, 3),
            (std::vector<QWidget*>{w(列表框1), w(选择框1), w(原始目录按钮)}));
  EXPECT_EQ(walk(Qt::Key_Backtab, Qt::ShiftModifier, 3),
            (std::vector<QWidget*>{w(选择框1), w(列表框1), w(原始目录按钮)}));
  for (控件 c : {提取文件名按钮, 保存到按钮, 开始分类按钮}) window.set_disabled(c, 0);
  EXPECT_EQ(walk(Qt::Key_Tab, Qt::NoModifier, 6),
            (std::vector<QWidget*>{w(列表框1), w(开始分类按钮), w(选择框1), w(保存到按钮),
                                   w(提取文件名按钮), w(原始目录按钮)}));
}

TEST_F(QtWindow, FocusComesBackWhenTheWindowIsActivatedAgain) {
  window.widget(选择框1)->setFocus();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(focused(), window.widget(选择框1));
}

TEST_F(QtWindow, SpaceClicksTheFocusedButton) {
  const std::string chosen = "/";
  picks = {chosen};
  ASSERT_EQ(focused(), window.widget(原始目录按钮));
  QTest::keyClick(focused(), Qt::Key_Space);
  EXPECT_EQ(window.caption(标签1), chosen);
  EXPECT_TRUE(window.widget(提取文件名按钮)->isEnabled());
}

TEST_F(QtWindow, EnterDoesNothingAndEscFromTheListBoxCloses) {
  window.widget(列表框1)->setFocus();
  QTest::keyClick(window.widget(列表框1), Qt::Key_Return);
  EXPECT_TRUE(window.isVisible());
  QTest::keyClick(window.widget(列表框1), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(QtWindow, CreditLabelOpensItsPageOncePerDoubleClickEvenWhenEmpty) {
  UrlCatcher catcher;
  QWidget* credit = window.widget(标签3);
  // A double click arrives as press, release, double click, release.
  const QPoint at(300, 20);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, credit->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(credit, &event);
  }
  EXPECT_EQ(catcher.opened.size(), 1);
  window.set_caption(标签3, "");
  QTest::mouseClick(credit, Qt::LeftButton, Qt::NoModifier, QPoint(370, 30));
  QTest::mouseClick(credit, Qt::RightButton);
  QTest::mouseClick(window.widget(标签1), Qt::LeftButton);
  QTest::mouseClick(window.widget(标签2), Qt::LeftButton);
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0], credit_page_url());
  EXPECT_EQ(catcher.opened[1], credit_page_url());
}

// What a screen reader is told about a control.
QAccessibleInterface* accessible(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w);
}
std::string accessible_name(QWidget* w) {
  QAccessibleInterface* iface = accessible(w);
  return iface ? iface->text(QAccessible::Name).toStdString() : "<no accessible interface>";
}

TEST_F(QtWindow, AssistiveTechnologyReadsEveryControlAndTheChosenFolders) {
  const auto w = [&](控件 c) { return window.widget(c); };
  struct Case {
    控件 id;
    std::string_view name;
    QAccessible::Role role;
  };
  for (const Case& c : std::initializer_list<Case>{
           {原始目录按钮, "选择原始目录", QAccessible::Button},
           {提取文件名按钮, "提取文件名", QAccessible::Button},
           {保存到按钮, "保存到...", QAccessible::Button},
           {开始分类按钮, "立即开始分类", QAccessible::Button},
           {选择框1, row_of(选择框1).text, QAccessible::CheckBox},
           {列表框1, kListBoxName, QAccessible::Table},
           {进度条1, kProgressBarName, QAccessible::ProgressBar},
           {标签1, "原始目录：尚未选择", QAccessible::StaticText},
           {标签2, "保存到：尚未选择", QAccessible::StaticText},
           {标签3, kCreditLine, QAccessible::Link},
       }) {
    const std::string_view label = row_of(c.id).name;
    ASSERT_NE(accessible(w(c.id)), nullptr) << label;
    EXPECT_EQ(accessible_name(w(c.id)), c.name) << label;
    EXPECT_EQ(accessible(w(c.id))->role(), c.role) << label;
  }

  // The window is a frame named by its title.
  ASSERT_NE(accessible(&window), nullptr);
  EXPECT_EQ(accessible(&window)->role(), QAccessible::Window);
  EXPECT_EQ(accessible(&window)->text(QAccessible::Name).toStdString(), kWindowCaption);

  // The folder labels read what they hold and what was chosen, as it stands: "&" included; each
  // chooser button carries its folder in its description. The list's description counts what was
  // listed.
  const auto description = [&](控件 c) {
    return accessible(w(c))->text(QAccessible::Description).toStdString();
  };
  EXPECT_EQ(description(原始目录按钮), "");
  testing::TempDir src, dst;
  testing::make_dirs(src / "照片 & 文档");
  testing::write_file(src / "照片 & 文档/a.txt", "a");
  testing::write_file(src / "照片 & 文档/b.txt", "b");
  picks = {src / "照片 & 文档", dst.path(), ""};
  click(原始目录按钮);
  EXPECT_EQ(accessible_name(w(标签1)), "原始目录：" + src / "照片 & 文档");
  EXPECT_EQ(description(原始目录按钮), src / "照片 & 文档");
  EXPECT_EQ(description(列表框1), "");
  click(提取文件名按钮);
  EXPECT_EQ(description(列表框1), "已列出 2 个文件");
  click(保存到按钮);
  EXPECT_EQ(accessible_name(w(标签2)), "保存到：" + dst.path());
  EXPECT_EQ(description(保存到按钮), dst.path());
  // A cancelled choice forgets the folder, and so does the button.
  click(保存到按钮);
  EXPECT_EQ(accessible_name(w(标签2)), "保存到：尚未选择");
  EXPECT_EQ(description(保存到按钮), "");

  // The credit line: pressed through its accessible action it opens the page; emptied, it reads
  // nothing and is still a link.
  UrlCatcher catcher;
  QAccessibleActionInterface* actions = accessible(w(标签3))->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_EQ(catcher.opened[0], credit_page_url());
  window.set_caption(标签3, "");
  EXPECT_EQ(accessible_name(w(标签3)), "");
  EXPECT_EQ(accessible(w(标签3))->role(), QAccessible::Link);
}

// Records the fill each paint of the progress bar drew.
class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(BlockProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(bar_->filled_width());
    return false;
  }
  std::vector<int> painted;

 private:
  BlockProgressBar* bar_;
};

// A handler holds the thread, so the bar is painted by set_position itself: at once each time the
// part it fills changes, and not on a step that leaves it as it was.
TEST_F(QtWindow, ProgressBarIsPaintedExactlyWhenItsFilledPartChanges) {
  auto* bar = static_cast<BlockProgressBar*>(window.widget(进度条1));
  PaintWatcher watcher(bar);
  bar->repaint();
  ASSERT_EQ(watcher.painted.size(), 1u);
  int shown = watcher.painted.back();  // the fill last painted
  for (const int maximum : {10000, 997, 7}) {
    window.set_maximum(进度条1, maximum);
    if (!watcher.painted.empty()) shown = watcher.painted.back();
    for (int position = 0; position <= maximum; ++position) {
      const std::size_t paints = watcher.painted.size();
      window.set_position(进度条1, position);
      const int fill = bar->filled_width();
      ASSERT_EQ(watcher.painted.size() - paints, fill != shown ? 1u : 0u)
          << "maximum " << maximum << ", position " << position << ", fill " << shown << " -> "
          << fill;
      shown = fill;
    }
    EXPECT_EQ(shown, bar->width() - 4) << "a full bar fills its inside";
  }
}

// What assistive technology is told of the progress bar's value: QProgressBar tells it of each
// value it takes, as it emits valueChanged.
struct ValueEvents {
  explicit ValueEvents(QWidget* bar) {
    QObject::connect(static_cast<QProgressBar*>(bar), &QProgressBar::valueChanged, &receiver,
                     [this](int v) { told.push_back(v); });
  }
  QObject receiver;
  std::vector<int> told;
};

// A long run paints its bar as it goes, but tells a screen reader of its value only now and then:
// at most once per interval and per whole percent, and always the end; asked meanwhile, the bar's
// value is the value shown.
TEST_F(QtWindow, ProgressBarTellsItsValueSeldomAndAlwaysTheEnd) {
  ASSERT_NE(accessible(window.widget(进度条1)), nullptr);
  QAccessibleValueInterface* value = accessible(window.widget(进度条1))->valueInterface();
  ASSERT_NE(value, nullptr);
  for (const int items : {100000, 150, 3}) {
    SCOPED_TRACE(items);
    ValueEvents events(window.widget(进度条1));
    window.set_position(进度条1, 0);
    window.set_maximum(进度条1, items);
    const auto start = std::chrono::steady_clock::now();
    for (int done = 1; done <= items; ++done) {
      window.set_position(进度条1, ProgressValues::position_for(done, items));
      if (done == items / 2) {
        EXPECT_EQ(value->currentValue().toInt(), window.shown_position());
        // Some time passes, as in a run over larger files.
        std::this_thread::sleep_for(kValueNotifyInterval);
      }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    const auto intervals = took / kValueNotifyInterval;
    ASSERT_FALSE(events.told.empty());
    EXPECT_EQ(events.told.back(), window.shown_position()) << "the end was not told";
    EXPECT_EQ(value->currentValue().toInt(), window.shown_position());
    // The reset and the end, plus one per interval that passed, and never more than one per
    // percent.
    EXPECT_LE(events.told.size(), static_cast<std::size_t>(std::min<long long>(intervals, 100)) + 2)
        << events.told.size() << " values told in " << intervals << " intervals";
    if (items >= 100) {
      EXPECT_GE(events.told.size(), 3u) << "the value was told only at the ends";
    }
  }
}

// The labels keep the control table's colours where they read, and take the palette's text and
// link colours where it is dark; a change of palette while the window is up repaints them.
TEST_F(QtWindow, LabelsReadInALightAndInADarkPalette) {
  window.set_caption(标签1, "/媒体/照片");
  const auto colours_of = [&](控件 c) {
    auto* l = static_cast<LabelWidget*>(window.widget(c));
    const QImage image = l->grab().toImage();
    std::set<QRgb> found;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) found.insert(image.pixel(x, y) & 0xffffff);
    return std::pair{found, l->palette().color(QPalette::Button).rgb() & 0xffffff};
  };
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Button, QColor(53, 53, 53));
  dark.setColor(QPalette::Window, QColor(53, 53, 53));
  dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
  dark.setColor(QPalette::Link, QColor(128, 170, 255));
  struct Case {
    const char* what;
    QPalette palette;
    QRgb label, credit;
  };
  for (const Case& c :
       {Case{"light", light, 0x000000, 0x0000ff}, Case{"dark", dark, 0xeeeeec, 0x80aaff}}) {
    QApplication::setPalette(c.palette);
    QCoreApplication::processEvents();
    for (const auto& [id, colour] : {std::pair{标签1, c.label}, std::pair{标签3, c.credit}}) {
      const auto [found, face] = colours_of(id);
      // Antialiased edges blend the two: the text's own colour is there, and no other text colour
      // that reads below the mark.
      EXPECT_TRUE(found.count(colour))
          << c.what << " " << row_of(id).name << ": no pixel of " << std::hex << colour;
      const QColor text(colour), background(face);
      EXPECT_GE(contrast_ratio({text.red(), text.green(), text.blue()},
                               {background.red(), background.green(), background.blue()}),
                kMinimumContrast)
          << c.what;
    }
  }
  QApplication::setPalette(light);
}

// Qt's translation for a right-to-left language would turn the application around; the window
// stays as it is, its texts painted left to right ("保存到..." not "...保存到").
TEST_F(QtWindow, ARightToLeftTranslationLeavesTheWindowAsItIs) {
  window.set_caption(标签1, "/媒体/照片");
  const QImage before = window.grab().toImage();
  QTranslator arabic;
  ASSERT_TRUE(
      arabic.load(QStringLiteral("qt_ar"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      << "Qt's translations (qt6-translations-l10n) are missing";
  QCoreApplication::installTranslator(&arabic);
  QCoreApplication::processEvents();
  const QImage after = window.grab().toImage();
  QCoreApplication::removeTranslator(&arabic);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_TRUE(after == before) << "the window changed under a right-to-left translation";
}

// While a handler keeps itself alive, posted work of the window's own is done at most once per
// interval, however often it is called, and no timer fires: whatever a timer would do (a button's
// animated click, a dialog's delayed step) waits until the handler has returned.
TEST_F(QtWindow, KeepAliveActsAtMostOncePerIntervalAndFiresNoTimer) {
  QObject receiver;
  int delivered = 0;
  const auto post = [&] {
    QMetaObject::invokeMethod(
        &receiver, [&] { ++delivered; }, Qt::QueuedConnection);
  };
  bool timer_fired = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] { timer_fired = true; });
  timer.start(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const auto first = std::chrono::steady_clock::now();
  post();
  window.keep_alive();
  EXPECT_EQ(delivered, 1);
  EXPECT_FALSE(timer_fired) << "a timer fired while the handler held the thread";
  post();
  window.keep_alive();
  if (std::chrono::steady_clock::now() - first < kKeepAliveInterval) {
    EXPECT_EQ(delivered, 1) << "a second call within the interval did the work again";
  }
  std::this_thread::sleep_for(kKeepAliveInterval);
  window.keep_alive();
  EXPECT_EQ(delivered, 2);
  EXPECT_FALSE(timer_fired);
  // The timer was due all along: it fires once control is back in the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return timer_fired; }));
}

// Whether the upper halves of the AVX registers are in use (XGETBV with ECX 1, bit 2); nothing
// where the processor cannot say.
std::optional<bool> upper_vector_state_in_use() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d) ||
      (a & (1u << 2)) == 0)
    return std::nullopt;
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (low & (1u << 2)) != 0;
#else
  return std::nullopt;
#endif
}

// Qt's raster painting can return with the upper halves of the AVX registers in use (Qt 6.4's
// solid fill does), and every SSE instruction run after that pays for it: a repaint in the middle
// of the scan made the scan of 1,000,000 files 20 % slower. Whenever the window gives the thread
// back to a handler, they are clear: when the handler starts, after a keep-alive pass, and after
// the progress bar has painted itself.
TEST_F(QtWindow, HandlersGetTheThreadBackWithTheUpperVectorStateClear) {
  const auto dirty = [] {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return upper_vector_state_in_use();
  };
  const std::optional<bool> filled = dirty();
  if (!filled) GTEST_SKIP() << "the processor does not say whether the upper halves are in use";
  if (!*filled) GTEST_SKIP() << "Qt's solid fill leaves the upper halves clear here";

  std::optional<bool> in_handler;
  window.replace_dialogs(
      [&](const std::string&) {
        in_handler = upper_vector_state_in_use();
        return std::string();
      },
      [](const std::string&, const std::string&) {});
  dirty();
  click(原始目录按钮);
  ASSERT_TRUE(in_handler.has_value()) << "the folder browser was not asked";
  EXPECT_FALSE(*in_handler) << "the handler started with the upper halves in use";

  // The first keep-alive call of this window acts at once.
  dirty();
  window.keep_alive();
  EXPECT_FALSE(*upper_vector_state_in_use()) << "after a keep-alive pass";

  auto* bar = static_cast<BlockProgressBar*>(window.widget(进度条1));
  window.set_maximum(进度条1, 10);
  const int before = bar->filled_width();
  dirty();
  window.set_position(进度条1, 10);
  ASSERT_NE(bar->filled_width(), before) << "the step did not change the bar";
  EXPECT_FALSE(*upper_vector_state_in_use()) << "after the progress bar painted itself";
}

TEST_F(QtWindow, ChooseExtractAndReadTheListBack) {
  testing::TempDir dir;
  testing::make_dirs(dir / "sub");
  testing::write_file(dir / "a.txt", "a");
  testing::write_file(dir / "sub/b.jpg", "b");
  picks = {dir.path()};
  click(原始目录按钮);
  EXPECT_EQ(window.caption(标签1), dir.path());
  EXPECT_TRUE(window.widget(提取文件名按钮)->isEnabled());
  click(提取文件名按钮);
  EXPECT_EQ(window.item_count(列表框1), 2);
  EXPECT_EQ(window.item_text(列表框1, 0), dir / "a.txt");
  EXPECT_EQ(window.item_text(列表框1, 1), dir / "sub/b.jpg");
  EXPECT_TRUE(window.widget(保存到按钮)->isEnabled());
  QApplication::processEvents();
  EXPECT_EQ(static_cast<QAbstractItemView*>(window.widget(列表框1))->model()->rowCount(), 2);
}

TEST_F(QtWindow, WholeWorkflowCopiesThenMoves) {
  testing::TempDir src, copies, moved;
  testing::make_dirs(src / "deep/er");
  testing::write_file(src / "README", "r");
  testing::write_file(src / "deep/a.JPG", "A");
  testing::write_file(src / "deep/er/b.jpg", "b");
  testing::write_file(src / "deep/er/c.tar.gz", "c");
  const std::vector<std::string> sorted = {"JPG/a.JPG", "README", "gz/c.tar.gz", "jpg/b.jpg"};

  picks = {src.path(), copies.path()};
  click(原始目录按钮);
  click(提取文件名按钮);
  click(保存到按钮);
  ASSERT_TRUE(window.widget(开始分类按钮)->isEnabled());
  click(开始分类按钮);
  EXPECT_EQ(testing::files_under(copies.path()), sorted);
  EXPECT_EQ(testing::files_under(src.path()).size(), 4u) << "copies leave the sources";
  EXPECT_EQ(messages.back(), native_text(kMessageDone));
  EXPECT_EQ(window.position(进度条1), 4);

  picks = {moved.path()};
  click(保存到按钮);
  static_cast<QCheckBox*>(window.widget(选择框1))->setChecked(true);
  click(开始分类按钮);
  EXPECT_EQ(testing::files_under(moved.path()), sorted);
  EXPECT_TRUE(testing::files_under(src.path()).empty()) << "moves take the sources";
  EXPECT_EQ(testing::read_file(moved / "gz/c.tar.gz"), "c");
  EXPECT_EQ(messages.size(), 2u);
}

// A close request from the window system while a handler runs (as a Wayland compositor sends
// it, delivered to the window between the run's steps) is held: the window stays while the run
// and its closing message go on, and closes once the handler has returned. Without a handler the
// same request closes the window at once.
TEST_F(QtWindow, ACloseRequestDuringARunWaitsUntilItsMessageHasBeenRead) {
  testing::TempDir src, dst;
  testing::write_file(src / "a.txt", "a");
  picks = {src.path(), dst.path()};
  click(原始目录按钮);
  click(提取文件名按钮);
  click(保存到按钮);
  const auto ask_to_close = [this] {
    QCloseEvent request;
    QApplication::sendEvent(window.windowHandle(), &request);
    return request.isAccepted();
  };
  bool accepted = true, visible_after = false;
  window.replace_dialogs({}, [&](const std::string& message, const std::string&) {
    messages.push_back(message);
    accepted = ask_to_close();
    visible_after = window.isVisible();
  });
  click(开始分类按钮);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(accepted) << "the request was taken while the run's message showed";
  EXPECT_TRUE(visible_after);
  EXPECT_FALSE(window.isVisible()) << "the held request is carried out after the handler";
  EXPECT_EQ(testing::files_under(dst.path()), std::vector<std::string>{"txt/a.txt"});

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(ask_to_close());
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace orvane

#include "qt_window_test.moc"
