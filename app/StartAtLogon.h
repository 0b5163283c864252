// Start at logon: a value under the user's own Run key that starts this exe hidden in the tray.
#pragma once
#include <string>
#include <string_view>

namespace app {

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValue[] = L"VoktaCheck";
inline constexpr wchar_t kTraySwitch[] = L"/tray";

// This exe's full path, in UTF-16 whatever the code page.
std::wstring OwnExePath();
// The quoted exe path and the tray switch, as the Run value holds them.
std::wstring RunCommand(std::wstring_view exePath);
// Whether the Run value holds exactly this exe's command (letters compared without regard to case).
bool StartsAtLogon(std::wstring_view exePath);
// Writes or removes the Run value; false when the registry refused.
bool SetStartAtLogon(std::wstring_view exePath, bool on);
// Whether a command line carries the switch (after the program's own name), in any case.
bool HasSwitch(const wchar_t* commandLine, const wchar_t* name);
inline bool HasTraySwitch(const wchar_t* commandLine) { return HasSwitch(commandLine, kTraySwitch); }

}  // namespace app
