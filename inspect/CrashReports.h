// Crash reporters: when a program crashes, the system's crash dialog runs in a process of its own
// whose command line names the crashed process, and that process stays alive and frozen until
// someone answers the dialog. Only a reporter whose command line can be read is ever taken for
// one, and only for the process it names.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inspect {

class ScanCache;

// A reporter's file name and the switches that put the reported process id after them.
struct CrashReporterKind {
    std::string_view Image;
    std::string_view Switches[2];
};
inline constexpr CrashReporterKind kCrashReporters[] = {
    // Windows error reporting: "-u -p <pid> -s <h>" (the dialog), "/h /shared ... /p <pid>" (a hang).
    {"werfault.exe", {"-p", "/p"}},
    // Wine's debugger as the AeDebug key starts it: "--auto <pid> <event>".
    {"winedbg.exe", {"--auto", {}}},
};

// The process a reporter named image reports on, read from its command line; std::nullopt for
// another program or a command line that names no process.
std::optional<DWORD> ReportedProcess(std::string_view image, std::wstring_view commandLine);

struct CrashReport {
    DWORD Reporter = 0;
    DWORD Reported = 0;
};
// The reporters of this session in the pass's process walk, with the process each names.
std::vector<CrashReport> FindCrashReports(ScanCache& cache);

// Ends one process by its id (a reporter's), with no other right than the one to end it.
void EndProcess(DWORD processId);

// The reporter's dialog: its highest visible top-level window, or null.
HWND CrashDialog(ScanCache& cache, DWORD reporter);
// What the dialog says: its first static text that is not empty, else its title; read without a
// message to it.
std::string CrashDialogText(ScanCache& cache, HWND dialog);

}  // namespace inspect
