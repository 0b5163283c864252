// Window queries: which program owns a window, finding a program's top-level window, reading
// the text of its controls and commanding it. A program is known only by the full path of its
// executable. Nothing here raises or reports: failure shows in the results ("unknown", an empty
// text, the window 0, or nothing done).
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inspect {

class ScanCache;

// Longest wait for a watched window to answer WM_GETTEXT or WM_SYSCOMMAND; a hung program must
// not hold the scan. Windows the system already takes for hung are given up on at once.
inline constexpr UINT kMessageTimeoutMs = 3000;

// Path of the executable of the process that owns window, as GetProcessPath gives it (the same
// source the running check and the kill use), else "unknown". With a cache, each process is asked
// once in its pass.
std::string GetWindowExePath(HWND window, ScanCache* cache = nullptr);
// The top-level windows from the top of the Z order down.
std::vector<HWND> TopLevelWindows();

// The highest top-level window in Z order of the program that has a title and a child, or null.
// With a cache it answers from that; without, each window visited costs a query of its process.
HWND FindProgramWindow(std::string_view path, ScanCache* cache = nullptr);

// The text (at most 2048 characters) a row's check looks at. Without a signature: that of the first
// direct child of className in the program's window. With one: of the program's qualifying
// windows in Z order, the first control of className whose text holds the signature, looked for
// among each window's direct children in order and then further down, breadth first; when none
// holds it, the text without a signature. Empty when there is no such control or it does not
// answer in time. A search uses the cache it is given, or one of its own. Controls of a class
// whose text is their caption, other than that first direct child, are asked by message only when
// their stored caption holds the signature. shownBy, when given, receives the top-level window
// the text was read under (null when none).
std::string ReadControlText(std::string_view path, std::string_view className, std::string_view signature = {},
                            ScanCache* cache = nullptr, HWND* shownBy = nullptr);

// How far a search for a signature goes, so that a window with thousands of children cannot
// stretch a scan: controls of the class read under one top-level window, windows looked into
// under it, and controls read for one row in all. A control that does not answer in time ends
// the row's search.
inline constexpr int kMaxControlsPerWindow = 64;
inline constexpr int kMaxWindowsSearchedPerWindow = 1024;
inline constexpr int kMaxControlsPerRow = 256;
// And how long: a row's reading stops once this much time has gone, its last wait cut to fit.
inline constexpr DWORD kMaxReadMsPerRow = 5000;

// True for the classes whose text is the window's own caption ("Static", "Button", without
// regard to case), so that the caption stored with the window is their live text. Others (Edit,
// rich edits, a program's own classes) keep their text themselves; their caption can be stale.
bool TextIsCaption(std::string_view className);
// A window's caption as the system stores it, by InternalGetWindowText: no message, so a hung
// program answers too. At most 2048 characters; empty where the system has no such call.
std::string ReadStoredText(HWND window);

// Sends a message and waits at most timeoutMs for the answer, nothing for a window the system
// already takes for hung; false when no answer came.
bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs = kMessageTimeoutMs) noexcept;

// A window's text by WM_GETTEXT (at most 2048 characters), with the bounded wait; std::nullopt when it
// does not answer in time.
std::optional<std::string> ReadWindowText(HWND window, UINT timeoutMs = kMessageTimeoutMs);

// Sends WM_SYSCOMMAND (SC_CLOSE, SC_MINIMIZE) to the program's window, if it has one and it is
// not the watchdog's own. A window that does not answer in time is passed over as if it had
// handled the command.
void SendProgramCommand(std::string_view path, UINT command);

}  // namespace inspect
