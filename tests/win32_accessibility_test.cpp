// The Win32 window through the eyes of assistive technology and in other colour schemes: the
// labels' accessible objects (oleacc, as a screen reader reaches them), the progress bar's value
// changes counted by an out-of-context event hook during a long run, the focus after each dialog,
// and the labels' text pixels read back from the screen in the light scheme and in a black
// high-contrast scheme, with visual styles on and off.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>
#include <uxtheme.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system_win32.h"
#include "platform/wide_text_win32.h"
#include "testing/fake_file_system.h"
#include "testing/qt/dialog_doubles.h"
#include "testing/support_win32.h"
#include "window/contract/contrast.h"
#include "window/contract/texts.h"
#include "window/win32/label_control.h"
#include "window/win32/main_window.h"

namespace orvane {
namespace {

using enum 控件;

void pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// COM on the test's thread for as long as a test runs.
struct ComScope {
  ComScope() { ::CoInitialize(nullptr); }
  ~ComScope() { ::CoUninitialize(); }
};

struct Accessible {
  IAccessible* object = nullptr;
  explicit Accessible(HWND h) {
    ::AccessibleObjectFromWindow(h, OBJID_CLIENT, IID_IAccessible,
                                 reinterpret_cast<void**>(&object));
  }
  ~Accessible() {
    if (object) object->Release();
  }
  static VARIANT self() {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
  }
  // A text property read through `get`, empty when there is none.
  template <typename Get>
  std::string text(Get get) const {
    BSTR b = nullptr;
    if (!object || FAILED((object->*get)(self(), &b)) || !b) return {};
    std::string s = utf8_from(b);
    ::SysFreeString(b);
    return s;
  }
  std::string name() const { return text(&IAccessible::get_accName); }
  std::string description() const { return text(&IAccessible::get_accDescription); }
  std::string value() const { return text(&IAccessible::get_accValue); }
  long role() const {
    VARIANT r;
    ::VariantInit(&r);
    if (!object || FAILED(object->get_accRole(self(), &r)) || r.vt != VT_I4) return -1;
    return r.lVal;
  }
};

struct Win32Accessibility : ::testing::Test {
  ComScope com;
  Win32FileSystem fs;
  启动窗口 window{::GetModuleHandleA(nullptr), fs};
  testing::DialogDoubles dialogs;

  void SetUp() override {
    ASSERT_NE(window.window(), nullptr);
    dialogs.install(window);
    window.show();
    ::SetForegroundWindow(window.window());
    pump();
  }
  void click(控件 c) { ::SendMessageW(window.control(c), BM_CLICK, 0, 0); }
};

// Each path label is static text named by what it holds from the start, then by the chosen
// path, while its caption stays exactly the path; the chooser button describes the choice where
// the system keeps accessible properties.
TEST_F(Win32Accessibility, PathLabelsAreStaticTextNamedByWhatTheyHold) {
  struct Case {
    控件 label, chooser;
    std::string_view holds;
    std::string path;
  };
  const Case cases[] = {
      {标签1, 原始目录按钮, kSourceLabelName, "D:\\照片\\2024"},
      {标签2, 保存到按钮, kDestinationLabelName, "E:\\"},
  };
  const Accessible credit(window.control(标签3));
  EXPECT_EQ(credit.role(), ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(credit.name(), kCreditLine);
  for (const Case& c : cases) {
    const std::string before = std::string(c.holds) + "：" + std::string(kNotChosen);
    {
      const Accessible label(window.control(c.label));
      ASSERT_NE(label.object, nullptr) << row_of(c.label).name;
      EXPECT_EQ(label.role(), ROLE_SYSTEM_STATICTEXT) << row_of(c.label).name;
      EXPECT_EQ(label.name(), before) << row_of(c.label).name;
    }
    if (c.label == 标签2) window.set_disabled(保存到按钮, 0);
    dialogs.picks = {c.path};
    click(c.chooser);
    EXPECT_EQ(window.caption(c.label), c.path) << "the caption stays the path alone";
    EXPECT_EQ(utf8_from(testing::window_text(window.control(c.label))), c.path);
    const Accessible label(window.control(c.label));
    EXPECT_EQ(label.role(), ROLE_SYSTEM_STATICTEXT) << row_of(c.label).name;
    EXPECT_EQ(label.name(), std::string(c.holds) + "：" + c.path) << row_of(c.label).name;
    // A cancelled choice empties the label, and the name says so again.
    dialogs.picks = {""};
    click(c.chooser);
    EXPECT_EQ(Accessible(window.control(c.label)).name(), before) << row_of(c.label).name;
  }
}

// The description the chooser button carries: only where the system's accessibility layer
// keeps properties set through IAccPropServices (Windows does; the test says when it does not).
TEST_F(Win32Accessibility, ChooserButtonsDescribeTheChosenPath) {
  IAccPropServices* services = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services))))
    GTEST_SKIP() << "no IAccPropServices on this system";
  const HRESULT kept = services->SetHwndPropStr(window.control(选择框1), OBJID_CLIENT, CHILDID_SELF,
                                                PROPID_ACC_DESCRIPTION, L"probe");
  services->Release();
  if (FAILED(kept))
    GTEST_SKIP() << "IAccPropServices::SetHwndPropStr fails here: 0x" << std::hex << kept;
  dialogs.picks = {"D:\\照片"};
  click(原始目录按钮);
  EXPECT_EQ(Accessible(window.control(原始目录按钮)).description(), "D:\\照片");
}

