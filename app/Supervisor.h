// The supervision of the watch list: the minute's scan, the check of a row, the restart of its
// program with the budget that paces restarts, the triggers beside the signature (a crash dialog,
// no answer, memory, a time of day, a program that has gone) and the pause. It needs no window:
// the rows, the system's answers, the reporter and the clocks are handed in, and what a check did
// comes back as a result.
// A restart's waits are not waited out here: the supervisor asks its host to wake it when a wait
// is over, and the scan goes on from there.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Budget.h"
#include "app/Programs.h"
#include "app/Reporter.h"
#include "app/WatchRows.h"

namespace app {

// Each step of a stop (the close request, the kill) is followed by this wait.
inline constexpr unsigned kStopWaitMs = 2500;
// How long the tray menu's pause rests the scan.
inline constexpr int kPauseMinutes = 15;

// Whether a row's program is restarted on the text read from the control of its class that
// shows the signature: it must hold the signature (without regard to case), and a text whose
// first line is empty means the program is still busy filling it in, unless it no longer runs.
bool RestartOnText(std::wstring_view controlText, std::wstring_view signature, bool running) noexcept;

// Scans in a row at which a program's memory must be above its row's limit before it is restarted.
inline constexpr int kMemoryScans = 2;

// A daily restart whose minute no scan saw (a long pass held the scan) or the budget put off is
// made at a later scan up to this many minutes late, the same day.
inline constexpr int kDailyLateMinutes = 10;

// Whether a row with daily=minuteOfDay is restarted at the scan of now (local time), and how many
// minutes late: at that minute of the day, or up to kDailyLateMinutes after it unless a pause or
// detect mode rested the scan since (restedMinute: MinuteOf the last minute it was rested, or the
// watchdog began); once a day, so a minute the clock shows twice (the end of daylight saving)
// restarts once. lastDay: DayOf the day it last was, or -1.
std::optional<int> DailyRestartDue(int minuteOfDay, const SYSTEMTIME& now, std::int64_t lastDay,
                                   std::int64_t restedMinute) noexcept;
// The local date as a count of days.
std::int64_t DayOf(const SYSTEMTIME& time) noexcept;
// Seconds since 1970 on the system's clock: the metrics' times, which no test's clock moves.
std::int64_t UnixSeconds();

// How a program's process ended, for the journal: "exit code 3", the meaning of the usual
// failure codes ("0xC0000005 access violation"), a status code in hex, or "not running" when no
// wait told.
std::wstring HowItEnded(std::optional<DWORD> exitCode);

enum class RestartOutcome {
    None,          // nothing called for a restart
    Restarted,     // stopped (or found not running) and launched again
    Waiting,       // the budget makes it wait until NextTry
    StopFailed,    // the program outlived its kill: nothing launched
    LaunchFailed,  // stopped, but the launch failed
};

// What one check did.
struct CheckResult {
    RowId Row = 0;
    bool OnDemand = false;  // asked for from the row's menu, not the minute's scan
    std::wstring Text;      // the text the check read
    bool Found = false;     // the text called for a restart
    bool NoAnswer = false;  // the window did not answer, so its text was not read
    RestartOutcome Outcome = RestartOutcome::None;
    std::int64_t NextTry = -1;  // Waiting: the minute of the next try
};

class Supervisor {
public:
    // What the supervisor needs of whoever shows it.
    struct Host {
        // Read when a program is launched: show it minimized?
        std::function<bool()> LaunchMinimized;
        // Call Advance after ms milliseconds.
        std::function<void(unsigned ms)> WakeAfter;
        // A scan, a check on demand or a restart on demand begins or ends (with the rows' state
        // as it left them).
        std::function<void(bool busy)> BusyChanged;
        // A check ended (with its restart, if it began one).
        std::function<void(const CheckResult& result)> Checked;
        // A pause began or ended.
        std::function<void()> PauseChanged;
    };

    // clock: the local time (the scan's second, the times the journal and the window show);
    // msClock: milliseconds of a clock that only moves forward, for every duration (the restart's
    // waits, the budget's minutes, the pause), so that a clock set back or forward changes none.
    Supervisor(WatchRows& rows, ProgramQueries& programs, Reporter& reporter, BudgetRules rules,
               std::function<SYSTEMTIME()> clock, std::function<std::uint64_t()> msClock, Host host);

    // The tick of a second at now: a pause whose time has come ends, the programs of gone rows
    // whose seconds have passed are launched again, and at second 0 every enabled row is checked
    // in list order; none of it while detect mode or a pause rests the scan or the last scan is
    // still waiting in a restart (that minute is not made up later).
    void Tick(const SYSTEMTIME& now, bool detecting);
    // The row's check now, enabled or not; nothing while the supervisor is busy, or for a row that
    // names the watchdog itself (as for the scan).
    void CheckNow(RowId row);
    // The row's restart now, without a check; nothing while busy or for the watchdog's own row.
    void RestartNow(RowId row);
    // Takes a restart on to its next step once its wait is over.
    void Advance();
    // At the watchdog's start: the programs of the rows with the gone option are waited on, and
    // one that is not running is launched once the row's seconds have passed.
    void Start();
    // A process of the program ended, as a wait on it told (exitCode: none when the system would
    // not say). A row with the gone option launches it again once its seconds have passed, unless
    // it runs again by then.
    void Exited(const std::wstring& programPath, std::optional<DWORD> exitCode);
    // Drops the scan and the restart under way: nothing more is checked, stopped or launched.
    void Stop() noexcept;
    // From now on no scan, check or restart begins: the rows cannot be trusted.
    void Halt() noexcept { halted_ = true; }
    bool Halted() const noexcept { return halted_; }
    // A scan or an action on demand is under way (it may be waiting in a restart).
    bool Busy() const noexcept { return pass_.has_value(); }

