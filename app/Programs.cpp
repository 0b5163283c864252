#include "app/Programs.h"

#include "app/Evidence.h"
#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"

namespace app {

namespace {

void KillEveryInstance(const std::string& programPath)
{
    inspect::FindOrKillProcess(programPath, inspect::ProcessMode::Kill);
}

KillFunction g_kill = KillEveryInstance;

}  // namespace

void ReplaceKill(KillFunction kill) noexcept { g_kill = kill ? kill : KillEveryInstance; }

void SystemPrograms::Forget()
{
    cache_.Forget();
    reports_.reset();
    textWindow_ = nullptr;
    crashDialog_ = nullptr;
}

std::string SystemPrograms::ControlText(const WatchEntry& row)
{
    return inspect::ReadControlText(row.ProgramPath, row.ControlClass, row.Signature, &cache_, &textWindow_);
}

bool SystemPrograms::Running(const std::string& programPath)
{
    return inspect::FindOrKillProcess(programPath, inspect::ProcessMode::Check);
}

bool SystemPrograms::NotResponding(const std::string& programPath)
{
    const HWND window = inspect::FindProgramWindow(programPath, &cache_);
    return window && !inspect::SendBounded(window, WM_NULL, 0, 0);
}

void SystemPrograms::RequestClose(const std::string& programPath)
{
    // Asked of the windows as they are now, not as the pass saw them.
    inspect::SendProgramCommand(programPath, SC_CLOSE);
}

void SystemPrograms::Kill(const std::string& programPath) { g_kill(programPath); }

LaunchResult SystemPrograms::Launch(const std::string& programPath, const std::string& runParams, bool minimized)
{
    return LaunchProgram(owner_, programPath, runParams, minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
}

std::optional<CrashHold> SystemPrograms::HeldByCrashReporter(const std::string& programPath)
{
    // The reporters are looked for once a pass, in its one process walk.
    if (!reports_)
        reports_ = inspect::FindCrashReports(cache_);
    const std::string wanted = inspect::LongPath(programPath);
    for (const inspect::CrashReport& report : *reports_) {
        // A process id the reporter names may have gone to another program meanwhile.
        if (!inspect::InOurSession(report.Reported) || !inspect::SamePath(cache_.ProcessPath(report.Reported), wanted))
            continue;
        crashDialog_ = inspect::CrashDialog(cache_, report.Reporter);
        return CrashHold{report.Reporter, crashDialog_ ? inspect::CrashDialogText(cache_, crashDialog_) : std::string()};
    }
    return std::nullopt;
}

void SystemPrograms::EndReporter(DWORD reporterId) { inspect::EndProcess(reporterId); }

template <class Visit>
void SystemPrograms::ForEachProcessInPass(const std::string& programPath, Visit visit)
{
    const std::string wanted = inspect::LongPath(programPath);
    const std::string_view name = std::string_view(wanted).substr(wanted.find_last_of("\\/") + 1);
    for (const inspect::ProcessEntry& process : cache_.Processes()) {
        // The file name spares asking every other process for its path.
        if (inspect::SamePath(process.ExeName, name) && inspect::InOurSession(process.Id) &&
            inspect::SamePath(cache_.ProcessPath(process.Id), wanted) && !visit(process.Id))
            return;
    }
}

bool SystemPrograms::RunningInPass(const std::string& programPath)
{
    bool running = false;
    ForEachProcessInPass(programPath, [&](DWORD) {
        running = true;
        return false;
    });
    return running;
}

std::optional<std::uint64_t> SystemPrograms::PrivateBytes(const std::string& programPath)
{
    std::optional<std::uint64_t> largest;
    ForEachProcessInPass(programPath, [&](DWORD id) {
        const std::optional<std::uint64_t> bytes = inspect::ProcessPrivateBytes(id);
        if (bytes && (!largest || *bytes > *largest))
            largest = bytes;
        return true;
    });
    return largest;
}

std::wstring SystemPrograms::Picture(const std::string& programPath, Sight sight, const SYSTEMTIME& time,
                                     JournalEvent event)
{
    if (evidenceFolder_.empty())
        return {};
    // A crash dialog not shown yet, or a text read without a window, leaves the program's window.
    HWND window = sight == Sight::CrashDialog ? crashDialog_ : sight == Sight::Text ? textWindow_ : nullptr;
    if (!window)
        window = inspect::FindProgramWindow(programPath, &cache_);
    return SaveEvidence(window, evidenceFolder_, EvidenceName(time, programPath, event));
}

}  // namespace app