// Counts the progress bar's value changes from a thread of its own, through an out-of-context
// hook, as a screen reader in another process hears them.
class ValueChanges {
 public:
  explicit ValueChanges(HWND bar) : bar_(bar) {
    watcher_ = std::thread([this] {
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
      instance_ = this;
      const HWINEVENTHOOK hook =
          ::SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &heard,
                            ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
      ready_ = hook != nullptr;
      thread_id_ = ::GetCurrentThreadId();
      started_ = true;
      while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
      if (hook) ::UnhookWinEvent(hook);
    });
    while (!started_) ::Sleep(1);
  }
  ~ValueChanges() { stop(); }
  bool ready() const { return ready_; }
  // Ends the watch once the events raised so far have arrived.
  int stop() {
    if (watcher_.joinable()) {
      ::Sleep(500);
      ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
      watcher_.join();
    }
    return count_;
  }

 private:
  static void CALLBACK heard(HWINEVENTHOOK, DWORD, HWND h, LONG object, LONG, DWORD, DWORD) {
    if (h == instance_->bar_ && object == OBJID_CLIENT) ++instance_->count_;
  }
  static inline ValueChanges* instance_ = nullptr;

  HWND bar_;
  std::thread watcher_;
  std::atomic<bool> started_{false}, ready_{false};
  std::atomic<int> count_{0};
  DWORD thread_id_ = 0;
};

