// The message box with details, opened by the window's message_box on the test's thread and read
// and driven from another thread while it is open: it fits the screen at the screen's DPI however
// many details there are, holds every line of them, and closes by key.
#include <gtest/gtest.h>
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system_win32.h"
#include "platform/wide_text_win32.h"
#include "sorting/closing_message.h"
#include "testing/support_win32.h"
#include "window/contract/texts.h"
#include "window/win32/details_box.h"
#include "window/win32/main_window.h"

namespace orvane {
namespace {

using testing::expected_dpi;
using testing::window_text;

RECT screen_rect(HWND h) {
  RECT r;
  ::GetWindowRect(h, &r);
  return r;
}

// The client area of `h` in screen coordinates.
RECT client_on_screen(HWND h) {
  RECT r;
  ::GetClientRect(h, &r);
  ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

RECT work_area_of(HWND h) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

HWND focus_of(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

int line_height(HFONT font) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return metrics.tmHeight;
}

// The details as the edit control holds them: every line ended by CRLF.
std::wstring with_crlf(const std::string& details) {
  std::wstring lines;
  for (const wchar_t c : wide_from_utf8(details)) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

// The closing message of a run that left `files` files behind, as the run makes it: some with
// long paths, for three reasons.
ClosingMessage closing_message_for(int files) {
  const std::string reasons[] = {std::string(kReasonNoSpace), std::string(kReasonReadOnlyTarget),
                                 std::string(kReasonNoPermission)};
  std::string deep = "D:\\资料";
  for (int i = 0; i < 12; ++i) deep += "\\第" + std::to_string(i) + "层文件夹名字很长很长很长";
  std::vector<Unsorted> unsorted;
  for (int i = 0; i < files; ++i) {
    const std::string folder = i % 7 == 3 ? deep : std::string("D:\\照片\\2023 年夏天");
    unsorted.push_back({folder + "\\IMG_" + std::to_string(i) + ".JPG", reasons[i % 3]});
  }
  return closing_message(unsorted);
}

struct Win32DetailsBox : ::testing::Test {
  Win32FileSystem fs;
  启动窗口 window{::GetModuleHandleA(nullptr), fs};
  const DWORD thread = ::GetCurrentThreadId();

  void SetUp() override {
    ASSERT_NE(window.window(), nullptr);
    window.show();
    // A WM_QUIT left by an earlier window would end the box's loop at once.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }

  HWND item(HWND box, int id) { return ::GetDlgItem(box, id); }

  // Whether `condition` holds within 5 s, looked at every 20 ms: for what the box does in its own
  // thread after a key or a click it was sent.
  template <typename Condition>
  static bool eventually(Condition condition) {
    for (int i = 0; i < 250; ++i) {
      if (condition()) return true;
      ::Sleep(20);
    }
    return condition();
  }

  // Opens the box through message_box and, once it shows, hands it to `look` on another thread;
  // closes it with OK afterwards where `look` left it open, so that no test is left waiting.
  // Gives whether the box showed.
  bool with_box(const ClosingMessage& closing, const std::function<void(HWND box)>& look) {
    std::atomic<bool> shown{false};
    std::thread helper([&] {
      HWND box = nullptr;
      for (int i = 0; i < 400 && !box; ++i) {
        ::Sleep(50);
        const HWND found = testing::find_own_dialog(thread);
        if (found && ::IsWindowVisible(found)) box = found;
      }
      if (!box) return;
      shown = true;
      look(box);
      if (::IsWindow(box)) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    window.message_box(closing.message, closing.details);
    helper.join();
    return shown;
  }

  // The box's OK button, and the details where they are shown, lie whole inside its client area;
  // the box lies inside the work area of its monitor; its controls' texts have their glyphs.
  void expect_fits(HWND box, bool details_shown) {
    const RECT outer = screen_rect(box);
    const RECT work = work_area_of(box);
    EXPECT_TRUE(inside(outer, work))
        << "box " << outer.left << "," << outer.top << " " << outer.right - outer.left << "x"
        << outer.bottom - outer.top << " work area " << work.right - work.left << "x"
        << work.bottom - work.top;
    const RECT client = client_on_screen(box);
    const HWND ok = item(box, IDOK);
    EXPECT_TRUE(::IsWindowVisible(ok) && ::IsWindowEnabled(ok));
    EXPECT_TRUE(inside(screen_rect(ok), client));
    EXPECT_GE(screen_rect(ok).bottom - screen_rect(ok).top, ::MulDiv(23, expected_dpi(), 96))
        << "laid out for the screen's DPI";
    const HWND details = item(box, kDetailsBoxText);
    EXPECT_EQ(::IsWindowVisible(details) != 0, details_shown);
    if (details_shown) {
      EXPECT_TRUE(inside(screen_rect(details), client));
      const auto font = reinterpret_cast<HFONT>(::SendMessageW(details, WM_GETFONT, 0, 0));
      EXPECT_GE(client_on_screen(details).bottom - client_on_screen(details).top,
                4 * line_height(font))
          << "the details show a few lines at least";
    }
    for (const int id : {+kDetailsBoxMessage, +kDetailsBoxText, +kDetailsBoxToggle, IDOK}) {
      const auto font = reinterpret_cast<HFONT>(::SendMessageW(item(box, id), WM_GETFONT, 0, 0));
      EXPECT_NE(font, nullptr) << id;
      EXPECT_EQ(testing::without_glyph(font, window_text(item(box, id))), L"") << id;
    }
  }
};

// A run that left 5,000 files behind: the box fits the screen's work area at the screen's DPI,
// with its details hidden and shown; the details hold every line, and the scroll bars reach all
// of them; the program's window is disabled meanwhile.
TEST_F(Win32DetailsBox, FiveThousandFilesFitTheScreenAndEveryLineIsThere) {
  const ClosingMessage closing = closing_message_for(5000);
  const int lines =
      static_cast<int>(std::count(closing.details.begin(), closing.details.end(), '\n')) + 1;
  ASSERT_GT(lines, 5000);
  const bool shown = with_box(closing, [&](HWND box) {
    EXPECT_EQ(window_text(box), L"信息：");
    EXPECT_FALSE(::IsWindowEnabled(window.window())) << "task-modal";
    EXPECT_EQ(window_text(item(box, kDetailsBoxMessage)), wide_from_utf8(closing.message));
    EXPECT_EQ(window_text(item(box, kDetailsBoxToggle)), wide_from_utf8(kShowDetails));
    EXPECT_EQ(window_text(item(box, IDOK)), wide_from_utf8(kOk));
    EXPECT_EQ(focus_of(thread), item(box, IDOK));
    const HWND details = item(box, kDetailsBoxText);
    EXPECT_EQ(::SendMessageW(details, EM_GETLINECOUNT, 0, 0), lines);
    EXPECT_TRUE(window_text(details) == with_crlf(closing.details)) << "the details, read back";
    const LONG_PTR style = ::GetWindowLongPtrW(details, GWL_STYLE);
    EXPECT_EQ(style & (ES_MULTILINE | ES_READONLY), ES_MULTILINE | ES_READONLY);
    {
      SCOPED_TRACE("details hidden");
      expect_fits(box, false);
    }

    ::SendMessageW(item(box, kDetailsBoxToggle), BM_CLICK, 0, 0);
    SCOPED_TRACE("details shown");
    expect_fits(box, true);
    EXPECT_EQ(window_text(item(box, kDetailsBoxToggle)), wide_from_utf8(kHideDetails));
    // The vertical scroll bar runs through every line, the horizontal one past the widest.
    SCROLLINFO vertical{}, horizontal{};
    vertical.cbSize = horizontal.cbSize = sizeof(SCROLLINFO);
    vertical.fMask = horizontal.fMask = SIF_RANGE | SIF_PAGE;
    EXPECT_TRUE(::GetScrollInfo(details, SB_VERT, &vertical));
    EXPECT_TRUE(::GetScrollInfo(details, SB_HORZ, &horizontal));
    EXPECT_EQ(vertical.nMax - vertical.nMin + 1, lines);
    EXPECT_GT(horizontal.nMax - horizontal.nMin + 1, static_cast<int>(horizontal.nPage))
        << "the long paths reach past the area's width";
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(::IsWindowEnabled(window.window())) << "enabled again afterwards";
}

// Enter and Esc close the box, from its OK button (the focus when it opens) and from within the
// details.
TEST_F(Win32DetailsBox, EnterAndEscCloseIt) {
  struct Case {
    const char* name;
    WPARAM key;
    bool in_details;
  };
  const Case cases[] = {{"Enter on OK", VK_RETURN, false},
                        {"Esc on OK", VK_ESCAPE, false},
                        {"Enter in the details", VK_RETURN, true},
                        {"Esc in the details", VK_ESCAPE, true}};
  const ClosingMessage closing = closing_message_for(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    const bool shown = with_box(closing, [&](HWND box) {
      if (c.in_details) {
        ::SendMessageW(item(box, kDetailsBoxToggle), BM_CLICK, 0, 0);
        ::SendMessageW(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(box, kDetailsBoxText)),
                       TRUE);
      }
      const HWND focus = focus_of(thread);
      EXPECT_EQ(focus, item(box, c.in_details ? kDetailsBoxText : IDOK));
      ::PostMessageW(focus, WM_KEYDOWN, c.key, 1);
      closed = eventually([&] { return !::IsWindow(box); });
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(::IsWindowEnabled(window.window()));
  }
}

// The user selects all the details with Ctrl+A and copies them with Ctrl+C. The character that
// Ctrl+A types selects all by itself too, for the edit controls that do nothing on the key.
TEST_F(Win32DetailsBox, CtrlAAndCtrlCCopyAllTheDetails) {
  const ClosingMessage closing = closing_message_for(300);
  const std::wstring expected = with_crlf(closing.details);
  std::wstring copied;
  const bool shown = with_box(closing, [&](HWND box) {
    const HWND details = item(box, kDetailsBoxText);
    const auto selection_end = [&] {
      DWORD end = 0;
      ::SendMessageW(details, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
      return end;
    };
    const auto press = [](BYTE key) {
      ::keybd_event(VK_CONTROL, 0, 0, 0);
      ::keybd_event(key, 0, 0, 0);
      ::keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
      ::keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    };
    const auto clipboard = [] {
      std::wstring text;
      if (::OpenClipboard(nullptr)) {
        if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
          text = static_cast<const wchar_t*>(::GlobalLock(data));
          ::GlobalUnlock(data);
        }
        ::CloseClipboard();
      }
      return text;
    };
    ::SendMessageW(item(box, kDetailsBoxToggle), BM_CLICK, 0, 0);
    ::SendMessageW(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(details), TRUE);
    ::SendMessageW(details, EM_SETSEL, 0, 0);
    ::SendMessageW(details, WM_CHAR, 0x01, 1);
    EXPECT_EQ(selection_end(), expected.size()) << "the character of Ctrl+A";
    ::SendMessageW(details, EM_SETSEL, 0, 0);
    if (::OpenClipboard(nullptr)) {
      ::EmptyClipboard();
      ::CloseClipboard();
    }
    ::SetForegroundWindow(box);
    EXPECT_TRUE(eventually([&] { return ::GetForegroundWindow() == box; })) << "no foreground";
    press('A');
    EXPECT_TRUE(eventually([&] { return selection_end() == expected.size(); })) << "Ctrl+A";
    press('C');
    EXPECT_TRUE(eventually([&] { return !clipboard().empty(); })) << "Ctrl+C";
    copied = clipboard();
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(copied == expected) << copied.size() << " characters copied of " << expected.size();
}

// Moved onto a monitor of another DPI (WM_DPICHANGED, as Windows sends it), the box takes a font
// of that DPI and lays itself out again inside the work area.
TEST_F(Win32DetailsBox, AChangeOfDpiLaysTheBoxOutAgain) {
  const ClosingMessage closing = closing_message_for(200);
  const bool shown = with_box(closing, [&](HWND box) {
    const auto font_height = [&] {
      const auto font =
          reinterpret_cast<HFONT>(::SendMessageW(item(box, kDetailsBoxText), WM_GETFONT, 0, 0));
      LOGFONTW description{};
      ::GetObjectW(font, sizeof description, &description);
      return description.lfHeight;
    };
    ::SendMessageW(item(box, kDetailsBoxToggle), BM_CLICK, 0, 0);
    const int start = expected_dpi();
    const LONG height_at_start = font_height();
    for (const int dpi : {192, 120, start}) {
      SCOPED_TRACE(dpi);
      RECT suggested = screen_rect(box);
      ::SendMessageW(box, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
      EXPECT_EQ(font_height(), ::MulDiv(height_at_start, dpi, start));
      const RECT ok = screen_rect(item(box, IDOK));
      EXPECT_GE(ok.bottom - ok.top, ::MulDiv(23, dpi, 96));
      EXPECT_TRUE(inside(screen_rect(box), work_area_of(box)));
      EXPECT_TRUE(inside(ok, client_on_screen(box)));
    }
  });
  EXPECT_TRUE(shown);
}

// After 显示详细信息, Tab goes from the toggle into the details, and their lines read back one
// by one as a screen reader reads them (EM_GETLINE); Tab goes on to OK, and once they are hidden
// again Tab passes over them.
TEST_F(Win32DetailsBox, TabFromTheToggleReachesTheDetailsLineByLine) {
  const ClosingMessage closing = closing_message_for(12);
  std::vector<std::wstring> lines;
  std::wstring line;
  for (const wchar_t c : wide_from_utf8(closing.details)) {
    if (c == L'\n') {
      lines.push_back(std::exchange(line, L""));
    } else {
      line += c;
    }
  }
  lines.push_back(line);
  const bool shown = with_box(closing, [&](HWND box) {
    const HWND toggle = item(box, kDetailsBoxToggle), details = item(box, kDetailsBoxText);
    // What the dialog manager does on Tab (a posted key would be read with whatever state the
    // keyboard's Shift has): the focus to the next control in the tab order.
    const auto tab = [&] {
      const HWND from = focus_of(thread);
      ::PostMessageW(box, WM_NEXTDLGCTL, 0, FALSE);
      return eventually([&] { return focus_of(thread) != from; });
    };
    ::SendMessageW(toggle, BM_CLICK, 0, 0);
    ::PostMessageW(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(toggle), TRUE);
    ASSERT_TRUE(eventually([&] { return focus_of(thread) == toggle; }));
    ASSERT_TRUE(tab());
    EXPECT_EQ(focus_of(thread), details) << "Tab from the toggle reaches the details";
    {
      // As a screen reader finds the area: by its name, with all its text as its value.
      ::CoInitialize(nullptr);
      IAccessible* area = nullptr;
      ASSERT_EQ(::AccessibleObjectFromWindow(details, OBJID_CLIENT, IID_IAccessible,
                                             reinterpret_cast<void**>(&area)),
                S_OK);
      VARIANT self;
      self.vt = VT_I4;
      self.lVal = CHILDID_SELF;
      BSTR name = nullptr, value = nullptr;
      EXPECT_EQ(area->get_accName(self, &name), S_OK);
      EXPECT_EQ(name ? utf8_from(name) : std::string(), kDetailsName);
      EXPECT_EQ(area->get_accValue(self, &value), S_OK);
      EXPECT_TRUE(value && std::wstring(value) == with_crlf(closing.details))
          << "the details as value";
      ::SysFreeString(name);
      ::SysFreeString(value);
      area->Release();
      ::CoUninitialize();
    }
    ASSERT_EQ(::SendMessageW(details, EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::wstring read(1024, L'\0');
      *reinterpret_cast<WORD*>(read.data()) = static_cast<WORD>(read.size());
      read.resize(static_cast<std::size_t>(
          ::SendMessageW(details, EM_GETLINE, i, reinterpret_cast<LPARAM>(read.data()))));
      EXPECT_EQ(read, lines[i]) << "line " << i;
    }
    ASSERT_TRUE(tab());
    EXPECT_EQ(focus_of(thread), item(box, IDOK));
    ::SendMessageW(toggle, BM_CLICK, 0, 0);
    ::PostMessageW(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(toggle), TRUE);
    ASSERT_TRUE(eventually([&] { return focus_of(thread) == toggle; }));
    ASSERT_TRUE(tab());
    EXPECT_EQ(focus_of(thread), item(box, IDOK)) << "hidden details take no focus";
  });
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace orvane
