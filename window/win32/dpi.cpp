#include "window/win32/dpi.h"

#include "platform/file_system_win32.h"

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
  static const auto for_monitor = bound<DpiForMonitor>("shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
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
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return dpi_of_monitor(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
}

int dpi_of_primary_monitor() {
  return dpi_of_monitor(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

}  // namespace orvane
