// The program as Windows runs it: what its manifest and version resource give it, its message
// boxes, and a window that stays alive through a long run without taking input meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system_win32.h"
#include "platform/file_system_wrapper.h"
#include "platform/wide_text_win32.h"
#include "testing/code_page_win32.h"
#include "testing/support_win32.h"
#include "window/contract/texts.h"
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

// The manifest's code page is honoured by Wine as by Windows 10 version 1903 and later; the
// build without it keeps the locale's, as earlier Windows do. Nothing of the program depends on
// which: the tests run in both.
TEST(Win32Manifest, TheAnsiCodePageIsTheOneExpectedAndTheControlsAreCommonControls6) {
  EXPECT_EQ(::GetACP(), testing::expected_ansi_code_page());
  // The comctl32 this process loaded is the side-by-side Common Controls 6 (Wine's answers
  // DllGetVersion with 5.81, so the file it was loaded from tells too).
  const HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
  ASSERT_NE(controls, nullptr);
  using GetVersion = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
  const auto get_version = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(::GetProcAddress(controls, "DllGetVersion")));
  DLLVERSIONINFO version{};
  version.cbSize = sizeof version;
  ASSERT_TRUE(get_version && SUCCEEDED(get_version(&version)));
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(controls, path, MAX_PATH);
  std::wstring folder = path;
  ::CharLowerBuffW(folder.data(), static_cast<DWORD>(folder.size()));
  EXPECT_TRUE(version.dwMajorVersion >= 6 ||
              folder.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.") !=
                  std::wstring::npos)
      << version.dwMajorVersion << "." << version.dwMinorVersion;
  // Only the buttons of Common Controls 6 know their ideal size.
  Win32FileSystem fs;
  启动窗口 window(::GetModuleHandleA(nullptr), fs);
  SIZE ideal{};
  EXPECT_TRUE(::SendMessageW(window.control(原始目录按钮), BCM_GETIDEALSIZE, 0,
                             reinterpret_cast<LPARAM>(&ideal)));
  EXPECT_GT(ideal.cx, 0);
}

TEST(Win32Program, CarriesTheProjectsVersionAndNames) {
  const std::wstring exe = wide_from_utf8(ORVANE_EXE);
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = ORVANE_VERSION;  // the project's, as CMake has it
  const auto part = [&](int i) {
    std::size_t at = 0;
    for (int k = 0; k < i; ++k) at = version.find('.', at) + 1;
    return static_cast<DWORD>(std::stoul(version.substr(at)));
  };
  EXPECT_EQ(fixed->dwFileVersionMS, (part(0) << 16) | part(1));
  EXPECT_EQ(fixed->dwFileVersionLS, part(2) << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  const auto value = [&](const wchar_t* name) {
    wchar_t* text = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    if (!::VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &chars))
      return std::wstring(L"<none>");
    return std::wstring(text);
  };
  const std::wstring dotted = wide_from_utf8(version + ".0");
  EXPECT_EQ(value(L"ProductName"), L"Orvane");
  EXPECT_EQ(value(L"CompanyName"), L"Orvane 开源项目组");
  EXPECT_EQ(value(L"FileVersion"), dotted);
  EXPECT_EQ(value(L"ProductVersion"), dotted);
  EXPECT_EQ(value(L"OriginalFilename"), L"orvane.exe");
  EXPECT_NE(value(L"FileDescription"), L"<none>");
  EXPECT_NE(value(L"LegalCopyright").find(L"Orvane 开源项目组"), std::wstring::npos);
}

struct ChildTexts {
  std::vector<std::wstring> visible, hidden;
};

ChildTexts child_texts(HWND dialog) {
  ChildTexts texts;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM lp) -> BOOL {
        wchar_t text[1024] = {};
        ::GetWindowTextW(child, text, 1024);
        auto* out = reinterpret_cast<ChildTexts*>(lp);
        (::IsWindowVisible(child) ? out->visible : out->hidden).push_back(text);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool holds(const std::vector<std::wstring>& texts, const std::wstring& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::wstring& t) { return t.find(part) != std::wstring::npos; });
}

