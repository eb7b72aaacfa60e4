// The Win32 window read back with the Win32 calls, its keyboard handling, and the workflow.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <thread>
#include <vector>

#include "platform/file_system_win32.h"
#include "platform/wide_text_win32.h"
#include "testing/closing_message.h"
#include "testing/names_win32.h"
#include "testing/qt/dialog_doubles.h"
#include "testing/support_win32.h"
#include "window/contract/texts.h"
#include "window/win32/main_window.h"

namespace orvane {
namespace {

using enum 控件;
using testing::window_text;

void pump(启动窗口& w) {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (w.pretranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// What `draw` paints into a bitmap of `width` x `height`, pixel by pixel.
std::vector<std::uint32_t> painted(int width, int height, const std::function<void(HDC)>& draw) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  draw(dc);
  ::GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(first, first + static_cast<std::size_t>(width) * height);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return pixels;
}

struct Win32WindowTest : ::testing::Test {
  Win32FileSystem fs;
  启动窗口 window{::GetModuleHandleA(nullptr), fs};
  testing::DialogDoubles dialogs;
  std::vector<std::string>& picks = dialogs.picks;
  std::vector<std::string>& messages = dialogs.messages;

  void SetUp() override {
    ASSERT_NE(window.window(), nullptr);
    dialogs.install(window);
    window.show();
    ::SetForegroundWindow(window.window());
    ::SetActiveWindow(window.window());
    pump(window);
  }
  void click(控件 c) { ::SendMessageW(window.control(c), BM_CLICK, 0, 0); }
};

TEST_F(Win32WindowTest, ControlsStandAsTheTableSays) {
  RECT outer;
  ::GetWindowRect(window.window(), &outer);
  EXPECT_EQ(outer.right - outer.left, kWindowWidth);
  EXPECT_EQ(outer.bottom - outer.top, kWindowHeight);
  const LONG style = ::GetWindowLongW(window.window(), GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN),
            WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_EQ(::GetWindowLongW(window.window(), GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE, 0);
  // Unicode windows throughout: the texts and the list's items are stored as UTF-16.
  EXPECT_TRUE(::IsWindowUnicode(window.window()));

  struct Looks {
    const char* cls;
    LONG style, ex_style;
  };
  const auto looks = [](控件类型 kind) -> Looks {
    switch (kind) {
      case 控件类型::按钮:
        return {"Button", BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE, 0};
      case 控件类型::标签:
        return {"OrvaneLabel", 0, 0};
      case 控件类型::列表框:
        return {"ListBox", LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
                WS_EX_CLIENTEDGE};
      case 控件类型::进度条:
        return {"msctls_progress32", 0, WS_EX_STATICEDGE};
      case 控件类型::复选框:
        return {"Button", BS_AUTOCHECKBOX | BS_MULTILINE | BS_LEFT | BS_VCENTER, 0};
    }
    return {};
  };
  // The list box shows its scroll bar only while the items do not fit.
  EXPECT_EQ(::GetWindowLongW(window.control(列表框1), GWL_STYLE) & WS_VSCROLL, 0);
  for (int i = 0; i < 40; ++i) window.add_item(列表框1, "item " + std::to_string(i));
  for (const ControlRow& s : kControls) {
    HWND c = window.control(s.id);
    EXPECT_TRUE(::IsWindowUnicode(c)) << s.name;
    char cls[64] = {};
    ::GetClassNameA(c, cls, sizeof cls);  // ASCII class names
    const Looks l = looks(s.kind);
    EXPECT_STRCASEEQ(cls, l.cls) << s.name;
    EXPECT_EQ(::GetWindowLongW(c, GWL_STYLE) & l.style, l.style) << s.name;
    EXPECT_EQ(::GetWindowLongW(c, GWL_EXSTYLE) & l.ex_style, l.ex_style) << s.name;
    if (s.kind == 控件类型::列表框) {
      EXPECT_EQ(::GetWindowLongW(c, GWL_STYLE) & (LBS_SORT | LBS_EXTENDEDSEL | LBS_DISABLENOSCROLL),
                0);
    }
    if (s.kind == 控件类型::进度条) {
      EXPECT_EQ(::GetWindowLongW(c, GWL_STYLE) & (PBS_SMOOTH | PBS_VERTICAL), 0);
    }
    RECT r;
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(nullptr, window.window(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, s.left) << s.name;
    EXPECT_EQ(r.top, s.top) << s.name;
    EXPECT_EQ(r.right - r.left, s.width) << s.name;
    EXPECT_EQ(r.bottom - r.top, s.height) << s.name;
    EXPECT_EQ(::IsWindowEnabled(c) != 0, s.enabled) << s.name;
    EXPECT_TRUE(::IsWindowVisible(c)) << s.name;
    if (s.kind == 控件类型::标签) {
      EXPECT_EQ(window.caption(s.id), std::string(s.text)) << s.name;
    } else if (s.kind == 控件类型::按钮 || s.kind == 控件类型::复选框) {
      EXPECT_EQ(utf8_from(testing::window_text(c)), s.text) << s.name;
    }
  }
  DWORD label_class_style = ::GetClassLongW(window.control(标签1), GCL_STYLE);
  EXPECT_EQ(label_class_style & (CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW),
            static_cast<DWORD>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(::SendMessageW(window.control(进度条1), PBM_GETRANGE, FALSE, 0), 100);
}

TEST_F(Win32WindowTest, EveryControlAnswersWithTheFontItDrawsWith) {
  ASSERT_NE(window.font(), nullptr);
  for (const ControlRow& s : kControls)
    EXPECT_EQ(::SendMessageW(window.control(s.id), WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(window.font()))
        << s.name;
}

// Read as wide text, the title and every control's caption are the table's texts, whatever the
// locale: the program's bytes are UTF-8 and reach the system as such.
TEST_F(Win32WindowTest, TitleAndCaptionsReadAsWideTextAreTheTables) {
  EXPECT_EQ(window_text(window.window()), wide_from_utf8(kWindowCaption));
  for (const ControlRow& s : kControls)
    EXPECT_EQ(window_text(window.control(s.id)), wide_from_utf8(s.text)) << s.name;
}

TEST_F(Win32WindowTest, EveryCharacterOfACaptionHasAGlyphInItsControlsFont) {
  for (const ControlRow& s : kControls) {
    const auto font =
        reinterpret_cast<HFONT>(::SendMessageW(window.control(s.id), WM_GETFONT, 0, 0));
    const std::wstring missing = testing::without_glyph(font, window_text(window.control(s.id)));
    EXPECT_TRUE(missing.empty()) << s.name << ": " << missing.size() << " characters without glyph";
  }
}

// A label draws exactly what DrawTextW draws for its caption read as UTF-8: the characters of
// the caption, not its bytes taken in another code page.
TEST_F(Win32WindowTest, LabelsDrawTheirCaptionsCharacterForCharacter) {
  const std::string folder = "D:\\照片\\한국어 café";
  window.set_caption(标签1, folder);
  struct Case {
    控件 label;
    std::string_view caption;
    COLORREF colour;
  };
  const Case cases[] = {{标签1, folder, RGB(0, 0, 0)}, {标签3, kCreditLine, RGB(0, 0, 255)}};
  for (const Case& c : cases) {
    HWND label = window.control(c.label);
    RECT r;
    ::GetClientRect(label, &r);
    const auto drawn = painted(r.right, r.bottom, [&](HDC dc) {
      ::SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    });
    const std::wstring text = wide_from_utf8(c.caption);
    const auto expected = painted(r.right, r.bottom, [&](HDC dc) {
      ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
      ::SelectObject(dc, window.font());
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, c.colour);
      RECT box = r;
      ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                  DT_NOCLIP | DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    });
    EXPECT_TRUE(drawn == expected) << row_of(c.label).name;
  }
}

TEST_F(Win32WindowTest, ControlOperationsAtTheirEdges) {
  window.set_caption(标签1, "C:\\");
  EXPECT_EQ(window.caption(标签1), "C:\\");
  window.set_caption(标签1, "");
  EXPECT_EQ(window.caption(标签1), "");
  EXPECT_EQ(window.add_item(列表框1, "zeta"), 0);
  EXPECT_EQ(window.add_item(列表框1, "alpha"), 1);
  EXPECT_EQ(window.item_text(列表框1, 0), "zeta");
  EXPECT_EQ(window.item_text(列表框1, -1), "");
  EXPECT_EQ(window.item_text(列表框1, 2), "");
  window.set_position(进度条1, 40000);
  EXPECT_EQ(window.position(进度条1), 32767);
  window.set_maximum(进度条1, 0);
  window.set_position(进度条1, 1);
  EXPECT_EQ(window.position(进度条1), 1);
  EXPECT_EQ(window.shown_position(), 0);
  window.set_maximum(进度条1, 50000);
  EXPECT_EQ(::SendMessageW(window.control(进度条1), PBM_GETRANGE, FALSE, 0), 32767);
  // At the end of its range the bar shows the position and keeps its range.
  window.set_maximum(进度条1, 10);
  window.set_position(进度条1, 10);
  EXPECT_EQ(window.shown_position(), 10);
  EXPECT_EQ(::SendMessageW(window.control(进度条1), PBM_GETRANGE, FALSE, 0), 10);
  window.set_position(进度条1, 4);
  EXPECT_EQ(window.shown_position(), 4);
  EXPECT_EQ(::SendMessageW(window.control(进度条1), PBM_GETRANGE, FALSE, 0), 10);
}

// The bar shows a position as soon as it is set (once the one before has been shown for the
// interval in which the bar tells one change), with no message handled in between, as while a
// handler keeps the thread busy: the share of the bar's middle row that differs from the empty
// bar follows the position.
TEST_F(Win32WindowTest, TheProgressBarShowsAPositionAtOnce) {
  HWND bar = window.control(进度条1);
  RECT r;
  ::GetClientRect(bar, &r);
  const auto middle_row = [&] {
    HDC dc = ::GetDC(bar);
    std::vector<COLORREF> row;
    for (int x = 0; x < r.right; ++x) row.push_back(::GetPixel(dc, x, r.bottom / 2));
    ::ReleaseDC(bar, dc);
    return row;
  };
  window.set_maximum(进度条1, 100);
  window.set_position(进度条1, 0);
  const std::vector<COLORREF> empty = middle_row();
  const auto filled_share = [&] {
    const std::vector<COLORREF> row = middle_row();
    int changed = 0;
    for (std::size_t x = 0; x < row.size(); ++x) changed += row[x] != empty[x];
    return static_cast<double>(changed) / static_cast<double>(row.size());
  };
  // A new position is shown once the last one has been shown long enough.
  const auto after_a_while = [] { ::Sleep(启动窗口::kProgressTellInterval + 50); };
  after_a_while();
  window.set_position(进度条1, 50);
  const double half = filled_share();
  after_a_while();
  window.set_position(进度条1, 100);
  const double full = filled_share();
  window.set_position(进度条1, 25);
  const double quarter = filled_share();
  // Blocks leave gaps, so a full bar changes most of the row, not all of it.
  EXPECT_GT(full, 0.5);
  EXPECT_NEAR(half, full / 2, full * 0.15);
  EXPECT_NEAR(quarter, full / 4, full * 0.15);
}

TEST_F(Win32WindowTest, TabFollowsTheTabOrderSkippingDisabledButtons) {
  pump(window);
  EXPECT_EQ(::GetFocus(), window.control(原始目录按钮));
  const auto walk = [&](int steps) {
    std::vector<HWND> seen;
    for (int i = 0; i < steps; ++i) {
      ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 0);
      pump(window);
      seen.push_back(::GetFocus());
    }
    return seen;
  };
  const auto c = [&](控件 id) { return window.control(id); };
  EXPECT_EQ(walk(3), (std::vector<HWND>{c(列表框1), c(选择框1), c(原始目录按钮)}));
  for (控件 b : {提取文件名按钮, 保存到按钮, 开始分类按钮}) window.set_disabled(b, 0);
  EXPECT_EQ(walk(6), (std::vector<HWND>{c(列表框1), c(开始分类按钮), c(选择框1), c(保存到按钮),
                                        c(提取文件名按钮), c(原始目录按钮)}));
  // Shift+Tab goes back the same way.
  ::keybd_event(VK_SHIFT, 0, 0, 0);
  pump(window);
  std::vector<HWND> back;
  for (int i = 0; i < 2; ++i) {
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    pump(window);
    back.push_back(::GetFocus());
  }
  ::keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  pump(window);
  EXPECT_EQ(back, (std::vector<HWND>{c(提取文件名按钮), c(保存到按钮)}));
  ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  pump(window);
  EXPECT_TRUE(::IsWindow(window.window())) << "Enter does nothing";
}

TEST_F(Win32WindowTest, WholeWorkflowThroughButtonClicks) {
  testing::Win32TempDir src, dst;
  testing::make_folder(src / "sub");
  ASSERT_TRUE(testing::write_file(src / "README", "r"));
  ASSERT_TRUE(testing::write_file(src / "sub\\a.JPG", "a"));
  ASSERT_TRUE(testing::write_file(src / "sub\\b.tar.gz", "b"));
  picks = {src.path(), dst.path()};
  click(原始目录按钮);
  EXPECT_EQ(window.caption(标签1), src.path());
  click(提取文件名按钮);
  EXPECT_EQ(window.item_count(列表框1), 3);
  EXPECT_EQ(window.item_text(列表框1, 0), src / "README");
  click(保存到按钮);
  click(开始分类按钮);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kMessageDone)});
  EXPECT_EQ(testing::read_file(dst / "README"), "r");
  EXPECT_EQ(testing::read_file(dst / "JPG\\a.JPG"), "a");
  EXPECT_EQ(testing::read_file(dst / "gz\\b.tar.gz"), "b");
  EXPECT_EQ(testing::read_file(src / "sub\\a.JPG"), "a") << "copies leave the sources";

  picks = {""};
  click(保存到按钮);
  EXPECT_EQ(window.caption(标签3), "");
  EXPECT_FALSE(::IsWindowEnabled(window.control(开始分类按钮)));
}

// The table of names and path lengths through the real window: the list box holds every path
// whole (as UTF-16, read back with the wide call too), and the run through the buttons sorts
// every file and closes with the exact message.
TEST_F(Win32WindowTest, EveryNameAndEveryPathLengthIsListedAndSorted) {
  testing::Win32TempDir src, dst;
  const std::vector<testing::NamedFile> files = testing::names_table(src.path());
  ASSERT_TRUE(testing::make_names(src.path(), files));

  picks = {src.path(), dst.path()};
  click(原始目录按钮);
  click(提取文件名按钮);
  std::vector<std::string> listed;
  for (int i = 0; i < window.item_count(列表框1); ++i) {
    listed.push_back(window.item_text(列表框1, i));
    std::wstring text(
        static_cast<std::size_t>(::SendMessageW(window.control(列表框1), LB_GETTEXTLEN, i, 0)) + 1,
        L'\0');
    text.resize(static_cast<std::size_t>(::SendMessageW(window.control(列表框1), LB_GETTEXT, i,
                                                        reinterpret_cast<LPARAM>(text.data()))));
    EXPECT_EQ(text, wide_from_utf8(listed.back())) << "the list box holds the name as UTF-16";
  }
  std::vector<std::string> expected;
  for (const auto& f : files) expected.push_back(testing::path_of(src.path(), f));
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);

