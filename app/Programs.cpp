#include "app/Programs.h"

#include "app/Evidence.h"
#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/UiaText.h"
#include "inspect/WindowQueries.h"

namespace app {

void SystemPrograms::Forget()
{
    cache_.Forget();
    reports_.reset();
    textWindow_ = nullptr;
    crashDialog_ = nullptr;
    drawnWindow_ = nullptr;
    uiaSilentNow_.clear();
}

std::wstring SystemPrograms::ControlText(const WatchEntry& row)
{
    drawnWindow_ = nullptr;
    if (inspect::IsUiaClass(row.ControlClass)) {
        inspect::UiaRead read = inspect::ReadUiaText(row.ProgramPath, row.ControlClass, row.Signature, &cache_);
        textWindow_ = read.Window;
        drawnWindow_ = read.Window;
        if (!read.Answered) {
            uiaSilent_.insert(row.ProgramPath);
            uiaSilentNow_.insert(row.ProgramPath);
        }
        return std::move(read.Text);
    }
    return inspect::ReadControlText(row.ProgramPath, row.ControlClass, row.Signature, &cache_, &textWindow_);
}

bool SystemPrograms::Running(const std::wstring& programPath)
{
    return inspect::FindOrKillProcess(programPath, inspect::ProcessMode::Check);
}

bool SystemPrograms::NotResponding(const std::wstring& programPath)
{
    const HWND window = inspect::FindProgramWindow(programPath, &cache_);
    if (window && !cache_.Answers(window))
        return true;
    // Drawn windows have no child, so the window above may be none of them: a program whose
    // read through UI Automation got no answer is asked again (once a pass) before it is read.
    if (uiaSilentNow_.count(programPath))
        return true;
    if (!uiaSilent_.count(programPath))
        return false;
    if (inspect::UiaNotAnswering(programPath, &cache_)) {
        uiaSilentNow_.insert(programPath);
        return true;
    }
    uiaSilent_.erase(programPath);
    return false;
}

void SystemPrograms::RequestClose(const std::wstring& programPath)
{
    // A program that draws its own windows may have none with a child, which the program's
    // window must have: the window its text was drawn in is asked.
    if (drawnWindow_ && inspect::SamePath(inspect::GetWindowExePath(drawnWindow_), inspect::LongPath(programPath))) {
        inspect::SendBounded(drawnWindow_, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    // Asked of the windows as they are now, not as the pass saw them.
    inspect::SendProgramCommand(programPath, SC_CLOSE);
}

void SystemPrograms::Kill(const std::wstring& programPath)
{
    inspect::FindOrKillProcess(programPath, inspect::ProcessMode::Kill);
}

LaunchResult SystemPrograms::Launch(const std::wstring& programPath, const std::wstring& runParams, bool minimized,
                                   bool awaitExit)
{
    LaunchResult result = LaunchProgram(owner_, programPath, runParams, minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    // The launch's own handle: a program that ends at once has ended before any walk could find it.
    if (awaitExit && result.Process)
        exits_.Await(std::move(result.Process), result.ProcessId, programPath);
    return result;
}

bool SystemPrograms::AwaitRunning(const std::wstring& programPath)
{
    const std::wstring wanted = inspect::LongPath(programPath);
    const std::wstring_view name = std::wstring_view(wanted).substr(wanted.find_last_of(L"\\/") + 1);
    bool running = false;
    // A fresh walk: a program that came back since the pass began is in no cache.
    for (const inspect::ProcessEntry& process : inspect::ListProcesses()) {
        if (!inspect::SamePath(process.ExeName, name) || !inspect::InOurSession(process.Id) ||
            !inspect::SamePath(inspect::GetProcessPath(process.Id), wanted))
            continue;
        if (exits_.Awaiting(process.Id)) {
            running = true;
            continue;
        }
        util::KernelHandle opened(
            ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.Id));
        // Killed a moment ago, it may still be listed; one that cannot be opened is taken to run.
        if (opened && ::WaitForSingleObject(opened.get(), 0) != WAIT_TIMEOUT)
            continue;
        running = true;
        exits_.Await(std::move(opened), process.Id, programPath);
    }
    return running;
}

std::optional<CrashHold> SystemPrograms::HeldByCrashReporter(const std::wstring& programPath)
{
    // The reporters are looked for once a pass, in its one process walk.
    if (!reports_)
        reports_ = inspect::FindCrashReports(cache_);
    const std::wstring wanted = inspect::LongPath(programPath);
    for (const inspect::CrashReport& report : *reports_) {
        // A process id the reporter names may have gone to another program meanwhile.
        if (!inspect::InOurSession(report.Reported) || !inspect::SamePath(cache_.ProcessPath(report.Reported), wanted))
            continue;
        crashDialog_ = inspect::CrashDialog(cache_, report.Reporter);
        return CrashHold{report.Reporter, crashDialog_ ? inspect::CrashDialogText(cache_, crashDialog_) : std::wstring()};
    }
    return std::nullopt;
}

void SystemPrograms::EndReporter(DWORD reporterId)
{
    // Only a reporter found in this pass, through the handle it was found with.
    if (!reports_)
        return;
    for (const inspect::CrashReport& report : *reports_) {
        if (report.Reporter == reporterId)
            inspect::EndReporter(report);
    }
}

template <class Visit>
void SystemPrograms::ForEachProcessInPass(const std::wstring& programPath, Visit visit)
{
    const std::wstring wanted = inspect::LongPath(programPath);
    const std::wstring_view name = std::wstring_view(wanted).substr(wanted.find_last_of(L"\\/") + 1);
    for (const inspect::ProcessEntry& process : cache_.Processes()) {
        // The file name spares asking every other process for its path.
        if (!inspect::SamePath(process.ExeName, name))
            continue;
        // Its path and what is read of it go through one handle: the id may name another process
        // by now.
        const util::KernelHandle opened = inspect::OpenForQuery(process.Id);
        if (!opened || !inspect::SamePath(inspect::GetProcessExePath(opened.get()), wanted) ||
            !inspect::InOurSession(process.Id))
            continue;
        if (!visit(opened.get()))
            return;
    }
}

bool SystemPrograms::RunningInPass(const std::wstring& programPath)
{
    bool running = false;
    ForEachProcessInPass(programPath, [&](HANDLE) {
        running = true;
        return false;
    });
    return running;
}

std::optional<std::uint64_t> SystemPrograms::PrivateBytes(const std::wstring& programPath)
{
    std::optional<std::uint64_t> largest;
    ForEachProcessInPass(programPath, [&](HANDLE process) {
        const std::optional<std::uint64_t> bytes = inspect::ProcessPrivateBytes(process);
        if (bytes && (!largest || *bytes > *largest))
            largest = bytes;
        return true;
    });
    return largest;
}

std::wstring SystemPrograms::Picture(const std::wstring& programPath, Sight sight, const SYSTEMTIME& time,
                                     JournalEvent event)
{
    if (evidenceFolder_.empty())
        return {};
    if (sight == Sight::None)
        return L"no picture: not running";
    // A crash dialog not shown yet, or a text read without a window, leaves the program's window.
    HWND window = sight == Sight::CrashDialog ? crashDialog_ : sight == Sight::Text ? textWindow_ : nullptr;
    if (!window)
        window = inspect::FindProgramWindow(programPath, &cache_);
    return SaveEvidence(window, evidenceFolder_, EvidenceName(time, programPath, event));
}

}  // namespace app
