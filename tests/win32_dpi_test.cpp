// The window at the screen's DPI (Wine's LogPixels of the prefix the tests run in; the test run
// at 144 DPI names it in ORVANE_EXPECT_DPI) and after a change of DPI.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/file_system_win32.h"
#include "testing/support_win32.h"
#include "window/win32/main_window.h"

namespace orvane {
namespace {

using enum 控件;
using testing::expected_dpi;

RECT outer_of(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return r;
}

RECT in_client(HWND parent, HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LONG font_height(HFONT font) {
  LOGFONTW description{};
  ::GetObjectW(font, sizeof description, &description);
  return description.lfHeight;
}

LRESULT list_item_height(const 启动窗口& w) {
  return ::SendMessageW(w.control(列表框1), LB_GETITEMHEIGHT, 0, 0);
}

// The window's font's default list item height, one pixel at 96 DPI added.
LONG expected_item_height(const 启动窗口& w, int dpi) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, w.font());
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return metrics.tmHeight + ::MulDiv(1, dpi, 96);
}

// Every control's rectangle is the table's, each value scaled with MulDiv(v, dpi, 96).
void expect_controls_at(const 启动窗口& w, int dpi) {
  for (const ControlRow& s : kControls) {
    const RECT r = in_client(w.window(), w.control(s.id));
    EXPECT_EQ(r.left, ::MulDiv(s.left, dpi, 96)) << s.name << " at " << dpi;
    EXPECT_EQ(r.top, ::MulDiv(s.top, dpi, 96)) << s.name << " at " << dpi;
    EXPECT_EQ(r.right - r.left, ::MulDiv(s.width, dpi, 96)) << s.name << " at " << dpi;
    EXPECT_EQ(r.bottom - r.top, ::MulDiv(s.height, dpi, 96)) << s.name << " at " << dpi;
    EXPECT_EQ(::SendMessageW(w.control(s.id), WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(w.font()))
        << s.name;
  }
  EXPECT_EQ(list_item_height(w), expected_item_height(w, dpi));
}

struct Win32Dpi : ::testing::Test {
  Win32FileSystem fs;
  启动窗口 window{::GetModuleHandleA(nullptr), fs};
  void SetUp() override { ASSERT_NE(window.window(), nullptr); }
};

TEST_F(Win32Dpi, TheWindowIsLaidOutForTheScreensDpi) {
  const int dpi = expected_dpi();
  ASSERT_EQ(window.dpi(), dpi);
  const RECT outer = outer_of(window.window());
  EXPECT_EQ(outer.right - outer.left, ::MulDiv(560, dpi, 96));
  EXPECT_EQ(outer.bottom - outer.top, ::MulDiv(437, dpi, 96));
  if (dpi == 144) {
    EXPECT_EQ(outer.right - outer.left, 840);
    EXPECT_EQ(outer.bottom - outer.top, 656);
  }
  // Centred on the primary screen with its size at this DPI.
  EXPECT_EQ(outer.left, (::GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (::GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
  expect_controls_at(window, dpi);
  // The default GUI font's size at this DPI (the stock object is made for the system's DPI).
  LOGFONTW stock{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
  EXPECT_EQ(font_height(window.font()), stock.lfHeight);
}

// WM_DPICHANGED as Windows sends it when the window moves onto a monitor of another DPI: the
// window takes the suggested rectangle, and every control its place and font at the new DPI.
TEST_F(Win32Dpi, AChangeOfDpiLaysTheWindowOutAgain) {
  const int start = window.dpi();
  const RECT before = outer_of(window.window());
  std::map<控件, RECT> controls_before;
  for (const ControlRow& s : kControls)
    controls_before[s.id] = in_client(window.window(), window.control(s.id));
  const LONG height_before = font_height(window.font());
  const LRESULT item_height_before = list_item_height(window);

  for (const int dpi : {192, 120, 144, 96}) {
    SCOPED_TRACE(dpi);
    RECT suggested = {40, 30, 40 + ::MulDiv(560, dpi, 96), 30 + ::MulDiv(437, dpi, 96)};
    ::SendMessageW(window.window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(window.dpi(), dpi);
    const RECT outer = outer_of(window.window());
    EXPECT_EQ(outer.left, suggested.left);
    EXPECT_EQ(outer.top, suggested.top);
    EXPECT_EQ(outer.right - outer.left, suggested.right - suggested.left);
    EXPECT_EQ(outer.bottom - outer.top, suggested.bottom - suggested.top);
    expect_controls_at(window, dpi);
    EXPECT_EQ(font_height(window.font()), ::MulDiv(height_before, dpi, start));
  }

  // Back at the DPI it started with, everything is as it was.
  RECT back = before;
  ::SendMessageW(window.window(), WM_DPICHANGED, MAKEWPARAM(start, start),
                 reinterpret_cast<LPARAM>(&back));
  const RECT outer = outer_of(window.window());
  EXPECT_TRUE(::EqualRect(&outer, &before));
  for (const ControlRow& s : kControls) {
    const RECT r = in_client(window.window(), window.control(s.id));
    EXPECT_TRUE(::EqualRect(&r, &controls_before[s.id])) << s.name;
  }
  EXPECT_EQ(font_height(window.font()), height_before);
  EXPECT_EQ(list_item_height(window), item_height_before);
}

}  // namespace
}  // namespace orvane
