// Stopping a watched program; the scan, the entry check and the relaunch are TForm_Main's.
#pragma once
#include <string>
#include <string_view>

namespace app {

// Whether a row's program is restarted on the text read from the control of its class that
// shows the signature: it must hold the signature (without regard to case), and a text whose
// first line is empty means the program is still busy filling it in, unless it no longer runs.
bool RestartOnText(std::string_view controlText, std::string_view signature, bool running) noexcept;

// Whether a row's path names the watchdog's own program, in any spelling of it: such a row is
// never added, and its program never stopped or launched.
bool IsOwnProgram(std::string_view programPath);

// Each step of a stop is followed by this wait (Delay halves it: about 2.5 s).
inline constexpr int kStopWaitMs = 5000;

// How a stop ended, for the journal.
enum class StopOutcome { NotRunning, Closed, Killed, StopFailed };

// Asks the program's window to close, waits, and terminates whatever of it still runs, then
// waits again. Does nothing when no process of the program runs. Without closeFirst (a program
// that does not answer cannot close) it goes straight to the termination. StopFailed when the
// program outlived the kill (one we may not terminate).
StopOutcome StopProgram(const std::string& programPath, bool closeFirst = true);

// What the stop does to a program that lingers after its close request. Tests put a kill in its
// place that the system refuses, which Wine as root never does; nullptr puts the real one back.
using KillFunction = void (*)(const std::string& programPath);
void ReplaceKill(KillFunction kill) noexcept;

}  // namespace app