  click(保存到按钮);
  click(开始分类按钮);
  EXPECT_EQ(messages, std::vector<std::string>{std::string(kMessageDone)});
  EXPECT_EQ(testing::tree(dst.path()), testing::sorted_names(files));
}

// A folder the program may not read (tests/win32_unreadable_test.sh makes it on the Unix side,
// "锁定" with mode 000, and runs this test without the privilege that would read it anyway): the
// listing names it with its reason and lists what it can, a move run leaves the folder's files
// alone, and once the permission is given back, a listing shows them.
TEST_F(Win32WindowTest, AFolderThatCannotBeReadIsNamedAndItsFilesLeftAlone) {
  const char* tree = std::getenv("ORVANE_UNREADABLE_TREE");
  const char* phase = std::getenv("ORVANE_UNREADABLE_PHASE");
  if (!tree || !phase) GTEST_SKIP() << "run by tests/win32_unreadable_test.sh";
  std::string root = tree;
  std::replace(root.begin(), root.end(), '/', '\\');
  const std::string src = root + "\\src", dst = root + "\\dst", locked = src + "\\锁定";
  picks = {src};
  click(原始目录按钮);
  click(提取文件名按钮);
  std::vector<std::string> listed;
  for (int i = 0; i < window.item_count(列表框1); ++i)
    listed.push_back(window.item_text(列表框1, i));
  std::sort(listed.begin(), listed.end());
  if (std::string(phase) == "locked") {
    EXPECT_EQ(listed, std::vector<std::string>{src + "\\open.txt"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(testing::headline(messages[0]), std::string(kScanUnreadBefore) + "1" +
                                                  std::string(kScanUnreadMiddle) + "1" +
                                                  std::string(kScanUnreadAfter));
    EXPECT_EQ(testing::named_files(messages[0]), (std::vector<std::pair<std::string, std::string>>{
                                                     {locked, std::string(kReasonNoPermission)}}));
    messages.clear();
    picks = {dst};
    click(保存到按钮);
    ::SendMessageW(window.control(选择框1), BM_SETCHECK, BST_CHECKED, 0);
    click(开始分类按钮);
    EXPECT_EQ(messages, std::vector<std::string>{std::string(kMessageDone)});
    EXPECT_EQ(testing::read_file(dst + "\\txt\\open.txt"), "open");

    // A drive whose root holds the folders the system keeps for itself, unreadable: they are
    // passed over without a word; a folder of the same name deeper down is no such folder.
    const char* drive = std::getenv("ORVANE_SECOND_DRIVE");
    ASSERT_NE(drive, nullptr);
    messages.clear();
    picks = {std::string(drive) + "\\"};
    click(原始目录按钮);
    click(提取文件名按钮);
    ASSERT_EQ(window.item_count(列表框1), 1);
    EXPECT_EQ(window.item_text(列表框1, 0), std::string(drive) + "\\top.txt");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(testing::named_files(messages[0]),
              (std::vector<std::pair<std::string, std::string>>{
                  {std::string(drive) + "\\deeper\\System Volume Information",
                   std::string(kReasonNoPermission)}}));
  } else {
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(listed, (std::vector<std::string>{locked + "\\a.txt", locked + "\\内\\b.txt"}));
    EXPECT_EQ(testing::read_file(locked + "\\a.txt"), "a");
    EXPECT_EQ(testing::read_file(locked + "\\内\\b.txt"), "b");
  }
}

TEST(Win32Browser, TheRealFolderBrowserOpensAndCancelCountsAsNoChoice) {
  Win32FileSystem fs;
  启动窗口 window(::GetModuleHandleA(nullptr), fs);
  window.show();
  pump(window);  // a WM_QUIT left by an earlier window would end the browser's loop at once
  window.set_caption(标签1, "D:\\before");
  std::atomic<bool> cancelled{false};
  const DWORD thread = ::GetCurrentThreadId();
  std::thread closer([&] {
    for (int i = 0; i < 200 && !cancelled; ++i) {
      ::Sleep(50);
      const HWND dialog = testing::find_own_dialog(thread);
      if (dialog) {
        // The program's own window is disabled while the dialog is open.
        if (!::IsWindowEnabled(window.window())) {
          ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          cancelled = true;
        }
      }
    }
  });
  ::SendMessageW(window.control(原始目录按钮), BM_CLICK, 0, 0);
  closer.join();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(window.caption(标签1), "");
  EXPECT_FALSE(::IsWindowEnabled(window.control(提取文件名按钮)));
  EXPECT_TRUE(::IsWindowEnabled(window.window())) << "enabled again after the dialog";
}

// The text of the item selected in a folder browser's tree, or "" when none is.
std::wstring selected_in_tree(HWND dialog) {
  // The tree may sit directly in the dialog or inside a control of its own: search all.
  HWND tree = nullptr;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM found) -> BOOL {
        wchar_t name[64] = {};
        ::GetClassNameW(child, name, 64);
        if (std::wcscmp(name, WC_TREEVIEWW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&tree));
  if (!tree) return L"";
  const auto item =
      reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return L"";
  std::wstring text(512, L'\0');
  TVITEMW query{};
  query.mask = TVIF_TEXT;
  query.hItem = item;
  query.pszText = text.data();
  query.cchTextMax = static_cast<int>(text.size());
  if (!::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return L"";
  text.resize(std::wcslen(text.c_str()));
  return text;
}

// The real folder browser, its pick made by selecting a folder whose path takes more than
// MAX_PATH bytes in UTF-8 (80 Chinese and 30 Korean characters: some 150 UTF-16 units): the
// path comes back whole.
TEST(Win32Browser, APickedFolderComesBackWholeHoweverManyBytesItsPathTakes) {
  testing::Win32TempDir root;
  std::wstring folder = wide_from_utf8(root.path()) + L"\\";
  for (int i = 0; i < 80; ++i) folder += L'文';
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  folder += L"\\";
  std::wstring leaf;
  for (int i = 0; i < 30; ++i) leaf += L'한';
  folder += leaf;
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_GT(utf8_from(folder).size(), static_cast<std::size_t>(MAX_PATH));

  Win32FileSystem fs;
  启动窗口 window(::GetModuleHandleA(nullptr), fs);
  window.show();
  pump(window);  // a WM_QUIT left by an earlier window would end the browser's loop at once
  std::atomic<bool> picked{false};
  const DWORD thread = ::GetCurrentThreadId();
  std::thread picker([&] {
    for (int i = 0; i < 200 && !picked; ++i) {
      ::Sleep(50);
      // The dialog exists before it has filled its tree: it shows itself only once it has. A
      // selection made while it still fills the tree may answer the look below and then be reset
      // to where the tree starts, and OK would pick that. So wait until it shows, select, and
      // press OK once its tree has shown the folder selected twice, a moment apart.
      const HWND dialog = testing::find_own_dialog(thread);
      if (!dialog || !::IsWindowVisible(dialog)) continue;
      ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
      ::Sleep(100);
      if (selected_in_tree(dialog) != leaf) continue;
      ::Sleep(100);
      if (selected_in_tree(dialog) != leaf) continue;
      ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      picked = true;
    }
  });
  const std::string got = window.browse_for_folder(std::string(kPromptSource));
  picker.join();
  ASSERT_TRUE(picked);
  EXPECT_EQ(wide_from_utf8(got), folder);
}

// The real program (built with the manifest the test program carries, with or without its code
// page setting): its title and every control's text, read from here, are the table's exactly,
// and Esc ends it with exit code 0.
TEST(Win32Program, TheRealProgramShowsItsTextsExactlyAndEscClosesIt) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring command = wide_from_utf8(ORVANE_EXE);
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi));
  // The window exists a moment before its controls do: wait for the list box first.
  HWND list = nullptr;
  for (int i = 0; i < 200 && !list; ++i) {
    ::Sleep(50);
    for (HWND w = ::FindWindowW(启动窗口::kWindowClass, nullptr); w && !list;
         w = ::FindWindowExW(nullptr, w, 启动窗口::kWindowClass, nullptr)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(w, &pid);
      if (pid == pi.dwProcessId) list = ::FindWindowExW(w, nullptr, L"LISTBOX", nullptr);
    }
  }
  ASSERT_NE(list, nullptr) << "the program's window did not appear";
  const HWND main = ::GetParent(list);
  // The controls are made one after the other: wait until the last of them is there too.
  const auto all_made = [main] {
    for (const ControlRow& row : kControls)
      if (!::GetDlgItem(main, 100 + static_cast<int>(row.id))) return false;
    return true;
  };
  for (int i = 0; i < 200 && !all_made(); ++i) ::Sleep(50);
  EXPECT_EQ(utf8_from(testing::window_text(main)), kWindowCaption);
  for (const ControlRow& row : kControls) {
    const HWND c = ::GetDlgItem(main, 100 + static_cast<int>(row.id));
    ASSERT_NE(c, nullptr) << row.name;
    EXPECT_EQ(utf8_from(testing::window_text(c)), row.text) << row.name;
  }
  ::PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
}

}  // namespace
}  // namespace orvane
