// What happened while nobody watched: the restart journal, the restart budget, the alerts, the
// not-responding trigger and the pause.
#include <windows.h>

#include <set>

#include "app/Alert.h"
#include "app/Responding.h"
#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "app/Vokta_Main.h"
#include "vcl/Strings.h"

namespace app {

namespace {

constexpr std::int64_t kPauseMinutes = 15;

// The events an operator is told of; the others are in the journal only.
bool HasAlert(std::string_view event)
{
    for (std::string_view e : {"restart", "stop-failed", "launch-failed", "not-responding", "backing-off"}) {
        if (e == event)
            return true;
    }
    return false;
}

}  // namespace

std::wstring TForm_Main::JournalFileName() const
{
    return vcl::Widen(JournalFileOf(ListFileName()));
}

void TForm_Main::StartSupervision()
{
    settings_ = ReadSettings(ListFileName());
    journal_ = JournalFile(JournalFileName());
    std::wstring detail;
    if (keptRows_ > 0)
        detail = std::to_wstring(keptRows_) + (keptRows_ == 1 ? L" row" : L" rows") + L" kept but not shown";
    for (size_t i = 0; i < settings_.Ignored.size(); ++i)
        detail += (i == 0 ? std::wstring(detail.empty() ? L"" : L"; ") + L"ignored setting " : L", ") +
                  vcl::Widen(settings_.Ignored[i]);
    Report("started", OwnExePath(), detail);
    if (listError_ != 0)
        Record("list-unreadable", vcl::Widen(ListFileName()), SystemErrorText(listError_));
    BuildMenus();
    UpdateTip();
}

void TForm_Main::StopSupervision() { Record("exited", OwnExePath(), {}); }

void TForm_Main::Record(std::string_view event, const std::wstring& program, const std::wstring& detail,
                        DWORD processId)
{
    // A journal that cannot be written holds nothing up; the tip says so until a line is written again.
    const bool written = journal_.Append(JournalLine(Clock(), event, program, detail, processId));
    if (written == journalFailed_) {
        journalFailed_ = !written;
        UpdateTip();
    }
}

void TForm_Main::Report(std::string_view event, const std::wstring& program, const std::wstring& detail,
                        DWORD processId, const std::wstring* alertDetail)
{
    Record(event, program, detail, processId);
    if (HasAlert(event))
        Alert(event, program, alertDetail ? *alertDetail : detail);
}

void TForm_Main::Alert(std::string_view event, const std::wstring& program, const std::wstring& detail)
{
    if (settings_.OnEvent.empty())
        return;
    const AlertEvent e{vcl::Widen(event), program, detail, alertCount_, JournalTime(Clock())};
    std::wstring error;
    if (StartAlert(vcl::Widen(settings_.OnEvent), e, error)) {
        alertFailed_ = false;
        return;
    }
    // Said once until an alert starts again; an alert about the alert would only fail the same way.
    if (!alertFailed_)
        Record("launch-failed", vcl::Widen(settings_.OnEvent), error);
    alertFailed_ = true;
}

void TForm_Main::ReportStop(const std::string& programPath, StopOutcome outcome)
{
    static const char* const kWords[] = {nullptr, "closed", "killed", "stop-failed"};
    if (const char* word = kWords[static_cast<int>(outcome)])
        Report(word, vcl::Widen(programPath), {});
}

void TForm_Main::ReportLaunch(const std::string& programPath, const LaunchResult& launched)
{
    if (launched.Started)
        Report("launched", vcl::Widen(programPath), {}, launched.ProcessId);
    else
        Report("launch-failed", vcl::Widen(programPath), launched.Error);
}

TForm_Main::RowState& TForm_Main::StateOf(int row)
{
    const LPARAM id = List_InfoUsed->Id(row);
    // The state of rows that have gone goes once the states outnumber the rows, not at every new
    // row: a pass over the list for each row would make loading a long list quadratic.
    if (!rowStates_.contains(id) && rowStates_.size() >= static_cast<std::size_t>(List_InfoUsed->Count())) {
        std::set<LPARAM> present;
        for (int i = 0, n = List_InfoUsed->Count(); i < n; ++i)
            present.insert(List_InfoUsed->Id(i));
        std::erase_if(rowStates_, [&](const auto& entry) { return !present.contains(entry.first); });
    }
    return rowStates_[id];
}

const TForm_Main::RowState* TForm_Main::FindState(int row) const
{
    const auto it = rowStates_.find(List_InfoUsed->Id(row));
    return it == rowStates_.end() ? nullptr : &it->second;
}

std::string TForm_Main::RowTail(int row) const
{
    const RowState* state = FindState(row);
    return state ? state->Tail : std::string();
}

void TForm_Main::SetRowTail(int row, std::string tail) { StateOf(row).Tail = std::move(tail); }

bool TForm_Main::WithinBudget(int index, const WatchEntry& row)
{
    const BudgetRules rules{settings_.RestartLimit, settings_.RestartWindowMinutes, settings_.BackoffMaxMinutes,
                            settings_.StableMinutes};
    const BudgetDecision decision = DecideRestart(StateOf(index).Budget, rules, MinuteOf(Clock()));
    if (decision.Verdict == BudgetVerdict::BackOff) {
        alertCount_ = vcl::Widen(List_InfoUsed->Caption(index));
        Report("backing-off", vcl::Widen(row.ProgramPath), JournalTime(TimeOfMinute(decision.NextTry)));
    }
    return decision.Verdict == BudgetVerdict::Restart;
}

void TForm_Main::RestartOnSignature(int index, const WatchEntry& row, const std::string& text)
{
    if (noteCheck_) {
        checkFound_ = true;
        checkText_ = text;
    }
    if (!WithinBudget(index, row))
        return;
    const std::wstring whole = vcl::Widen(text);
    RestartRow(index, row, "restart", vcl::Widen(SignatureLine(text, row.Signature)), &whole);
}

bool TForm_Main::RestartIfNotResponding(int index, const WatchEntry& row)
{
    const int scans = HungScans(row.Tail);
    if (scans == 0)
        return false;
    if (!ProgramNotResponding(row.ProgramPath)) {
        StateOf(index).HungScans = 0;
        return false;
    }
    if (noteCheck_)
        checkNoAnswer_ = true;
    if (++StateOf(index).HungScans < scans)
        return true;
    StateOf(index).HungScans = 0;
    if (!WithinBudget(index, row))
        return true;
    // A window that does not answer cannot close: straight to the termination.
    RestartRow(index, row, "not-responding", L"no answer in " + std::to_wstring(scans) + L" scans", nullptr, false);
    return true;
}

bool TForm_Main::PauseGoesOn(const SYSTEMTIME& now)
{
    if (pausedUntil_ < 0)
        return false;
    if (TicksOf(now) < pausedUntil_)
        return true;
    pausedUntil_ = -1;
    Record("resumed", OwnExePath(), {});
    UpdateTip();
    return false;
}

void TForm_Main::PauseClick()
{
    if (pausedUntil_ >= 0) {
        pausedUntil_ = -1;
        Record("resumed", OwnExePath(), {});
    } else {
        pausedUntil_ = TicksOf(Clock()) + kPauseMinutes * kTicksPerMinute;
        Record("paused", OwnExePath(), L"until " + JournalTime(TimeOfTicks(pausedUntil_)));
    }
    UpdateTip();
}

void TForm_Main::UpdateTip()
{
    if (!Tray_Main)
        return;
    std::wstring tip = vcl::Application->Title();
    if (pausedUntil_ >= 0)
        tip += L"\n暂停监控至 " + JournalTime(TimeOfTicks(pausedUntil_)).substr(11);
    if (listError_ != 0)
        tip += L"\n" + std::wstring(kListUnreadable);
    if (journalFailed_)
        tip += L"\n重启记录无法写入";
    Tray_Main->SetHint(tip);
}

}  // namespace app
