#include "app/Supervisor.h"

#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "util/Digits.h"
#include "util/Text.h"
#include "util/Strings.h"

namespace app {

bool RestartOnText(std::string_view controlText, std::string_view signature, bool running) noexcept
{
    if (!util::ContainsText(controlText, signature))
        return false;
    return !(util::FirstLine(controlText).empty() && running);
}

std::int64_t DayOf(const SYSTEMTIME& time) noexcept { return MinuteOf(time) / (24 * 60); }

std::int64_t UnixSeconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::int64_t ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 100 ns units since 1601; 1970 is 11,644,473,600 seconds later.
    return ticks / 10000000 - 11644473600LL;
}

namespace {

// Seconds on the performance counter: the scan's own length, finer than the tick count.
double CounterSeconds()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

bool DailyRestartDue(int minuteOfDay, const SYSTEMTIME& now, std::int64_t lastDay) noexcept
{
    return now.wHour * 60 + now.wMinute == minuteOfDay && DayOf(now) != lastDay;
}

Supervisor::Supervisor(WatchRows& rows, ProgramQueries& programs, Reporter& reporter, BudgetRules rules,
                       std::function<SYSTEMTIME()> clock, std::function<std::uint64_t()> msClock, Host host)
    : rows_(rows),
      programs_(programs),
      reporter_(reporter),
      rules_(rules),
      clock_(std::move(clock)),
      msClock_(std::move(msClock)),
      host_(std::move(host))
{
}

void Supervisor::Tick(const SYSTEMTIME& now, bool detecting)
{
    const bool paused = PausedNow();
    if (detecting || paused || now.wSecond != 0 || Busy())
        return;
    Pass pass;
    pass.Rows.reserve(rows_.Count());
    // Rows added from now on wait for the next minute; rows that go meanwhile are passed over.
    for (std::size_t i = 0; i < rows_.Count(); ++i)
        pass.Rows.push_back(rows_[i].Id);
    BeginPass(std::move(pass));
    RunPass();
}

void Supervisor::CheckNow(RowId row)
{
    const WatchRow* found = rows_.Find(row);
    if (Busy() || !found || found->NamesWatchdog)
        return;
    BeginPass(Pass{{row}, 0, true});
    RunPass();
}

void Supervisor::RestartNow(RowId id)
{
    WatchRow* row = rows_.Find(id);
    if (Busy() || !row || row->NamesWatchdog)
        return;
    BeginPass(Pass{{}, 0, true});
    BeginRestart(*row, {"manual", {}}, std::nullopt);
    RunPass();
}

void Supervisor::BeginPass(Pass pass)
{
    pass_ = std::move(pass);
    if (!pass_->OnDemand) {
        scanBegan_ = CounterSeconds();
        lastScanTime_ = UnixSeconds();
    }
    // One walk of the windows serves every row of the pass.
    programs_.Forget();
    if (host_.BusyChanged)
        host_.BusyChanged(true);
}

void Supervisor::RunPass()
{
    while (pass_ && !restart_) {
        if (pass_->Next == pass_->Rows.size()) {
            if (!pass_->OnDemand)
                lastScanSeconds_ = CounterSeconds() - scanBegan_;
            pass_.reset();
            if (host_.BusyChanged)
                host_.BusyChanged(false);
            return;
        }
        WatchRow* row = rows_.Find(pass_->Rows[pass_->Next++]);
        // Whether a row is on counts when its turn comes; a check on demand asks whatever the box.
        // A row naming the watchdog would have it close and kill itself.
        if (!row || row->NamesWatchdog || (!pass_->OnDemand && !row->Entry.Enabled))
            continue;
        CheckResult result;
        result.Row = row->Id;
        result.OnDemand = pass_->OnDemand;
        Check(*row, result);
        // A check that began a restart is delivered when the restart has ended.
        if (!restart_) {
            row->Running = programs_.RunningInPass(row->Entry.ProgramPath);
            Deliver(result);
        }
    }
}

void Supervisor::Deliver(const CheckResult& result)
{
    if (host_.Checked)
        host_.Checked(result);
}

void Supervisor::Check(WatchRow& row, CheckResult& result)
{
    // A program held by its crash dialog, or whose window does not answer, is not well.
    if (RestartIfCrashed(row, result) || RestartIfNotResponding(row, result)) {
        NoteCheck(row.Budget, Minute(), false);
        return;
    }
    if (RestartOnSchedule(row, result) || RestartIfOverMemory(row, result))
        return;
    const WatchEntry& entry = row.Entry;
    result.Text = programs_.ControlText(entry);
    // Whether the program runs changes only some decisions, and asking walks every process.
    const bool ifRunning = RestartOnText(result.Text, entry.Signature, true);
    const bool ifGone = RestartOnText(result.Text, entry.Signature, false);
    std::optional<bool> running;
    if (ifRunning != ifGone)
        running = programs_.Running(entry.ProgramPath);
    result.Found = running ? RestartOnText(result.Text, entry.Signature, *running) : ifRunning;
    if (!result.Found) {
        // Only a program that runs with its signature absent counts as well, for the budget.
        if (rules_.Limit > 0)
            NoteCheck(row.Budget, Minute(), running.value_or(programs_.Running(entry.ProgramPath)));
        return;
    }
    if (!WithinBudget(row, result))
        return;
    const std::wstring whole = util::Widen(result.Text);
    BeginRestart(row, {"restart", util::Widen(SignatureLine(result.Text, entry.Signature)), &whole, true, Sight::Text},
                 result);
}

bool Supervisor::RestartIfCrashed(WatchRow& row, CheckResult& result)
{
    if (OptionValue(row.Entry.Tail, kCrashOption) == 0)
        return false;
    const std::optional<CrashHold> hold = programs_.HeldByCrashReporter(row.Entry.ProgramPath);
    if (!hold)
        return false;
    result.Text = hold->DialogText;
    if (!WithinBudget(row, result))
        return true;
    // A crashed program cannot close: its reporter goes, then straight to the termination.
    BeginRestart(row,
                 {"crashed", hold->DialogText.empty() ? L"crash dialog" : util::Widen(hold->DialogText), nullptr,
                  false, Sight::CrashDialog, hold->Reporter},
                 result);
    return true;
}

bool Supervisor::RestartOnSchedule(WatchRow& row, CheckResult& result)
{
    const std::optional<int> minute = OptionValue(row.Entry.Tail, kDailyOption);
    const SYSTEMTIME now = clock_();
    if (!minute || !DailyRestartDue(*minute, now, row.DailyDay))
        return false;
    row.DailyDay = DayOf(now);
    if (WithinBudget(row, result))
        BeginRestart(row, {"scheduled", L"daily at " + util::Widen(OptionText(kDailyOption, *minute))}, result);
    return true;
}

bool Supervisor::RestartIfOverMemory(WatchRow& row, CheckResult& result)
{
    const std::optional<int> limit = OptionValue(row.Entry.Tail, kMemoryOption);
    const std::optional<std::uint64_t> bytes =
        limit ? programs_.PrivateBytes(row.Entry.ProgramPath) : std::optional<std::uint64_t>();
    if (limit)
        row.MemoryBytes = bytes;
    // Memory that cannot be read is never a reason.
    if (!bytes || *bytes <= (static_cast<std::uint64_t>(*limit) << 20)) {
        row.MemoryScans = 0;
        return false;
    }
    if (++row.MemoryScans < kMemoryScans)
        return false;
    row.MemoryScans = 0;
    if (WithinBudget(row, result))
        BeginRestart(row, {"memory", util::Digits(*bytes >> 20) + L" MiB, above " + util::Digits(static_cast<std::uint64_t>(*limit)) + L" MiB"},
                     result);
    return true;
}

bool Supervisor::RestartIfNotResponding(WatchRow& row, CheckResult& result)
{
    const int scans = HungScans(row.Entry.Tail);
    if (scans == 0)
        return false;
    if (!programs_.NotResponding(row.Entry.ProgramPath)) {
        row.HungScans = 0;
        return false;
    }
    result.NoAnswer = true;
    if (++row.HungScans < scans)
        return true;
    row.HungScans = 0;
    if (!WithinBudget(row, result))
        return true;
    // A window that does not answer cannot close: straight to the termination.
    BeginRestart(row, {"not-responding", L"no answer in " + util::Digits(static_cast<std::uint64_t>(scans)) + L" scans", nullptr, false}, result);
    return true;
}

bool Supervisor::WithinBudget(WatchRow& row, CheckResult& result)
{
    const BudgetDecision decision = DecideRestart(row.Budget, rules_, Minute());
    if (decision.Verdict == BudgetVerdict::Restart)
        return true;
    const SYSTEMTIME nextTry = LocalTimeOfMinute(decision.NextTry);
    result.Outcome = RestartOutcome::Waiting;
    result.NextTry = MinuteOf(nextTry);
    if (decision.Verdict == BudgetVerdict::BackOff)
        reporter_.Report("backing-off", util::Widen(row.Entry.ProgramPath), JournalTime(nextTry), Extras(row.Id));
    return false;
}

bool Supervisor::BackingOff(const WatchRow& row) const
{
    return row.Budget.NextTry >= 0 && Minute() < row.Budget.NextTry;
}

std::int64_t Supervisor::Minute() const { return static_cast<std::int64_t>(msClock_() / 60000); }

SYSTEMTIME Supervisor::LocalTimeOfMinute(std::int64_t minute) const
{
    return TimeOfMinute(MinuteOf(clock_()) + (minute - Minute()));
}

EventExtras Supervisor::Extras(RowId id) const
{
    EventExtras extras;
    if (const std::optional<std::size_t> index = rows_.IndexOf(id))
        extras.Count = util::Digits(static_cast<std::uint64_t>(rows_[*index].RestartCount));
    return extras;
}

void Supervisor::BeginRestart(WatchRow& row, const Cause& cause, std::optional<CheckResult> result)
{
    // Raised before the restart, so the new count shows during its waits (and in the alert).
    rows_.RaiseCount(row.Id);
    ++row.Restarts[cause.Event.RestartCause()];
    row.LastRestart = UnixSeconds();
    EventExtras extras = Extras(row.Id);
    extras.AlertDetail = cause.AlertDetail;
    // The picture first: the screen as the decision saw it, before anything is stopped.
    extras.Picture = programs_.Picture(row.Entry.ProgramPath, cause.Seen, clock_(), cause.Event);
    reporter_.Report(cause.Event, util::Widen(row.Entry.ProgramPath), cause.Detail, extras);
    restart_ = Restart{row.Id, row.Entry.ProgramPath, row.Entry.RunParams, cause.CloseFirst, cause.Reporter,
                       Stage::Begin, 0, std::move(result)};
    Proceed();
}

void Supervisor::WaitThen(Stage next)
{
    restart_->Next = next;
    restart_->Due = msClock_() + kStopWaitMs;
    if (host_.WakeAfter)
        host_.WakeAfter(kStopWaitMs);
}

void Supervisor::Advance()
{
    if (!restart_)
        return;
    const std::uint64_t now = msClock_();
    if (now < restart_->Due) {
        if (host_.WakeAfter)
            host_.WakeAfter(static_cast<unsigned>(restart_->Due - now));
        return;
    }
    Proceed();
    if (!restart_)
        RunPass();
}

void Supervisor::Stop() noexcept
{
    restart_.reset();
    pass_.reset();
}

// The stop: the close request and a wait, the kill of what lingers and a wait; then the launch.
// A program that does not run is launched at once; one that outlived its kill is not launched
// (a second copy would run beside it), and the next minute tries again.
void Supervisor::Proceed()
{
    Restart& r = *restart_;
    const std::wstring program = util::Widen(r.Path);
    switch (r.Next) {
    case Stage::Begin:
        // The reporter holding the crashed program goes first: it would outlive the kill.
        if (r.Reporter)
            programs_.EndReporter(r.Reporter);
        if (!programs_.Running(r.Path))
            break;
        if (r.CloseFirst) {
            programs_.RequestClose(r.Path);
            return WaitThen(Stage::AfterClose);
        }
        programs_.Kill(r.Path);
        return WaitThen(Stage::AfterKill);
    case Stage::AfterClose:
        if (programs_.Running(r.Path)) {
            programs_.Kill(r.Path);
            return WaitThen(Stage::AfterKill);
        }
        reporter_.Report("closed", program, {}, Extras(r.Row));
        break;
    case Stage::AfterKill:
        if (programs_.Running(r.Path)) {
            if (WatchRow* row = rows_.Find(r.Row))
                row->Running = true;
            reporter_.Report("stop-failed", program, {}, Extras(r.Row));
            return Finish(RestartOutcome::StopFailed);
        }
        reporter_.Report("killed", program, {}, Extras(r.Row));
        break;
    }
    // Asked now: a change of the box during the waits counts for this launch.
    const bool minimized = host_.LaunchMinimized && host_.LaunchMinimized();
    const LaunchResult launched = programs_.Launch(r.Path, r.Params, minimized);
    EventExtras extras = Extras(r.Row);
    if (WatchRow* row = rows_.Find(r.Row)) {
        row->NeedsElevation = launched.NeedsElevation;
        row->Running = launched.Started;
    }
    if (launched.Started) {
        extras.ProcessId = launched.ProcessId;
        reporter_.Report("launched", program, {}, extras);
    } else {
        reporter_.Report("launch-failed", program, launched.Error, extras);
    }
    Finish(launched.Started ? RestartOutcome::Restarted : RestartOutcome::LaunchFailed);
}

void Supervisor::Finish(RestartOutcome outcome)
{
    std::optional<CheckResult> result = std::move(restart_->Result);
    restart_.reset();
    // The rows after this one must see the windows as the restart left them.
    programs_.Forget();
    if (result) {
        result->Outcome = outcome;
        Deliver(*result);
    }
}

bool Supervisor::PausedNow()
{
    if (pauseEnds_ == 0)
        return false;
    if (msClock_() < pauseEnds_)
        return true;
    pauseEnds_ = 0;
    reporter_.Record("resumed", OwnExePath(), {});
    if (host_.PauseChanged)
        host_.PauseChanged();
    return false;
}

SYSTEMTIME Supervisor::PausedUntil() const { return pausedUntil_; }

void Supervisor::TogglePause()
{
    if (pauseEnds_ > 0) {
        pauseEnds_ = 0;
        reporter_.Record("resumed", OwnExePath(), {});
    } else {
        pauseEnds_ = msClock_() + kPauseMinutes * 60000ULL;
        pausedUntil_ = TimeOfTicks(TicksOf(clock_()) + kPauseMinutes * kTicksPerMinute);
        reporter_.Record("paused", OwnExePath(), L"until " + JournalTime(pausedUntil_));
    }
    if (host_.PauseChanged)
        host_.PauseChanged();
}

}  // namespace app
