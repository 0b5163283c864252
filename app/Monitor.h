// Stopping a watched program; the scan, the entry check and the relaunch are TForm_Main's.
#pragma once
#include <string>

namespace app {

// Each step of a stop is followed by this wait (Delay halves it: about 2.5 s).
inline constexpr int kStopWaitMs = 5000;

// Asks the program's window to close, waits, and terminates whatever of it still runs, then
// waits again. Does nothing when no process of the program runs.
void StopProgram(const std::string& programPath);

}  // namespace app
