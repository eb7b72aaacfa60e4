// The DPI the window lays itself out for, read with the calls that each Windows version has, and
// the table's 96-DPI positions and sizes at another DPI.
#pragma once

#include <windows.h>

#include "window/contract/controls.h"

namespace orvane {

// The DPI that the control table, the outer window size and the list box's extra pixel are
// written for (USER_DEFAULT_SCREEN_DPI).
inline constexpr int kTableDpi = 96;

// A length `v` of the table at `dpi`, rounded as MulDiv rounds.
inline int at_dpi(int v, int dpi) {
  return ::MulDiv(v, dpi, kTableDpi);
}

// The rectangle of control `s` in the client area at `dpi`.
inline Rect control_rect_at(const ControlRow& s, int dpi) {
  return {at_dpi(s.left, dpi), at_dpi(s.top, dpi), at_dpi(s.width, dpi), at_dpi(s.height, dpi)};
}

// The window's outer rectangle at `dpi`, its corner centred on a screen of the given size as
// centred_on_screen() centres it at 96 DPI.
inline Rect window_rect_at(int screen_width, int screen_height, int dpi) {
  const int width = at_dpi(kWindowWidth, dpi);
  const int height = at_dpi(kWindowHeight, dpi);
  return {(screen_width - width) / 2, (screen_height - height) / 2, width, height};
}

// The DPI of `window`: GetDpiForWindow (Windows 10 version 1607 and later), else the DPI of its
// monitor (GetDpiForMonitor, Windows 8.1), else the system's.
int dpi_of_window(HWND window);

// The DPI of the primary monitor, on which the window opens; read as dpi_of_window() reads it.
int dpi_of_primary_monitor();

// The DPI the system's stock objects are made for: GetDpiForSystem, else the screen's LOGPIXELSY.
int system_dpi();

// System metric `index` (SM_CYHSCROLL, ...) as the system draws it in a window at `dpi`:
// GetSystemMetricsForDpi (Windows 10 version 1607 and later); before that the system draws frames
// and scroll bars at its own DPI in every window, and its own metric is the one.
int system_metric_at(int index, int dpi);

// The outer size of a window of `style` and `ex_style` (no menu) whose client area is `client`,
// with its frame as the system draws it at `dpi` (AdjustWindowRectExForDpi, else
// AdjustWindowRectEx, as system_metric_at()).
SIZE outer_size_at(SIZE client, DWORD style, DWORD ex_style, int dpi);

// Turns off the scaling that Windows 10 version 1803 and later give a dialog when its DPI
// changes (SetDialogDpiChangeBehavior), for a dialog that lays itself out again on WM_DPICHANGED.
void leave_dpi_changes_to(HWND dialog);

}  // namespace orvane
