// The minute scan, the check of one row and the restart of its program.
#include "app/Monitor.h"

#include <windows.h>

#include "app/Launch.h"
#include "app/Vokta_Main.h"
#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/ScanCache.h"
#include "inspect/WindowQueries.h"
#include "util/Fields.h"
#include "util/Text.h"
#include "vcl/Strings.h"
#include "vcl/Waits.h"

namespace app {

namespace {

bool Running(const std::string& programPath)
{
    return inspect::FindOrKillProcess(programPath, inspect::ProcessMode::Check);
}

void KillEveryInstance(const std::string& programPath)
{
    inspect::FindOrKillProcess(programPath, inspect::ProcessMode::Kill);
}

KillFunction g_kill = KillEveryInstance;

}  // namespace

bool RestartOnText(std::string_view controlText, std::string_view signature, bool running) noexcept
{
    if (!util::ContainsText(controlText, signature))
        return false;
    return !(util::FirstLine(controlText).empty() && running);
}

bool IsOwnProgram(std::string_view programPath)
{
    char own[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, own, MAX_PATH);
    return n > 0 && n < MAX_PATH && inspect::SameFile(programPath, std::string_view(own, n));
}

void ReplaceKill(KillFunction kill) noexcept { g_kill = kill ? kill : KillEveryInstance; }

StopOutcome StopProgram(const std::string& programPath, bool closeFirst)
{
    if (!Running(programPath))
        return StopOutcome::NotRunning;
    if (closeFirst) {
        inspect::SendProgramCommand(programPath, SC_CLOSE);
        vcl::Delay(kStopWaitMs);
        if (!Running(programPath))
            return StopOutcome::Closed;
    }
    g_kill(programPath);
    vcl::Delay(kStopWaitMs);
    return Running(programPath) ? StopOutcome::StopFailed : StopOutcome::Killed;
}

void TForm_Main::RestartProgram(std::string programPath, std::string runParams, bool closeFirst)
{
    // A row read from the file may name the watchdog itself: it would close and kill itself.
    if (IsOwnProgram(programPath)) {
        Report("stop-failed", vcl::Widen(programPath), L"the watchdog's own program is never stopped");
        return;
    }
    const StopOutcome stopped = StopProgram(programPath, closeFirst);
    ReportStop(programPath, stopped);
    // A program that outlived its kill still runs: a launch would only add a second copy. The
    // counter already shows the attempt, and the next minute tries again.
    if (stopped == StopOutcome::StopFailed)
        return;
    // Read after the waits: a change of the box during them counts for this launch.
    const int show = util::IIf(SW_SHOWMINIMIZED, SW_SHOWNORMAL, Check_showMin->Checked());
    ReportLaunch(programPath, LaunchProgram(vcl::Application->Handle(), programPath, runParams, show));
}

void TForm_Main::CheckEntry(int index)
{
    if (index > List_InfoUsed->Count() - 1)
        return;
    const WatchEntry row = Row(index);
    if (RestartIfNotResponding(index, row))
        return;
    // Of the controls of the class, the one that shows the signature, wherever the program shows it.
    const std::string text = inspect::ReadControlText(row.ProgramPath, row.ControlClass, row.Signature);
    // The scratch memo keeps the last text read, for the check on demand to show.
    Memo1->Clear();
    Memo1->Add(text);
    // Whether the program runs changes only some decisions, and asking walks every process.
    const bool ifRunning = RestartOnText(text, row.Signature, true);
    const bool ifGone = RestartOnText(text, row.Signature, false);
    const bool restart = ifRunning == ifGone ? ifRunning : RestartOnText(text, row.Signature, Running(row.ProgramPath));
    if (restart)
        RestartOnSignature(index, row, text);
}

void TForm_Main::RestartRow(int index, const WatchEntry& row, std::string_view event, const std::wstring& detail,
                            const std::wstring* alertDetail, bool closeFirst)
{
    // Raised before the restart, so the new count shows during its waits (and in the alert).
    const std::string count = util::RaisedCount(List_InfoUsed->Caption(index));
    alertCount_ = vcl::Widen(count);
    Report(event, vcl::Widen(row.ProgramPath), detail, 0, alertDetail);
    List_InfoUsed->SetCaption(index, count);
    // The restart's waits dispatch messages: what the scan saw must not reach their handlers.
    inspect::ScanCache::Pause pause;
    RestartProgram(row.ProgramPath, row.RunParams, closeFirst);
}

void TForm_Main::ScanList()
{
    // A minute that comes while a scan waits in a restart is left to that scan: scans never nest.
    if (scanning_)
        return;
    ScanScope scan(*this);
    // One walk of the windows, one path query per process and one read per control serve every row.
    inspect::ScanCache cache;
    // Rows added from now on wait for the next minute; rows that have gone are passed over.
    const int count = List_InfoUsed->Count();
    for (int i = 0; i < count; ++i) {
        if (i < List_InfoUsed->Count() && List_InfoUsed->Checked(i))
            CheckEntry(i);
    }
}

TForm_Main::ScanScope::ScanScope(TForm_Main& form) : form_(form)
{
    form_.scanning_ = true;
    form_.Butt_mod->SetEnabled(false);
    form_.Butt_del->SetEnabled(false);
}

TForm_Main::ScanScope::~ScanScope()
{
    // A check on demand notes what it found only while it runs.
    form_.noteCheck_ = false;
    form_.scanning_ = false;
    form_.Butt_mod->SetEnabled(true);
    form_.Butt_del->SetEnabled(true);
}

}  // namespace app
