// Process and window inspection: which program owns a process or a window, whether a program
// runs, stopping it, and reading or commanding its top-level window. A program is known only by
// the full path of its executable. Nothing here raises or reports: failure shows in the results
// ("unknown", false, an empty text, the window 0, or nothing done).
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inspect {

// Stands for a path that cannot be found. It matches no process and no window, in any case of
// its letters.
inline constexpr std::string_view kUnknownPath = "unknown";

// Longest wait for a watched window to answer WM_GETTEXT or WM_SYSCOMMAND; a hung program must
// not hold the scan. Windows the system already takes for hung are given up on at once.
inline constexpr UINT kMessageTimeoutMs = 3000;

enum class ProcessMode : std::uint8_t {
    Kill = 0,   // terminate every process of the program
    Check = 1,  // only tell whether one runs
};

// Path equality: same length, bytes equal once "A".."Z" are folded to "a".."z". Nothing else is
// folded, so non-ASCII letters must match exactly.
bool SamePath(std::string_view a, std::string_view b) noexcept;

// True when path ends with ".exe" without regard to case in the user's locale, and that ending
// does not start on the second byte of a double-byte character of codePage.
bool EndsWithExe(std::string_view path, UINT codePage = CP_ACP) noexcept;

// Full path of the executable of a process, or "unknown". Uses the method of the current family.
std::string GetProcessPath(DWORD processId);
// NT method: the file name of the process's first module, else its image name.
std::string GetProcessPathNT(DWORD processId);
// 9x method: the file name in the process snapshot entry (the bare name on the NT family).
std::string GetProcessPath9x(DWORD processId);
// The process image name from the least access that gives it, or "unknown".
std::string GetProcessImagePath(DWORD processId);

// Check: whether any process runs from path. Kill: terminates every such process (result of no
// use then). Only processes in the watchdog's own session count: on a terminal server another
// user's copy of a program is neither "running" here nor ours to end.
bool FindOrKillProcess(std::string_view path, ProcessMode mode);

// The session a process runs in, or std::nullopt when the system does not say.
using SessionLookup = std::optional<DWORD> (*)(DWORD processId);
// Lets a test say which session a process runs in (Wine gives every process the same one);
// nullptr goes back to ProcessIdToSessionId.
void ForceSessionLookup(SessionLookup lookup) noexcept;

// Path of the executable of the process that owns window: its image name when that ends with
// ".exe", else its first module ending with ".exe", else "unknown". While a ScanCache lives, each
// process is asked once.
std::string GetWindowExePath(HWND window);
// The same for a process: the image-name query, and a module snapshot only where that gives no
// ".exe"; "unknown" for the id 0.
std::string GetProcessExePath(DWORD processId);
// The module-snapshot half of GetProcessExePath on its own, so that both ways can be compared.
std::string GetModuleExePath(DWORD processId);

// The top-level windows from the top of the Z order down.
std::vector<HWND> TopLevelWindows();

// The highest top-level window in Z order of the program that has a title and a child, or null.
// While a ScanCache lives, it answers from that; otherwise each window visited costs a module
// snapshot of its process.
HWND FindProgramWindow(std::string_view path);

// The text (at most 2048 bytes) a row's check looks at. Without a signature: that of the first
// direct child of className in the program's window. With one: of the program's qualifying
// windows in Z order, the first control of className whose text holds the signature, looked for
// among each window's direct children in order and then further down, breadth first; when none
// holds it, the text without a signature. Empty when there is no such control or it does not
// answer in time. A search uses the live ScanCache, or one of its own. Controls of a class whose
// text is their caption, other than that first direct child, are asked by message only when their
// stored caption holds the signature.
std::string ReadControlText(std::string_view path, std::string_view className, std::string_view signature = {});

// How far a search for a signature goes, so that a window with thousands of children cannot
// stretch a scan: controls of the class read under one top-level window, windows looked into
// under it, and controls read for one row in all. A control that does not answer in time ends
// the row's search.
inline constexpr int kMaxControlsPerWindow = 64;
inline constexpr int kMaxWindowsSearchedPerWindow = 1024;
inline constexpr int kMaxControlsPerRow = 256;

// True for the classes whose text is the window's own caption ("Static", "Button", without
// regard to case), so that the caption stored with the window is their live text. Others (Edit,
// rich edits, a program's own classes) keep their text themselves; their caption can be stale.
bool TextIsCaption(std::string_view className) noexcept;
// A window's caption as the system stores it, by InternalGetWindowText: no message, so a hung
// program answers too. At most 2048 characters, in the code page's bytes, converted as a
// WM_GETTEXT would convert them; empty where the system has no such call.
std::string ReadStoredText(HWND window);

// A window's text by WM_GETTEXT (at most 2048 bytes), with the bounded wait; std::nullopt when it
// does not answer in time.
std::optional<std::string> ReadWindowText(HWND window);

// Sends WM_SYSCOMMAND (SC_CLOSE, SC_MINIMIZE) to the program's window, if it has one. A window
// that does not answer in time is passed over as if it had handled the command.
void SendProgramCommand(std::string_view path, UINT command);

// Toolhelp snapshots taken since the program started (all kinds, failed attempts included): what
// a window lookup costs, for the benchmark and the tests.
std::uint64_t SnapshotsTaken() noexcept;

}  // namespace inspect
