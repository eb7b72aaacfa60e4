/*
 * Reads DPIs and DPI-scaled frame sizes, binding each newer user32 or shcore function by name on
 * its first use and falling back to older calls where it is missing. A window's DPI comes from the
 * window itself, then its monitor, then the system, and ends at 96 when even the screen reports
 * nothing.
 */
#include "window/win32/dpi.h"

#include "platform/bind_function_win32.h"

namespace orvane {
namespace {

// A function that older Windows lack is looked up by name; missing, it is simply not used.
void missing_is_fine(const char*, const char*) {}

template <typename Function>
Function bound(const char* library, const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(bind_function(library, name, missing_is_fine)));
}

using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForSystem = UINT(WINAPI*)();
// GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;

int dpi_of_monitor(HMONITOR monitor) {
  // Bound once per process, as each static pointer here is; null where the DLL lacks the function.
  static const auto for_monitor = bound<DpiForMonitor>("shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  // A failed call or a zero DPI falls back to the system's DPI.
  if (for_monitor && monitor && SUCCEEDED(for_monitor(monitor, kEffectiveDpi, &x, &y)) && x > 0)
    return static_cast<int>(x);
  return system_dpi();
}

}  // namespace

int system_dpi() {
  static const auto for_system = bound<DpiForSystem>("user32.dll", "GetDpiForSystem");
  if (for_system) return static_cast<int>(for_system());
  const HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : kTableDpi;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kTableDpi;
}

int dpi_of_window(HWND window) {
  static const auto for_window = bound<DpiForWindow>("user32.dll", "GetDpiForWindow");
  if (for_window) {
    const UINT dpi = for_window(window);
    // Zero, as for a window that no longer exists, falls through to the monitor.
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return dpi_of_monitor(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
}

int system_metric_at(int index, int dpi) {
  using MetricForDpi = int(WINAPI*)(int, UINT);
  static const auto for_dpi = bound<MetricForDpi>("user32.dll", "GetSystemMetricsForDpi");
  // Without the per-DPI call, `dpi` is ignored and the metric is at the system's DPI.
  return for_dpi ? for_dpi(index, static_cast<UINT>(dpi)) : ::GetSystemMetrics(index);
}

SIZE outer_size_at(SIZE client, DWORD style, DWORD ex_style, int dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = bound<AdjustForDpi>("user32.dll", "AdjustWindowRectExForDpi");
  RECT r{0, 0, client.cx, client.cy};
  // A missing or failing per-DPI call leaves the frame at the system's DPI.
  if (!adjust_for_dpi || !adjust_for_dpi(&r, style, FALSE, ex_style, static_cast<UINT>(dpi)))
    ::AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return {r.right - r.left, r.bottom - r.top};
}

void leave_dpi_changes_to(HWND dialog) {
  using SetDialogBehavior = BOOL(WINAPI*)(HWND, int mask, int values);
  static const auto set_behavior =
      bound<SetDialogBehavior>("user32.dll", "SetDialogDpiChangeBehavior");
  constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
  // Mask and values alike set DDC_DISABLE_ALL, so every automatic adjustment is off.
  if (set_behavior) set_behavior(dialog, kDisableAll, kDisableAll);
}

int dpi_of_primary_monitor() {
  // The origin always lies on the primary monitor.
  return dpi_of_monitor(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

}  // namespace orvane
