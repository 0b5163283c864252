// The restart budget: at most a number of restarts of one entry within a window of minutes;
// past it every restart waits, each wait twice the one before up to a ceiling, until the budget
// refills once the program has been checked and found well for a while (waiting does not count).
// It never gives up for good. Minutes are those of a clock that only moves forward.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace app {

struct BudgetRules {
    int Limit = 0;  // 0: no budget, every restart goes ahead
    int WindowMinutes = 10;
    int BackoffMaxMinutes = 60;
    int StableMinutes = 60;
};

// One entry's history, in minutes of the clock the caller passes.
struct RestartBudget {
    std::vector<std::int64_t> Recent;  // restarts still inside the window
    int Waits = 0;                     // waits since the budget last refilled
    std::int64_t NextTry = -1;         // the minute a wait ends; -1 while none runs
    std::int64_t WellSince = -1;       // the first check of an unbroken run that found it well; -1: none
};

enum class BudgetVerdict {
    Restart,  // go ahead (recorded as a restart)
    BackOff,  // over budget: a new wait begins, until NextTry
    Waiting,  // a wait already runs
};

struct BudgetDecision {
    BudgetVerdict Verdict;
    std::int64_t NextTry;  // for BackOff and Waiting
};

// The first wait, in minutes; each later one is twice the one before, up to the ceiling.
inline constexpr int kFirstBackoffMinutes = 2;

// What to do when the entry's signature shows at minute now; updates the history.
BudgetDecision DecideRestart(RestartBudget& budget, const BudgetRules& rules, std::int64_t now);
// Whether a wait runs at minute now, so that no restart could go ahead.
inline bool InWait(const RestartBudget& budget, std::int64_t now) noexcept
{
    return budget.NextTry >= 0 && now < budget.NextTry;
}
// A check at minute now found the entry's program well (running, its signature absent) or not.
void NoteCheck(RestartBudget& budget, std::int64_t now, bool well) noexcept;

// A local time as 100 ns units since 1601, and back; and whole minutes of it.
inline constexpr std::int64_t kTicksPerMinute = 60LL * 10000000LL;
std::int64_t TicksOf(const SYSTEMTIME& time);
SYSTEMTIME TimeOfTicks(std::int64_t ticks);
inline std::int64_t MinuteOf(const SYSTEMTIME& time) { return TicksOf(time) / kTicksPerMinute; }
inline SYSTEMTIME TimeOfMinute(std::int64_t minute) { return TimeOfTicks(minute * kTicksPerMinute); }

}  // namespace app
