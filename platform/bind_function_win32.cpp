/*
 * Looks up a system library's function by name at run time, loading the library first. When the
 * library or the function is missing, the caller's handler decides what happens; without one, a
 * task-modal error box names both and the process exits.
 */
#include "platform/bind_function_win32.h"

#include <string>

namespace orvane {
namespace {

void report_missing_function(const char* library, const char* function) {
  std::wstring text =
      L"\u627e\u4e0d\u5230\u7a0b\u5e8f\u6240\u9700\u7684\u51fd\u6570\uff0c"
      L"\u7a0b\u5e8f\u5c06\u9000\u51fa\u3002\n";  // 找不到程序所需的函数，程序将退出。
  // Widens each byte on its own, which keeps ASCII names as they are.
  for (const char* p = library; *p; ++p) text += static_cast<wchar_t>(*p);
  text += L": ";
  for (const char* p = function; *p; ++p) text += static_cast<wchar_t>(*p);
  ::MessageBoxW(nullptr, text.c_str(), L"OrvaneV1.0", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ::ExitProcess(static_cast<UINT>(-1));
}

}  // namespace

FARPROC bind_function(const char* library, const char* function, MissingFunction on_missing) {
  HMODULE module = ::LoadLibraryA(library);  // ASCII names of system libraries
  FARPROC f = module ? ::GetProcAddress(module, function) : nullptr;
  if (!f) (on_missing ? on_missing : report_missing_function)(library, function);
  return f;
}

}  // namespace orvane
