// Starting a watched program through the shell's "open" verb, keeping its process id for the journal.
#pragma once
#include <windows.h>

#include <string>

namespace app {

struct LaunchResult {
    bool Started = false;
    DWORD ProcessId = 0;  // 0 when the shell handed the file to a program that was already running
    std::wstring Error;   // the system's text, when not started
};

// The folder a program is launched in: its own, as a shortcut would start it.
std::string ProgramFolder(const std::string& programPath);

// As the shell opens a file: owner window, "open", the file, its parameters as one text, the
// program's own folder, the show mode. Returns without waiting for the program.
LaunchResult LaunchProgram(HWND owner, const std::string& programPath, const std::string& runParams, int show);

}  // namespace app