// The changes of the position the bar shows, counted inside it: each is a moment at which the
// system's progress bar raises EVENT_OBJECT_VALUECHANGE (Windows' does; Wine's raises none).
class ShownChanges {
 public:
  explicit ShownChanges(HWND bar) : bar_(bar) {
    last_ = static_cast<int>(::SendMessageW(bar, PBM_GETPOS, 0, 0));
    ::SetWindowSubclass(bar, &count, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  ~ShownChanges() { ::RemoveWindowSubclass(bar_, &count, 1); }
  int changes() const { return changes_; }
  int last() const { return last_; }

 private:
  static LRESULT CALLBACK count(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    const LRESULT r = ::DefSubclassProc(h, m, wp, lp);
    auto* s = reinterpret_cast<ShownChanges*>(self);
    const int now = static_cast<int>(::DefSubclassProc(h, PBM_GETPOS, 0, 0));
    if (now != s->last_) {
      ++s->changes_;
      s->last_ = now;
    }
    return r;
  }
  HWND bar_;
  int last_ = 0, changes_ = 0;
};

// A run tells its progress at most once per whole percent and once per kProgressTellInterval,
// whichever is fewer, and yet often enough to be seen moving, and ends with the bar full: a short
// run and one of 100,000 items (on an in-memory file system: what is counted is the window's).
// Each time the window gives the bar a position, the bar's shown position changes twice (one past
// it, then to it: see apply_progress), and once more at the start.
TEST(Win32ProgressTold, ARunTellsItsProgressSeldomAndEndsFull) {
  for (const int items : {300, 100000}) {
    SCOPED_TRACE(std::to_string(items) + " items");
    testing::FakeFileSystem fake({.case_insensitive = true});
    fake.folder("C:", false);
    fake.folder("C:\\src");
    fake.folder("C:\\dst");
    启动窗口 window(::GetModuleHandleA(nullptr), fake);
    ASSERT_NE(window.window(), nullptr);
    testing::DialogDoubles dialogs;
    dialogs.install(window);
    window.show();
    pump();
    ::SendMessageW(window.control(列表框1), WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < items; ++i) {
      const std::string path = "C:\\src\\f" + std::to_string(i) + (i % 2 ? ".txt" : ".jpg");
      fake.file(path);
      window.add_item(列表框1, path);
    }
    ::SendMessageW(window.control(列表框1), WM_SETREDRAW, TRUE, 0);
    dialogs.picks = {"C:\\dst"};
    window.set_disabled(保存到按钮, 0);
    ::SendMessageW(window.control(保存到按钮), BM_CLICK, 0, 0);
    ASSERT_EQ(window.caption(标签2), "C:\\dst");

    HWND bar = window.control(进度条1);
    ValueChanges changes(bar);
    ASSERT_TRUE(changes.ready()) << "no event hook";
    // One event of the test's own: the hook hears what is raised.
    ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, bar, OBJID_CLIENT, CHILDID_SELF);
    ShownChanges shown(bar);
    const ULONGLONG start = ::GetTickCount64();
    ::SendMessageW(window.control(开始分类按钮), BM_CLICK, 0, 0);
    const auto intervals =
        static_cast<int>((::GetTickCount64() - start) / 启动窗口::kProgressTellInterval);
    pump();
    const int told = changes.stop() - 1;
    ASSERT_EQ(dialogs.messages, std::vector<std::string>{std::string(kMessageDone)});
    const int at_most = 2 * (std::min(100, intervals + 1) + 2) + 1;
    EXPECT_LE(shown.changes(), at_most) << "changes of the shown position";
    EXPECT_GE(shown.changes(), 2 * std::min(50, intervals / 2)) << "the bar advances visibly";
    // Wine 8 delivers no event to such a hook, not even the test's own: there the changes
    // counted inside the bar stand for what Windows raises.
    if (told >= 0) {
      EXPECT_LE(told, at_most) << "value changes heard";
    }
    const int high = static_cast<int>(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
    EXPECT_EQ(high, std::min(items, ProgressValues::kLimit));
    EXPECT_EQ(window.shown_position(), high) << "the bar ends full";
    EXPECT_EQ(shown.last(), high);
    std::cout << items << " items in " << intervals << " intervals: " << shown.changes()
              << " changes of the shown position, "
              << (told >= 0 ? std::to_string(told) : std::string("no")) << " value changes heard\n";
  }
}

// The colour each label takes from the table, the theme and the face: the table's in a light
// scheme, the theme's where high contrast is on (even where the table's would read) or the face is
// dark, and black or white where the theme's own colour does not read either. What the system's
// high-contrast flag chooses is decided here, since Wine reports it off whatever it is set to.
TEST(Win32LabelColours, TableInTheLightSchemeThemeInHighContrastOrOnADarkFace) {
  constexpr Rgb white{255, 255, 255}, black{0, 0, 0}, grey{240, 240, 240}, navy{0, 0, 128},
      yellow{255, 255, 0}, purple{128, 0, 128}, dark_grey{32, 32, 32};
  struct Case {
    const char* scheme;
    Rgb table, theme, face;
    bool high_contrast;
    Rgb expected;
  };
  const Case cases[] = {
      {"light, label", kLabelColour, black, grey, false, kLabelColour},
      {"light, credit line (theme's link grey)",
       kCreditColour,
       {224, 224, 224},
       grey,
       false,
       kCreditColour},
      {"high contrast white, credit line", kCreditColour, purple, white, true, purple},
      {"high contrast white, label", kLabelColour, black, white, true, black},
      {"high contrast black, label", kLabelColour, white, black, true, white},
      {"high contrast black, credit line", kCreditColour, yellow, black, true, yellow},
      {"dark face without the flag, label", kLabelColour, white, dark_grey, false, white},
      {"dark face without the flag, credit line",
       kCreditColour,
       {0, 120, 215},
       dark_grey,
       false,
       white},
      {"high contrast, theme colour unreadable", kCreditColour, navy, black, true, white},
  };
  for (const Case& c : cases) {
    const Rgb got = themed_text_colour(c.table, c.theme, c.face, c.high_contrast);
    EXPECT_EQ(got, c.expected) << c.scheme;
    EXPECT_GE(contrast_ratio(got, c.face), kMinimumContrast) << c.scheme;
  }
}

// The colour of the pixels of `h`'s client area, as the screen shows them once the messages that
// have arrived are handled.
std::map<COLORREF, int> screen_colours(HWND h) {
  RECT r;
  ::GetClientRect(h, &r);
  pump();
  ::UpdateWindow(h);  // what was invalidated, no more: the window repaints by itself
  HDC dc = ::GetDC(h);
  std::map<COLORREF, int> colours;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) ++colours[::GetPixel(dc, x, y)];
  ::ReleaseDC(h, dc);
  return colours;
}

// The text's colour among `colours`: the one of all but the background's farthest from it.
struct TextPixels {
  Rgb background, text;
  int count;     // pixels in the text's colour
  int readable;  // pixels that read at least kMinimumContrast against the background
};
TextPixels text_pixels(const std::map<COLORREF, int>& colours) {
  COLORREF background = 0;
  int most = -1;
  for (const auto& [c, n] : colours)
    if (n > most) most = n, background = c;
  TextPixels t{rgb_of(background), rgb_of(background), 0, 0};
  double farthest = 1.0;
  for (const auto& [c, n] : colours) {
    const double ratio = contrast_ratio(rgb_of(c), t.background);
    if (c != background && ratio > farthest) farthest = ratio, t.text = rgb_of(c);
  }
  for (const auto& [c, n] : colours) {
    if (rgb_of(c) == t.text) t.count = n;
    if (contrast_ratio(rgb_of(c), t.background) >= kMinimumContrast) t.readable += n;
  }
  return t;
}

// Writes what the screen shows of the client area of `h` to the 24-bit BMP file at `path` (a
// picture for the documentation).
bool save_screen_of(HWND h, const char* path) {
  RECT r;
  ::GetClientRect(h, &r);
  ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as the file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  ::BitBlt(dc, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  const DWORD row = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  info.bmiHeader.biSizeImage = row * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + info.bmiHeader.biSizeImage;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  bytes.append(static_cast<const char*>(bits), info.bmiHeader.biSizeImage);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  return testing::write_file(path, bytes);
}

// A colour scheme set for the session (SetSysColors, as the system broadcasts it), the former one
// set back at the end.
class SchemeScope {
 public:
  SchemeScope(const std::vector<std::pair<int, COLORREF>>& scheme) {
    for (const auto& [index, colour] : scheme) {
      indices_.push_back(index);
      before_.push_back(::GetSysColor(index));
      after_.push_back(colour);
    }
    ::SetSysColors(static_cast<int>(indices_.size()), indices_.data(), after_.data());
  }
  ~SchemeScope() {
    ::SetSysColors(static_cast<int>(indices_.size()), indices_.data(), before_.data());
  }

 private:
  std::vector<int> indices_;
  std::vector<COLORREF> before_, after_;
};

// The light scheme shows the table's colours exactly; a black high-contrast scheme, applied while
// the window runs, turns every label's text to one that reads at least 4.5:1 against the face,
// with visual styles on and off. With ORVANE_HIGH_CONTRAST_SHOT set to a path, the window in that
// scheme is written there as a BMP picture.
TEST_F(Win32Accessibility, LabelsReadInTheLightAndInABlackHighContrastScheme) {
  window.set_caption(标签1, "C:\\Windows\\照片");
  window.set_caption(标签2, "E:\\分类");
  pump();
  ASSERT_LT(contrast_ratio(rgb_of(::GetSysColor(COLOR_BTNFACE)), {255, 255, 255}), 1.5)
      << "the test starts in a light scheme";
  struct Light {
    控件 label;
    Rgb exact;
  };
  for (const Light& l :
       {Light{标签1, kLabelColour}, Light{标签2, kLabelColour}, Light{标签3, kCreditColour}}) {
    const auto colours = screen_colours(window.control(l.label));
    EXPECT_GT(colours.count(colorref_of(l.exact)) ? colours.at(colorref_of(l.exact)) : 0, 10)
        << row_of(l.label).name << ": no pixel in the table's colour";
  }
  const SchemeScope black({{COLOR_BTNFACE, RGB(0, 0, 0)},
                           {COLOR_BTNTEXT, RGB(255, 255, 255)},
                           {COLOR_WINDOW, RGB(0, 0, 0)},
                           {COLOR_WINDOWTEXT, RGB(255, 255, 255)},
                           {COLOR_HOTLIGHT, RGB(255, 255, 0)},
                           {COLOR_3DFACE, RGB(0, 0, 0)}});
  for (const bool styles : {true, false}) {
    ::SetThemeAppProperties(styles ? STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS
                                   : STAP_ALLOW_NONCLIENT);
    ::SendMessageW(window.window(), WM_THEMECHANGED, 0, 0);
    pump();
    for (控件 label : {标签1, 标签2, 标签3}) {
      const TextPixels t = text_pixels(screen_colours(window.control(label)));
      EXPECT_EQ(t.background, (Rgb{0, 0, 0})) << row_of(label).name;
      EXPECT_GT(t.readable, 10) << row_of(label).name << ": no text drawn";
      EXPECT_GE(contrast_ratio(t.text, t.background), kMinimumContrast)
          << row_of(label).name << " with visual styles " << (styles ? "on" : "off");
    }
    if (const char* shot = std::getenv("ORVANE_HIGH_CONTRAST_SHOT"); shot && styles) {
      EXPECT_TRUE(save_screen_of(window.window(), shot)) << shot;
    }
  }
  ::SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS);
}

// Whichever dialog the window opens and however it is closed (OK, Esc, the close box), the window
// is active again afterwards with the focus on the control that had it.
TEST(Win32FocusComesHome, AfterEachDialogHoweverItWasClosed) {
  ComScope com;
  Win32FileSystem fs;
  启动窗口 window(::GetModuleHandleA(nullptr), fs);
  ASSERT_NE(window.window(), nullptr);
  window.show();
  ::SetForegroundWindow(window.window());
  pump();  // a WM_QUIT left by an earlier window would end a dialog's loop at once
  enum class Dialog { message, details, browser };
  struct Close {
    const char* how;
    UINT message;
    WPARAM wp;
  };
  const Close closes[] = {{"OK", WM_COMMAND, IDOK},
                          {"Esc", WM_COMMAND, IDCANCEL},
                          {"close box", WM_SYSCOMMAND, SC_CLOSE}};
  const DWORD thread = ::GetCurrentThreadId();
  for (const Dialog dialog : {Dialog::message, Dialog::details, Dialog::browser}) {
    for (const Close& close : closes) {
      const 控件 had = dialog == Dialog::browser ? 列表框1 : 选择框1;
      ::SetFocus(window.control(had));
      ASSERT_EQ(::GetFocus(), window.control(had));
      std::atomic<bool> closed{false};
      std::thread closer([&] {
        for (int i = 0; i < 200 && !closed; ++i) {
          ::Sleep(50);
          const HWND box = testing::find_own_dialog(thread);
          if (!box || !::IsWindowVisible(box)) continue;
          ::Sleep(100);
          ::PostMessageW(box, close.message, close.wp, 0);
          closed = true;
        }
      });
      if (dialog == Dialog::browser) {
        window.browse_for_folder(std::string(kPromptSource));
      } else {
        window.message_box("message", dialog == Dialog::details ? "one\ntwo" : "");
      }
      closer.join();
      pump();
      const char* what[] = {"message box", "details box", "folder browser"};
      SCOPED_TRACE(std::string(what[static_cast<int>(dialog)]) + " closed by " + close.how);
      ASSERT_TRUE(closed);
      EXPECT_EQ(::GetActiveWindow(), window.window());
      EXPECT_TRUE(::IsWindowEnabled(window.window()));
      EXPECT_EQ(::GetFocus(), window.control(had));
    }
  }
}

}  // namespace
}  // namespace orvane
