// Lets a message through to a window from processes with fewer rights: an elevated watchdog
// otherwise never hears the shell's notices or a second start of itself.
#pragma once
#include <windows.h>

namespace util {

// ChangeWindowMessageFilterEx, looked up at run time; false where the system has none (it then
// filters nothing) or refuses.
bool AllowMessageFromAnyProcess(HWND window, UINT message) noexcept;

}  // namespace util