// The real boxes: titled "信息：", the message shown, the program's windows disabled while
// the box is open; details, where given, collapsed under the message at first.
TEST(Win32MessageBox, TheMessageWithItsDetailsCollapsedAndTheProgramDisabled) {
  Win32FileSystem fs;
  启动窗口 window(::GetModuleHandleA(nullptr), fs);
  window.show();
  pump();  // a WM_QUIT left by an earlier window would end the box's loop at once
  const std::string message = std::string(kMessageDone) + " café 한국어";
  const std::string details = "D:\\照片\\🎉.jpg: 拒绝访问\nD:\\照片\\b.jpg: 磁盘已满";
  for (const std::string& box_details : {std::string(), details}) {
    SCOPED_TRACE(box_details.empty() ? "without details" : "with details");
    std::atomic<bool> seen{false};
    bool disabled = false;
    std::wstring title;
    ChildTexts texts;
    const DWORD thread = ::GetCurrentThreadId();
    std::thread closer([&] {
      for (int i = 0; i < 200 && !seen; ++i) {
        ::Sleep(50);
        const HWND dialog = testing::find_own_dialog(thread);
        if (!dialog || !::IsWindowVisible(dialog)) continue;
        ::Sleep(100);
        disabled = !::IsWindowEnabled(window.window());
        title = [&] {
          wchar_t text[256] = {};
          ::GetWindowTextW(dialog, text, 256);
          return std::wstring(text);
        }();
        texts = child_texts(dialog);
        seen = true;
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      }
    });
    window.message_box(message, box_details);
    closer.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, L"信息：");
    EXPECT_TRUE(disabled) << "task-modal: the program's window is disabled while the box is open";
    EXPECT_TRUE(::IsWindowEnabled(window.window())) << "enabled again afterwards";
    EXPECT_TRUE(holds(texts.visible, wide_from_utf8(message)));
    EXPECT_FALSE(holds(texts.visible, L"磁盘已满")) << "details are collapsed at first";
    if (!box_details.empty()) {
      EXPECT_TRUE(holds(texts.hidden, L"D:\\照片\\🎉.jpg: 拒绝访问")) << "the details are there";
    }
  }
}

// A file system whose copies take a while, so that a run lasts well past the 5 s after which
// Windows takes a window that does not look at its queue for hung.
class SlowFileSystem final : public FileSystemWrapper {
 public:
  SlowFileSystem() : FileSystemWrapper(real_) {}
  std::atomic<int> copies{0};
  Outcome copy_file(const std::string& from, const std::string& to) override {
    ::Sleep(200);
    ++copies;
    return real_.copy_file(from, to);
  }

 private:
  Win32FileSystem real_;
};

// Through a run of 8 s: the window never counts as hung; a click posted meanwhile waits until
// the run has ended; a click and a request to close that another thread sends are delivered
// while the run goes on, and neither starts anything nor closes the window before it ends.
TEST(Win32KeepAlive, ALongRunStaysAliveAndTakesNoInputBeforeItEnds) {
  constexpr int kFiles = 40;
  testing::Win32TempDir src, dst;
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(testing::write_file(src / ("f" + std::to_string(i) + ".txt"), "x"));
  SlowFileSystem fs;
  启动窗口 window(::GetModuleHandleA(nullptr), fs);
  window.show();
  std::atomic<bool> running{false};
  std::vector<std::string> picks_during, picks_after;
  std::vector<std::string> picks = {src.path(), dst.path()};
  window.replace_dialogs(
      [&](const std::string&) {
        (running ? picks_during : picks_after).push_back("pick");
        if (picks.empty()) return std::string();
        std::string pick = picks.front();
        picks.erase(picks.begin());
        return pick;
      },
      [](const std::string&, const std::string&) {});
  const auto click = [&](控件 c) { ::SendMessageW(window.control(c), BM_CLICK, 0, 0); };
  click(原始目录按钮);
  click(提取文件名按钮);
  click(保存到按钮);
  ASSERT_EQ(window.item_count(列表框1), kFiles);
  picks_after.clear();

  std::atomic<int> hung_seen{0}, looks{0};
  std::atomic<bool> sent_click_delivered{false}, sent_close_delivered{false};
  std::thread watcher([&] {
    while (!running) ::Sleep(10);
    const HWND main = window.window();
    ::PostMessageW(window.control(原始目录按钮), BM_CLICK, 0, 0);
    DWORD_PTR result = 0;
    while (running) {
      ::Sleep(250);
      ++looks;
      if (::IsHungAppWindow(main)) ++hung_seen;
      if (looks == 4)
        sent_click_delivered = ::SendMessageTimeoutW(window.control(开始分类按钮), BM_CLICK, 0, 0,
                                                     SMTO_NORMAL, 3000, &result) != 0;
      if (looks == 8)
        sent_close_delivered =
            ::SendMessageTimeoutW(main, WM_CLOSE, 0, 0, SMTO_NORMAL, 3000, &result) != 0;
    }
  });
  const auto start = std::chrono::steady_clock::now();
  running = true;
  click(开始分类按钮);
  running = false;
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  watcher.join();

  EXPECT_GT(seconds, 6.0) << "the run must outlast the 5 s of the hang detection";
  EXPECT_GT(looks, 20);
  EXPECT_EQ(hung_seen, 0) << "taken for hung during the run";
  EXPECT_TRUE(sent_click_delivered);
  EXPECT_TRUE(sent_close_delivered);
  EXPECT_EQ(fs.copies, kFiles) << "the sent click started no second run";
  EXPECT_TRUE(picks_during.empty()) << "the posted click ran during the run";
  EXPECT_TRUE(::IsWindow(window.window())) << "closed before the run ended";
  pump();
  EXPECT_EQ(picks_after.size(), 1u) << "the posted click runs once the run has ended";
  EXPECT_FALSE(::IsWindow(window.window())) << "the close request is carried out afterwards";
}

}  // namespace
}  // namespace orvane
