// Starting a watched program through the shell's "open" verb, keeping its process id for the journal.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "util/Handle.h"

namespace app {

struct LaunchResult {
    bool Started = false;
    DWORD ProcessId = 0;  // 0 when the shell handed the file to a program that was already running
    std::wstring Error;   // the system's text, when not started
    bool NeedsElevation = false;  // not started because it needs rights the watchdog lacks
    util::KernelHandle Process{};  // the started process, when the system gave it
};

// The folder a program is launched in: its own, as a shortcut would start it.
std::wstring ProgramFolder(const std::wstring& programPath);

// The path the launch hands the system. A 32-bit watchdog on 64-bit Windows sees System32
// through the file-system redirector as SysWOW64, where a 32-bit namesake or nothing lies; a row
// naming System32 means the program that is really there, as Explorer starts it, so such a path
// goes through System32's alias for 32-bit programs, Sysnative. Other paths stay as they are.
std::wstring NativeProgramPath(const std::wstring& programPath, const std::wstring& systemFolder,
                               const std::wstring& windowsFolder, bool redirected);

// The rights a program's manifest asks for, and the watchdog's own; whether starting the
// program would bring up the elevation prompt, which would hold the scan until someone came by.
enum class Elevation { Default, Limited, Full };  // as the system names a token's elevation type
bool NeedsElevationPrompt(std::string_view manifest, Elevation own, bool ownElevated);

// The manifest embedded in a program, its bytes as stored (empty when it has none or cannot be read).
std::string ProgramManifest(const std::wstring& programPath);

// What the watchdog's own token is; tests put a stand-in in its place (Wine runs every process
// elevated), nullptr puts the real one back.
using ElevationLookup = Elevation (*)(bool& elevated);
void ReplaceElevationLookup(ElevationLookup lookup) noexcept;
// Whether the watchdog runs with administrator rights, as that lookup says.
bool RunsElevated();

// As the shell opens a file: owner window, "open", the file, its parameters as one text, the
// program's own folder, the show mode; a program in System32 is the native one
// (NativeProgramPath). Returns without waiting for the program, and never
// raises a prompt: no security warning for a downloaded file, and a program that needs rights
// the watchdog lacks is not started ("needs administrator rights").
LaunchResult LaunchProgram(HWND owner, const std::wstring& programPath, const std::wstring& runParams, int show);

}  // namespace app
