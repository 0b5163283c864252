#include "app/Budget.h"

#include <algorithm>

namespace app {

namespace {

void Record(RestartBudget& budget, std::int64_t now) { budget.Recent.push_back(now); }

}  // namespace

BudgetDecision DecideRestart(RestartBudget& budget, const BudgetRules& rules, std::int64_t now)
{
    if (rules.Limit <= 0)
        return {BudgetVerdict::Restart, -1};
    // Refilled only by a run of checks that found the program well for StableMinutes; the
    // signature showing now ends any such run.
    if (budget.WellSince >= 0 && now - budget.WellSince >= rules.StableMinutes)
        budget = RestartBudget{};
    budget.WellSince = -1;
    if (budget.NextTry >= 0) {
        if (now < budget.NextTry)
            return {BudgetVerdict::Waiting, budget.NextTry};
        // The try the wait was for; should it fail too, the next wait is longer.
        budget.NextTry = -1;
        Record(budget, now);
        return {BudgetVerdict::Restart, -1};
    }
    // Once over budget, every restart waits until the budget refills.
    if (budget.Waits == 0) {
        std::erase_if(budget.Recent, [&](std::int64_t at) { return now - at >= rules.WindowMinutes; });
        if (static_cast<int>(budget.Recent.size()) < rules.Limit) {
            Record(budget, now);
            return {BudgetVerdict::Restart, -1};
        }
    }
    std::int64_t wait = kFirstBackoffMinutes;
    for (int i = 0; i < budget.Waits && wait < rules.BackoffMaxMinutes; ++i)
        wait *= 2;
    wait = std::min<std::int64_t>(wait, rules.BackoffMaxMinutes);
    ++budget.Waits;
    budget.NextTry = now + wait;
    return {BudgetVerdict::BackOff, budget.NextTry};
}

void NoteCheck(RestartBudget& budget, std::int64_t now, bool well) noexcept
{
    if (!well)
        budget.WellSince = -1;
    else if (budget.WellSince < 0)
        budget.WellSince = now;
}

std::int64_t TicksOf(const SYSTEMTIME& time)
{
    FILETIME ft{};
    SystemTimeToFileTime(&time, &ft);
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    return static_cast<std::int64_t>(v.QuadPart);
}

SYSTEMTIME TimeOfTicks(std::int64_t ticks)
{
    ULARGE_INTEGER v;
    v.QuadPart = static_cast<ULONGLONG>(ticks);
    FILETIME ft{v.LowPart, v.HighPart};
    SYSTEMTIME t{};
    FileTimeToSystemTime(&ft, &t);
    return t;
}

}  // namespace app
