// Functions of the system's libraries that the program looks up by name, because older Windows
// lack them or because the program's import table should not name them.
#pragma once

#include <windows.h>

namespace orvane {

// What happens when a library function the program binds by name is missing: by default a fatal
// message that names both, and the program ends.
using MissingFunction = void (*)(const char* library, const char* function);

// The function `function` of the system library `library` (loaded if it was not), or, when
// either is missing, what `on_missing` makes of it: null when it returns. Without `on_missing`
// a missing function ends the program with a message box that names it.
FARPROC bind_function(const char* library, const char* function,
                      MissingFunction on_missing = nullptr);

}  // namespace orvane
