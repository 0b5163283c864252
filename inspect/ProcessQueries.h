// Process queries: which executable a process runs from, whether a program runs, stopping it, the
// process walk, a process's command line and private memory. A program is known only by the full
// path of its executable. Nothing here raises or reports: failure shows in the results ("unknown",
// false, std::nullopt, or nothing done).
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Handle.h"

namespace inspect {

enum class ProcessMode : std::uint8_t {
    Kill = 0,   // terminate every process of the program
    Check = 1,  // only tell whether one runs
};

// Full path of the executable of a process, or "unknown": the one source of a process's path
// for the running check, the kill and the window match, so that all three see one spelling.
// Uses the method of the current family: GetProcessExePath on NT.
std::wstring GetProcessPath(DWORD processId);
// 9x method: the file name in the process snapshot entry (the bare name on the NT family).
std::wstring GetProcessPath9x(DWORD processId);
// The process image name from the least access that gives it, or "unknown".
std::wstring GetProcessImagePath(DWORD processId);

// A process opened with the right to query limited information and the rights in access. While
// the handle is held the process's id cannot go to another process, so whatever is checked of it
// and whatever is done to it goes through this one handle: an id that names a stranger by the
// time of the act would end or read the stranger. Null when the process cannot be opened so.
util::KernelHandle OpenForQuery(DWORD processId, DWORD access = 0);
// The image name of an opened process, or "unknown".
std::wstring GetProcessImagePath(HANDLE process);
// The executable path of an opened process, as GetProcessExePath(id) gives it.
std::wstring GetProcessExePath(HANDLE process);

// Check: whether any process runs from path. Kill: terminates every such process (result of no
// use then), except the watchdog's own, each through the handle its path was read through. Only processes in the watchdog's own session count: on a
// terminal server another user's copy of a program is neither "running" here nor ours to end.
// A short (8.3) spelling of the path meets its long one.
bool FindOrKillProcess(std::wstring_view path, ProcessMode mode);

// One process of a process walk: its id, its parent's and the file name of its executable.
struct ProcessEntry {
    DWORD Id = 0;
    DWORD ParentId = 0;
    std::wstring ExeName;
};
// Every process of one toolhelp snapshot; empty when none could be taken.
std::vector<ProcessEntry> ListProcesses();

// Whether a process runs in the watchdog's own session; one whose session the system will not
// tell is taken for one of ours only when ours is unknown too.
bool InOurSession(DWORD processId);

// An opened process's command line: the system's own query where it has one (Windows 8.1 on),
// else the process's parameter block, which needs a handle with the right to read its memory and
// a process of our own bitness. std::nullopt when it cannot be read.
std::optional<std::wstring> ProcessCommandLine(HANDLE process);

// An opened process's private memory (its commit charge) in bytes; std::nullopt when it cannot be
// read.
std::optional<std::uint64_t> ProcessPrivateBytes(HANDLE process);

// The session a process runs in, or std::nullopt when the system does not say.
using SessionLookup = std::optional<DWORD> (*)(DWORD processId);
// Lets a test say which session a process runs in (Wine gives every process the same one);
// nullptr goes back to ProcessIdToSessionId.
void ForceSessionLookup(SessionLookup lookup) noexcept;

// The executable path of a process: the image-name query, and a module snapshot only where that
// gives no ".exe"; spelled in full (LongPath); "unknown" for the id 0.
std::wstring GetProcessExePath(DWORD processId);
// The module-snapshot half of GetProcessExePath on its own, so that both ways can be compared.
std::wstring GetModuleExePath(DWORD processId);

// Toolhelp snapshots taken since the program started (all kinds, failed attempts included): what
// a window lookup costs, for the benchmark and the tests.
std::uint64_t SnapshotsTaken() noexcept;

}  // namespace inspect