    // The last minute's scan, for the metrics: when it began (seconds since 1970, 0 before the
    // first) and how long it took, its restarts' waits included.
    std::int64_t LastScanTime() const noexcept { return lastScanTime_; }
    double LastScanSeconds() const noexcept { return lastScanSeconds_; }
    // A wait of the budget holds the row's restarts back now.
    bool BackingOff(const WatchRow& row) const;

    bool Paused() const noexcept { return pauseEnds_ > 0; }
    // Whether a pause goes on; one whose time has come ends here.
    bool PausedNow();
    // The end of the pause, as a local time; meaningful while Paused.
    SYSTEMTIME PausedUntil() const;
    // Begins a pause of kPauseMinutes, or ends the one that runs.
    void TogglePause();

private:
    struct Pass {
        std::vector<RowId> Rows;
        std::size_t Next = 0;
        bool OnDemand = false;
    };
    enum class Stage { Begin, AfterClose, AfterKill, Launch };
    // Why a restart begins and how.
    struct Cause {
        JournalEvent Event;
        std::wstring Detail{};
        std::optional<std::wstring> AlertDetail{};  // the alert's detail when it differs from the journal's
        bool CloseFirst = true;  // false: straight to the kill
        Sight Seen = Sight::Program;
        DWORD Reporter = 0;  // the crash reporter to end first
        Stage First = Stage::Begin;  // Launch: nothing to stop
        std::optional<std::int64_t> DailyDay{};  // a daily restart: the day it is made, noted once it begins
        bool Unwell = false;  // a crash: the program counts as not well, whatever the budget says
    };
    struct Restart {
        RowId Row;
        std::wstring Path, Params;
        bool CloseFirst;
        DWORD Reporter;
        Stage Next = Stage::Begin;
        std::uint64_t Due = 0;
        // The check that called for it; none for a restart on demand.
        std::optional<CheckResult> Result;
    };

    // Runs a step of a pass; an exception in it (an allocation that failed, say) ends the pass and
    // its restart cleanly, journaled as an error with an alert, so the next minute scans as usual.
    template <class Step>
    void Guarded(Step&& step) noexcept;
    void Fail(const char* what) noexcept;
    void BeginPass(Pass pass);
    void RunPass();
    void Check(WatchRow& row, CheckResult& result);
    // The triggers, asked in turn until one decides: each says why the row's program is to be
    // restarted, or nothing. A window that does not answer also decides when it gives no cause
    // (result.NoAnswer): it is not read.
    std::optional<Cause> Triggered(WatchRow& row, CheckResult& result);
    std::optional<Cause> CrashTrigger(const WatchRow& row, CheckResult& result);
    std::optional<Cause> NoAnswerTrigger(WatchRow& row, CheckResult& result);
    std::optional<Cause> ScheduleTrigger(const WatchRow& row);
    std::optional<Cause> MemoryTrigger(WatchRow& row);
    std::optional<Cause> SignatureTrigger(WatchRow& row, CheckResult& result);
    bool WithinBudget(WatchRow& row, CheckResult& result);
    void NoteGone(WatchRow& row);
    void RelaunchGone();
    void BeginRestart(WatchRow& row, const Cause& cause, std::optional<CheckResult> result);
    void Proceed();
    void WaitThen(Stage next);
    void Finish(RestartOutcome outcome);
    void Deliver(const CheckResult& result);
    EventExtras Extras(RowId row) const;
    // The minute of msClock, and a minute of it as the local time it will be.
    std::int64_t Minute() const;
    SYSTEMTIME LocalTimeOfMinute(std::int64_t minute) const;

    WatchRows& rows_;
    ProgramQueries& programs_;
    Reporter& reporter_;
    BudgetRules rules_;
    std::function<SYSTEMTIME()> clock_;
    std::function<std::uint64_t()> msClock_;
    Host host_;
    std::optional<Pass> pass_;
    std::optional<Restart> restart_;
    double scanBegan_ = 0;  // on the performance counter, in seconds
    std::int64_t lastScanTime_ = 0;
    double lastScanSeconds_ = 0;
    bool halted_ = false;
    std::int64_t restedMinute_;  // MinuteOf the local time the scan was last rested, or began
    std::uint64_t pauseEnds_ = 0;  // on msClock; 0: not paused
    SYSTEMTIME pausedUntil_{};      // the pause's end as the local time showed it when it began
};

}  // namespace app
