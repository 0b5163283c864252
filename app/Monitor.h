// Stopping a watched program; the scan, the entry check and the relaunch are TForm_Main's.
#pragma once
#include <string>

namespace app {

// Each step of a stop is followed by this wait (Delay halves it: about 2.5 s).
inline constexpr int kStopWaitMs = 5000;

// Asks the program's window to close, waits, and terminates whatever of it still runs, then
// waits again. Does nothing when no process of the program runs. True when no process of the
// program runs at the end; false when it outlived the kill (one we may not terminate).
bool StopProgram(const std::string& programPath);

// The folder a program is launched in: its own, as a shortcut would start it.
std::string ProgramFolder(const std::string& programPath);

// What the stop does to a program that lingers after its close request. Tests put a kill in its
// place that the system refuses, which Wine as root never does; nullptr puts the real one back.
using KillFunction = void (*)(const std::string& programPath);
void ReplaceKill(KillFunction kill) noexcept;

}  // namespace app
