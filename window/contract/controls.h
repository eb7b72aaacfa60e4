// The controls of the main window, written once as data: the Qt window and the Win32 window both
// build from this table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvane {

enum class 控件 : int {
  原始目录按钮,
  标签1,
  列表框1,
  进度条1,
  提取文件名按钮,
  保存到按钮,
  标签2,
  开始分类按钮,
  标签3,
  选择框1,
};

enum class 控件类型 { 按钮, 标签, 列表框, 进度条, 复选框 };

// One row of the control table: a control, its kind, its place and size, and how it starts.
struct ControlRow {
  控件 id;
  std::string_view name;  // UTF-8
  控件类型 kind;
  int left, top, width, height;
  std::string_view text;  // UTF-8, shown at start
  bool enabled;           // at start
};

// Window caption and credit line (UTF-8).
inline constexpr std::string_view kWindowCaption = "OrvaneV1.0 联系：Orvane 开源项目组";
inline constexpr std::string_view kCreditLine = "Orvane 文件分类工具 · 访问项目主页";
// The file name of the page the credit line opens: a page that ships with the program, named by
// the build (packaging/credit_page.cmake), found by window/contract/credit_page.h.
inline constexpr std::string_view kCreditPage = ORVANE_CREDIT_PAGE;
// What assistive technology reads for the two controls that show no text of their own.
inline constexpr std::string_view kListBoxName = "原始目录中的文件";
inline constexpr std::string_view kProgressBarName = "分类进度";
// What assistive technology reads for the two path labels: what each holds, then the path, or
// kNotChosen while there is none; and for the details area of the message box.
inline constexpr std::string_view kSourceLabelName = "原始目录";
inline constexpr std::string_view kDestinationLabelName = "保存到";
inline constexpr std::string_view kNotChosen = "尚未选择";
inline constexpr std::string_view kDetailsName = "详细信息";
inline constexpr int kWindowWidth = 560;
inline constexpr int kWindowHeight = 437;

inline constexpr std::array<ControlRow, 10> kControls = {{
    {控件::原始目录按钮, "原始目录按钮", 控件类型::按钮, 8, 16, 80, 24, "选择原始目录", true},
    {控件::标签1, "标签1", 控件类型::标签, 104, 16, 448, 24, "", true},
    {控件::列表框1, "列表框1", 控件类型::列表框, 8, 48, 536, 208, "", true},
    {控件::进度条1, "进度条1", 控件类型::进度条, 8, 264, 536, 16, "", true},
    {控件::提取文件名按钮, "提取文件名按钮", 控件类型::按钮, 10, 295, 80, 30, "提取文件名", false},
    {控件::保存到按钮, "保存到按钮", 控件类型::按钮, 95, 295, 72, 30, "保存到...", false},
    {控件::标签2, "标签2", 控件类型::标签, 176, 295, 384, 24, "", true},
    {控件::开始分类按钮, "开始分类按钮", 控件类型::按钮, 10, 329, 158, 30, "立即开始分类", false},
    {控件::标签3, "标签3", 控件类型::标签, 176, 329, 376, 32, kCreditLine, true},
    {控件::选择框1, "选择框1", 控件类型::复选框, 10, 369, 518, 16,
     "直接删除原始分类前文件！(复选此项，则直接移动分类；否则，复制分类，原文件不动)", true},
}};

inline constexpr std::array<控件, 6> kTabOrder = {
    控件::提取文件名按钮, 控件::原始目录按钮, 控件::列表框1,
    控件::开始分类按钮,   控件::选择框1,      控件::保存到按钮,
};

inline constexpr int kProgressStartMaximum = 100;

constexpr const ControlRow& row_of(控件 id) {
  return kControls[static_cast<std::size_t>(id)];
}

// The control that receives the focus after `current` (or before it, when `forward` is false)
// among those that `eligible` accepts (visible and enabled), wrapping around. A control outside
// the tab order, or none, starts from the beginning of the order. Nothing when no control is
// eligible.
template <typename Eligible>
std::optional<控件> next_in_tab_order(std::optional<控件> current, bool forward,
                                      Eligible eligible) {
  const int n = static_cast<int>(kTabOrder.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (current && kTabOrder[i] == *current) at = i;
  if (at < 0) at = forward ? n - 1 : 0;
  for (int step = 1; step <= n; ++step) {
    const int i = ((at + (forward ? step : -step)) % n + n) % n;
    if (eligible(kTabOrder[i])) return kTabOrder[i];
  }
  return std::nullopt;
}

struct Point {
  int left, top;
  friend bool operator==(const Point&, const Point&) = default;
};

// Where the window's outer corner goes on a screen of the given size.
constexpr Point centred_on_screen(int screen_width, int screen_height) {
  return {(screen_width - kWindowWidth) / 2, (screen_height - kWindowHeight) / 2};
}

// What a window manager's frame adds on each side of the client area.
struct FrameMargins {
  int left, top, right, bottom;
  friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

struct Rect {
  int left, top, width, height;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The client area, in screen coordinates, of a window whose outer size, frame included, is
// kWindowWidth x kWindowHeight with its outer corner centred on the screen. Without a frame the
// client area is the whole window. A frame wider than the window still leaves one pixel.
constexpr Rect client_area_on_screen(int screen_width, int screen_height, FrameMargins frame) {
  const Point corner = centred_on_screen(screen_width, screen_height);
  const int width = kWindowWidth - frame.left - frame.right;
  const int height = kWindowHeight - frame.top - frame.bottom;
  return {corner.left + frame.left, corner.top + frame.top, width > 0 ? width : 1,
          height > 0 ? height : 1};
}

}  // namespace orvane
