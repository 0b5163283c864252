// Crash reporters: when a program crashes, the system's crash dialog runs in a process of its own
// whose command line names the crashed process, and that process stays alive and frozen until
// someone answers the dialog. Only the system's own reporter counts (its file in the system
// folder), only one whose command line can be read, and only for the process it names: any
// program can take a reporter's file name and command line.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/Handle.h"

namespace inspect {

class ScanCache;

// A reporter's file name, the switch that puts the reported process id after it, and the
// switches of its runs that report no crash.
struct CrashReporterKind {
    std::wstring_view Image;
    std::wstring_view Switch;
    std::wstring_view NoCrash[2];
};
inline constexpr CrashReporterKind kCrashReporters[] = {
    // Windows error reporting: "-u -p <pid> -s <h>" is the dialog; "/h ... /p <pid>" reports a
    // hang and "-pss ... -p <pid>" takes a snapshot, which the hung option and nothing else answers.
    {L"werfault.exe", L"-p", {L"/h", L"-pss"}},
    // Wine's debugger as the AeDebug key starts it: "--auto <pid> <event>".
    {L"winedbg.exe", L"--auto", {}},
};

// The process a reporter named image reports a crash of, read from its command line;
// std::nullopt for another program, a command line that names no process or a hang report.
std::optional<DWORD> ReportedProcess(std::wstring_view image, std::wstring_view commandLine);

// Whether an image path is a reporter's own: a reporter's file name in the system folder or its
// 32-bit twin (SysWOW64, empty where there is none).
bool IsSystemReporter(std::wstring_view imagePath, std::wstring_view systemFolder, std::wstring_view twinFolder);

// A reporter found, held open from the check to the act so that its id cannot name a stranger by
// the time it is ended.
struct CrashReport {
    util::KernelHandle Process;
    DWORD Reporter = 0;
    DWORD Reported = 0;
};
// The system's reporters of this session in the pass's process walk, with the process each names.
std::vector<CrashReport> FindCrashReports(ScanCache& cache);

// Ends the reporter through the handle it was found with.
void EndReporter(const CrashReport& report);

// The reporter's dialog: its highest visible top-level window, or null.
HWND CrashDialog(ScanCache& cache, DWORD reporter);
// What the dialog says: its first static text that is not empty, else its title; read without a
// message to it.
std::wstring CrashDialogText(ScanCache& cache, HWND dialog);

}  // namespace inspect
