#include "app/Supervisor.h"

#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "inspect/PathRules.h"
#include "inspect/UiaText.h"
#include "util/Digits.h"
#include "util/Text.h"
#include "util/Strings.h"

namespace app {

bool RestartOnText(std::wstring_view controlText, std::wstring_view signature, bool running) noexcept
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

std::optional<int> DailyRestartDue(int minuteOfDay, const SYSTEMTIME& now, std::int64_t lastDay,
                                   std::int64_t restedMinute) noexcept
{
    const int late = now.wHour * 60 + now.wMinute - minuteOfDay;
    if (late < 0 || late > kDailyLateMinutes || DayOf(now) == lastDay)
        return std::nullopt;
    // A rest after the minute (a clock set back puts it after now) means it was let go on purpose.
    const std::int64_t nowMinute = MinuteOf(now);
    if (late > 0 && restedMinute >= nowMinute - late && restedMinute <= nowMinute)
        return std::nullopt;
    return late;
}

std::wstring HowItEnded(std::optional<DWORD> exitCode)
{
    if (!exitCode)
        return L"not running";
    static constexpr struct {
        DWORD Code;
        const wchar_t* Meaning;
    } kKnown[] = {
        {0xC0000005, L"access violation"},
        {0xC0000409, L"stack buffer overrun"},
        {0xC00000FD, L"stack overflow"},
        {0xC0000374, L"heap corruption"},
        {0xE06D7363, L"C++ exception"},
        {0x40010004, L"ended by a debugger or a kill"},
        {0xC0000094, L"integer division by zero"},
        {0xC000001D, L"illegal instruction"},
        {0xC0000135, L"a DLL was not found"},
        {0xC0000142, L"a DLL failed to start"},
        {0xC000013A, L"ended by Ctrl+C"},
        {0x80000003, L"breakpoint"},
    };
    const std::wstring hex = L"0x" + util::Digits(*exitCode, 8, 16);
    for (const auto& known : kKnown) {
        if (known.Code == *exitCode)
            return hex + L" " + known.Meaning;
    }
    // A status code (its severity bits set) is known by its hex form.
    return L"exit code " + ((*exitCode >> 30) != 0 ? hex : util::Digits(*exitCode));
}

Supervisor::Supervisor(WatchRows& rows, ProgramQueries& programs, Reporter& reporter, BudgetRules rules,
                       std::function<SYSTEMTIME()> clock, std::function<std::uint64_t()> msClock, Host host)
    : rows_(rows),
      programs_(programs),
      reporter_(reporter),
      rules_(rules),
      clock_(std::move(clock)),
      msClock_(std::move(msClock)),
      host_(std::move(host)),
      restedMinute_(MinuteOf(clock_()))
{
}

template <class Step>
void Supervisor::Guarded(Step&& step) noexcept
{
    try {
        step();
    } catch (const std::exception& e) {
        Fail(e.what());
    } catch (...) {
        Fail(nullptr);
    }
}

void Supervisor::Fail(const char* what) noexcept
{
    // The program the pass was at, where it is known; the watchdog's own path otherwise.
    const std::wstring* program = restart_ ? &restart_->Path : nullptr;
    if (const WatchRow* row = !program && pass_ && pass_->Next > 0 ? rows_.Find(pass_->Rows[pass_->Next - 1]) : nullptr)
        program = &row->Entry.ProgramPath;
    try {
        // What was seen of the windows may be half read: the next pass looks afresh.
        programs_.Forget();
        reporter_.Report("error", program ? *program : OwnExePath(),
                         util::FromUtf8(what ? what : "unknown exception"));
    } catch (...) {
        // Nothing more can be said; the next minute scans all the same.
    }
    restart_.reset();
    pass_.reset();
    try {
        if (host_.BusyChanged)
            host_.BusyChanged(false);
    } catch (...) {
        // The window's own trouble: the supervision is free again all the same.
    }
}

void Supervisor::Tick(const SYSTEMTIME& now, bool detecting)
{
    const bool paused = PausedNow();
    if (detecting || paused)
        restedMinute_ = MinuteOf(now);
    if (detecting || paused || halted_ || Busy())
        return;
    // Every second, so a relaunch comes within a second of its time; before the scan, which
    // then finds the program running.
    Guarded([&] { RelaunchGone(); });
    if (now.wSecond != 0 || Busy())
        return;
    Guarded([&] {
        Pass pass;
        pass.Rows.reserve(rows_.Count());
        // Rows added from now on wait for the next minute; rows that go meanwhile are passed over.
        for (std::size_t i = 0; i < rows_.Count(); ++i)
            pass.Rows.push_back(rows_[i].Id);
        BeginPass(std::move(pass));
        RunPass();
    });
}

void Supervisor::CheckNow(RowId row)
{
    const WatchRow* found = rows_.Find(row);
    if (Busy() || halted_ || !found || found->NamesWatchdog)
        return;
    Guarded([&] {
        BeginPass(Pass{{row}, 0, true});
        RunPass();
    });
}

void Supervisor::RestartNow(RowId id)
{
    WatchRow* row = rows_.Find(id);
    if (Busy() || halted_ || !row || row->NamesWatchdog)
        return;
    Guarded([&] {
        BeginPass(Pass{{id}, 1, true});
        BeginRestart(*row, {.Event = "manual"}, std::nullopt);
        RunPass();
    });
}

void Supervisor::BeginPass(Pass pass)
{
    pass_ = std::move(pass);
    if (!pass_->OnDemand) {
        scanBegan_ = CounterSeconds();
        lastScanTime_ = UnixSeconds();
    }
    if (host_.BusyChanged)
        host_.BusyChanged(true);
    // One walk of the windows serves every row of the pass.
    programs_.Forget();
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
    NoteGone(row);
    const std::optional<Cause> cause = Triggered(row, result);
    if (cause && WithinBudget(row, result))
        BeginRestart(row, *cause, result);
    // A program held by its crash dialog, or whose window does not answer, is not well; noted
    // after the budget has seen the run of checks that found it well.
    if (result.NoAnswer || (cause && cause->Unwell))
        NoteCheck(row.Budget, Minute(), false);
}

std::optional<Supervisor::Cause> Supervisor::Triggered(WatchRow& row, CheckResult& result)
{
    if (std::optional<Cause> cause = CrashTrigger(row, result))
        return cause;
    if (std::optional<Cause> cause = NoAnswerTrigger(row, result); cause || result.NoAnswer)
        return cause;
    if (std::optional<Cause> cause = ScheduleTrigger(row))
        return cause;
    if (std::optional<Cause> cause = MemoryTrigger(row))
        return cause;
    return SignatureTrigger(row, result);
}

std::optional<Supervisor::Cause> Supervisor::CrashTrigger(const WatchRow& row, CheckResult& result)
{
    if (OptionValue(row.Entry.Tail, kCrashOption) == 0)
        return std::nullopt;
    const std::optional<CrashHold> hold = programs_.HeldByCrashReporter(row.Entry.ProgramPath);
    if (!hold)
        return std::nullopt;
    result.Text = hold->DialogText;
    // A crashed program cannot close: its reporter goes, then straight to the termination.
    return Cause{.Event = "crashed",
                 .Detail = hold->DialogText.empty() ? L"crash dialog" : hold->DialogText,
                 .CloseFirst = false,
                 .Seen = Sight::CrashDialog,
                 .Reporter = hold->Reporter,
                 .Unwell = true};
}

std::optional<Supervisor::Cause> Supervisor::NoAnswerTrigger(WatchRow& row, CheckResult& result)
{
    const int scans = HungScans(row.Entry.Tail);
    if (scans == 0)
        return std::nullopt;
    if (!programs_.NotResponding(row.Entry.ProgramPath)) {
        row.HungScans = 0;
        return std::nullopt;
    }
    result.NoAnswer = true;
    if (++row.HungScans < scans)
        return std::nullopt;
    row.HungScans = 0;
    // A window that does not answer cannot close: straight to the termination.
    return Cause{.Event = "not-responding",
                 .Detail = L"no answer in " + util::Digits(static_cast<std::uint64_t>(scans)) + L" scans",
                 .CloseFirst = false};
}

std::optional<Supervisor::Cause> Supervisor::ScheduleTrigger(const WatchRow& row)
{
    const std::optional<int> minute = OptionValue(row.Entry.Tail, kDailyOption);
    const SYSTEMTIME now = clock_();
    const std::optional<int> late = minute ? DailyRestartDue(*minute, now, row.DailyDay, restedMinute_) : std::nullopt;
    if (!late)
        return std::nullopt;
    std::wstring detail = L"daily at " + OptionText(kDailyOption, *minute);
    if (*late > 0)
        detail += L", " + util::Digits(static_cast<std::uint64_t>(*late)) + (*late == 1 ? L" minute late" : L" minutes late");
    // Put off by the budget, it stays due and is tried again at the next scans.
    return Cause{.Event = "scheduled", .Detail = std::move(detail), .DailyDay = DayOf(now)};
}

std::optional<Supervisor::Cause> Supervisor::MemoryTrigger(WatchRow& row)
{
    const std::optional<int> limit = OptionValue(row.Entry.Tail, kMemoryOption);
    const std::optional<std::uint64_t> bytes =
        limit ? programs_.PrivateBytes(row.Entry.ProgramPath) : std::optional<std::uint64_t>();
    if (limit)
        row.MemoryBytes = bytes;
    // Memory that cannot be read is never a reason.
    if (!bytes || *bytes <= (static_cast<std::uint64_t>(*limit) << 20)) {
        row.MemoryScans = 0;
        return std::nullopt;
    }
    if (++row.MemoryScans < kMemoryScans)
        return std::nullopt;
    row.MemoryScans = 0;
    return Cause{.Event = "memory",
                 .Detail = util::Digits(*bytes >> 20) + L" MiB, above " +
                           util::Digits(static_cast<std::uint64_t>(*limit)) + L" MiB"};
}

std::optional<Supervisor::Cause> Supervisor::SignatureTrigger(WatchRow& row, CheckResult& result)
{
    const WatchEntry& entry = row.Entry;
    result.Text = programs_.ControlText(entry);
    // A read through UI Automation is where a program that draws its own windows shows that it
    // does not answer: that scan counts.
    if (inspect::IsUiaClass(entry.ControlClass)) {
        if (std::optional<Cause> cause = NoAnswerTrigger(row, result); cause || result.NoAnswer)
            return cause;
    }
    // Whether the program runs changes only some decisions, and asking walks every process.
    const std::wstring& signature = entry.Signature;
    const bool ifRunning = RestartOnText(result.Text, signature, true);
    const bool ifGone = RestartOnText(result.Text, signature, false);
    std::optional<bool> running;
    if (ifRunning != ifGone)
        running = programs_.Running(entry.ProgramPath);
    result.Found = running ? RestartOnText(result.Text, signature, *running) : ifRunning;
    if (!result.Found) {
        // Only a program that runs with its signature absent counts as well, for the budget.
        if (rules_.Limit > 0)
            NoteCheck(row.Budget, Minute(), running ? *running : programs_.Running(entry.ProgramPath));
        return std::nullopt;
    }
    return Cause{.Event = "restart",
                 .Detail = SignatureLine(result.Text, signature),
                 .AlertDetail = result.Text,
                 .Seen = Sight::Text};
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
        reporter_.Report("backing-off", row.Entry.ProgramPath, JournalTime(nextTry), Extras(row.Id));
    return false;
}

bool Supervisor::BackingOff(const WatchRow& row) const
{
    return row.Budget.NextTry >= 0 && Minute() < row.Budget.NextTry;
}

void Supervisor::Start()
{
    for (std::size_t i = 0; i < rows_.Count(); ++i) {
        WatchRow& row = *rows_.Find(rows_[i].Id);
        if (!row.NamesWatchdog)
            NoteGone(row);
    }
}

// What no wait tells, a look does: a program found not running has gone from now on (unless a
// wait said so earlier), and the processes of one that runs are waited on.
void Supervisor::NoteGone(WatchRow& row)
{
    if (!row.Entry.Enabled || !OptionValue(row.Entry.Tail, kGoneOption))
        return;
    if (programs_.AwaitRunning(row.Entry.ProgramPath)) {
        row.GoneSince.reset();
        row.ExitCode.reset();
    } else if (!row.GoneSince) {
        row.GoneSince = msClock_();
    }
}

void Supervisor::Exited(const std::wstring& programPath, std::optional<DWORD> exitCode)
{
    for (std::size_t i = 0; i < rows_.Count(); ++i) {
        WatchRow& row = *rows_.Find(rows_[i].Id);
        if (row.NamesWatchdog || !row.Entry.Enabled || !OptionValue(row.Entry.Tail, kGoneOption) ||
            !inspect::SamePath(row.Entry.ProgramPath, programPath))
            continue;
        // Another process of it may still run, or one of our own restarts ended it: whether it
        // runs is asked when the relaunch is due.
        if (!row.GoneSince)
            row.GoneSince = msClock_();
        if (exitCode)
            row.ExitCode = *exitCode;
    }
}

void Supervisor::RelaunchGone()
{
    const auto forget = [](WatchRow& row) {
        row.GoneSince.reset();
        row.ExitCode.reset();
    };
    for (std::size_t i = 0; i < rows_.Count(); ++i) {
        // A row switched off, or deleted, has no gone state left to look at.
        WatchRow& row = *rows_.Find(rows_[i].Id);
        if (!row.GoneSince)
            continue;
        const std::optional<int> seconds = OptionValue(row.Entry.Tail, kGoneOption);
        if (!seconds) {
            forget(row);
            continue;
        }
        if (msClock_() - *row.GoneSince < static_cast<std::uint64_t>(*seconds) * 1000 || InWait(row.Budget, Minute()))
            continue;
        // It came back (started by someone, or another copy still runs): it is waited on instead.
        if (programs_.AwaitRunning(row.Entry.ProgramPath)) {
            forget(row);
            continue;
        }
        // Past the budget it stays gone, and goes once the budget's wait is over.
        CheckResult result;
        result.Row = row.Id;
        if (!WithinBudget(row, result))
            continue;
        const std::wstring detail = HowItEnded(row.ExitCode);
        forget(row);
        BeginRestart(row, {.Event = "gone", .Detail = detail, .CloseFirst = false, .Seen = Sight::None, .First = Stage::Launch},
                     std::nullopt);
    }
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
    if (cause.DailyDay)
        row.DailyDay = *cause.DailyDay;
    // Raised before the restart, so the new count shows during its waits (and in the alert).
    rows_.RaiseCount(row.Id);
    ++row.Restarts[cause.Event.RestartCause()];
    row.LastRestart = UnixSeconds();
    EventExtras extras = Extras(row.Id);
    extras.AlertDetail = cause.AlertDetail ? &*cause.AlertDetail : nullptr;
    // The picture first: the screen as the decision saw it, before anything is stopped.
    extras.Picture = programs_.Picture(row.Entry.ProgramPath, cause.Seen, clock_(), cause.Event);
    reporter_.Report(cause.Event, row.Entry.ProgramPath, cause.Detail, extras);
    restart_ = Restart{row.Id, row.Entry.ProgramPath, row.Entry.RunParams, cause.CloseFirst, cause.Reporter,
                       cause.First, 0, std::move(result)};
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
    Guarded([&] {
        Proceed();
        if (!restart_)
            RunPass();
    });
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
        reporter_.Report("closed", r.Path, {}, Extras(r.Row));
        break;
    case Stage::AfterKill:
        if (programs_.Running(r.Path)) {
            if (WatchRow* row = rows_.Find(r.Row))
                row->Running = true;
            reporter_.Report("stop-failed", r.Path, {}, Extras(r.Row));
            return Finish(RestartOutcome::StopFailed);
        }
        reporter_.Report("killed", r.Path, {}, Extras(r.Row));
        break;
    case Stage::Launch:
        break;
    }
    // Asked now: a change of the box during the waits counts for this launch.
    const bool minimized = host_.LaunchMinimized && host_.LaunchMinimized();
    WatchRow* row = rows_.Find(r.Row);
    // A row that relaunches its program when it has gone learns of the new process's end at once.
    const bool awaitExit = row && OptionValue(row->Entry.Tail, kGoneOption).has_value();
    const LaunchResult launched = programs_.Launch(r.Path, r.Params, minimized, awaitExit);
    EventExtras extras = Extras(r.Row);
    if (row) {
        row->NeedsElevation = launched.NeedsElevation;
        row->Running = launched.Started;
    }
    if (launched.Started) {
        extras.ProcessId = launched.ProcessId;
        reporter_.Report("launched", r.Path, {}, extras);
    } else {
        reporter_.Report("launch-failed", r.Path, launched.Error, extras);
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
