#include "app/Programs.h"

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

std::string SystemPrograms::ControlText(const WatchEntry& row)
{
    return inspect::ReadControlText(row.ProgramPath, row.ControlClass, row.Signature, &cache_);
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

}  // namespace app
