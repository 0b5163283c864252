// The supervision's rules on a program list the test makes up, its clocks moved by hand: no
// window, no process, no wait.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "app/Supervisor.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

// A watched program as the fake system knows it.
struct FakeProgram {
    bool running = true;
    bool closesWhenAsked = true;
    bool diesWhenKilled = true;
    bool hung = false;
    std::wstring text;          // what its control shows while it runs
    std::wstring textAfterLaunch = L"calm";
    DWORD reporter = 0;        // a crash reporter holds it
    std::wstring dialogText{};  // what the crash dialog says
    std::optional<std::uint64_t> privateBytes = 10u << 20;  // none: cannot be read
    std::optional<std::uint64_t> privateBytesAfterLaunch = 10u << 20;
};

// A program that closes when asked and shows its signature again after every launch.
FakeProgram AlwaysFailing(bool closesWhenAsked = true)
{
    FakeProgram p{true, closesWhenAsked, true, false, L"Error"};
    p.textAfterLaunch = L"Error";
    return p;
}

class FakePrograms : public app::ProgramQueries {
public:
    std::map<std::string, FakeProgram> programs;
    bool launchFails = false;
    bool launchNeedsElevation = false;  // a failing launch fails for want of rights
    bool picturesOff = false;
    std::vector<std::string> calls;  // "close P", "kill P", "launch P min|normal", "end reporter N"
    std::vector<std::string> pictures;  // "<event> <path> <sight>" for each picture taken
    int forgets = 0;
    // The step (a method's name) whose throwAtCall-th call throws, as an allocation that failed.
    std::string throwAt;
    int throwAtCall = 1;
    std::map<std::string, int> stepCalls;  // how often each step was called

    bool threw = false;

    void Step(const std::string& name)
    {
        if (++stepCalls[name] == throwAtCall && name == throwAt) {
            threw = true;
            throw std::bad_alloc();
        }
    }
    void Forget() override
    {
        Step("Forget");
        ++forgets;
    }
    std::wstring ControlText(const app::WatchEntry& row) override
    {
        Step("ControlText");
        const FakeProgram& p = programs[util::Utf8(row.ProgramPath)];
        return p.running ? p.text : std::wstring();
    }
    bool Running(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        Step("Running");
        return programs[path].running;
    }
    bool RunningInPass(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        Step("RunningInPass");
        return programs[path].running;
    }
    bool NotResponding(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        Step("NotResponding");
        return programs[path].running && programs[path].hung;
    }
    std::optional<app::CrashHold> HeldByCrashReporter(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        Step("HeldByCrashReporter");
        const FakeProgram& p = programs[path];
        if (!p.running || p.reporter == 0)
            return std::nullopt;
        return app::CrashHold{p.reporter, p.dialogText};
    }
    void EndReporter(DWORD reporter) override
    {
        Step("EndReporter");
        calls.push_back("end reporter " + std::to_string(reporter));
        for (auto& [path, p] : programs) {
            if (p.reporter == reporter)
                p.reporter = 0;
        }
    }
    std::optional<std::uint64_t> PrivateBytes(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        Step("PrivateBytes");
        const FakeProgram& p = programs[path];
        return p.running ? p.privateBytes : std::nullopt;
    }
    std::wstring Picture(const std::wstring& widePath, app::Sight sight, const SYSTEMTIME&, app::JournalEvent event) override
    {
        const std::string path = util::Utf8(widePath);
        Step("Picture");
        pictures.push_back(std::string(event.Word()) + " " + path + " " + std::to_string(static_cast<int>(sight)));
        return picturesOff ? std::wstring() : L"picture-" + util::FromUtf8(event.Word()) + L".png";
    }
    // Waits on the program's processes when there are some.
    bool AwaitRunning(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        if (programs[path].running)
            calls.push_back("await " + path);
        return programs[path].running;
    }
    void RequestClose(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        Step("RequestClose");
        calls.push_back("close " + path);
        if (programs[path].closesWhenAsked)
            programs[path].running = false;
    }
    void Kill(const std::wstring& widePath) override
    {
        const std::string path = util::Utf8(widePath);
        Step("Kill");
        calls.push_back("kill " + path);
        if (programs[path].diesWhenKilled)
            programs[path].running = false;
    }
    app::LaunchResult Launch(const std::wstring& widePath, const std::wstring& wideParams, bool minimized, bool awaitExit) override
    {
        const std::string path = util::Utf8(widePath), params = util::Utf8(wideParams);
        Step("Launch");
        calls.push_back("launch " + path + (params.empty() ? "" : " " + params) + (minimized ? " min" : "") +
                        (awaitExit ? " awaited" : ""));
        if (launchFails)
            return {false, 0, L"The system cannot find the file specified.", launchNeedsElevation};
        FakeProgram& p = programs[path];
        p.running = true;
        p.hung = false;
        p.text = p.textAfterLaunch;
        p.reporter = 0;
        p.privateBytes = p.privateBytesAfterLaunch;
        return {true, 4242, {}};
    }
};

// The supervisor with its rows, a fake system, a journal in a folder of its own, a wall clock
// and a millisecond count the test moves.
class Supervision {
public:
    explicit Supervision(app::BudgetRules rules = {})
        : reporter(JournalPath(), {}, [this] { return now; }),
          supervisor(rows, programs, reporter, rules, [this] { return now; }, [this] { return ms; }, Host())
    {
    }

    app::RowId Add(const std::string& path, const std::string& signature = "error", const std::string& tail = {})
    {
        const app::RowId id = *rows.Add(L"Static", util::FromUtf8(signature), util::FromUtf8(path), L"-p", true);
        if (!tail.empty())
            rows.SetTail(id, util::FromUtf8(tail));
        return id;
    }

    // The tick at the time given, then every wait it asked for let run out. The forward clock
    // moves on as far as the local time did (JumpTo moves the local time alone).
    void TickAt(const SYSTEMTIME& time, bool detecting = false)
    {
        const std::int64_t moved = (app::TicksOf(time) - app::TicksOf(now)) / 10000;
        if (moved > 0)
            ms += static_cast<std::uint64_t>(moved);
        now = time;
        supervisor.Tick(now, detecting);
        RunOutWaits();
    }
    // The local time set back or forward, as a time sync or a user does; the forward clock stays.
    void JumpTo(const SYSTEMTIME& time) { now = time; }
    void RunOutWaits()
    {
        while (wake) {
            ms += *wake;
            waited += *wake;
            wake.reset();
            supervisor.Advance();
        }
    }

    std::vector<std::string> Events() const
    {
        std::vector<std::string> words;
        for (const JournalEntry& e : ParseJournal(ReadFileBytes(dir.File("journal.log"))))
            words.push_back(e.event);
        return words;
    }
    std::vector<JournalEntry> Journal() const { return ParseJournal(ReadFileBytes(dir.File("journal.log"))); }
    int Count(app::RowId id) { return rows.Find(id)->RestartCount; }
    // The program ends, and a wait on it tells the supervisor (code: none when the system would not say).
    void Ends(const std::string& path, std::optional<DWORD> code)
    {
        programs.programs[path].running = false;
        supervisor.Exited(util::FromUtf8(path), code);
    }
    // Ticks once a second up to that many seconds after 12:00:00.
    void TickUntil(int seconds, bool detecting = false)
    {
        while (app::TicksOf(now) < app::TicksOf(At(12, 0, 0)) + seconds * 10000000LL) {
            const std::int64_t next = app::TicksOf(now) / 10000000 * 10000000 + 10000000;
            TickAt(app::TimeOfTicks(next), detecting);
        }
    }
    // Launches of the program so far.
    int Launches(const std::string& path) const
    {
        return static_cast<int>(std::count_if(programs.calls.begin(), programs.calls.end(), [&](const std::string& c) {
            return c.starts_with("launch " + path + " ");
        }));
    }

    TempDir dir;
    app::WatchRows rows;
    FakePrograms programs;
    SYSTEMTIME now = At(12, 0, 0);
    std::uint64_t ms = 1000;
    std::uint64_t waited = 0;
    std::optional<unsigned> wake;
    std::vector<app::CheckResult> results;
    std::vector<bool> busy;
    bool minimized = false;
    app::Reporter reporter;
    app::Supervisor supervisor;

private:
    std::wstring JournalPath() const
    {
        const std::string path = dir.File("journal.log");
        return std::wstring(path.begin(), path.end());
    }
    app::Supervisor::Host Host()
    {
        app::Supervisor::Host host;
        host.LaunchMinimized = [this] { return minimized; };
        host.WakeAfter = [this](unsigned after) { wake = after; };
        host.BusyChanged = [this](bool b) { busy.push_back(b); };
        host.Checked = [this](const app::CheckResult& r) { results.push_back(r); };
        return host;
    }
};

// Each way a stop can go, and what follows it: the events in order, the calls made, the waits
// between them, and what the check reports.
TEST(RestartSequence, EachStepOfTheStopIsFollowedByOneWait)
{
    const struct {
        const char* name;
        FakeProgram program;
        bool launchFails;
        std::vector<std::string> events;
        std::vector<std::string> calls;
        unsigned waits;
        app::RestartOutcome outcome;
    } cases[] = {
        {"closes when asked", {true, true, true, false, L"Error 217"}, false,
         {"restart", "closed", "launched"}, {"close P", "launch P -p"}, 1, app::RestartOutcome::Restarted},
        {"ignores the close", {true, false, true, false, L"Error 217"}, false,
         {"restart", "killed", "launched"}, {"close P", "kill P", "launch P -p"}, 2, app::RestartOutcome::Restarted},
        {"outlives its kill", {true, false, false, false, L"Error 217"}, false,
         {"restart", "stop-failed"}, {"close P", "kill P"}, 2, app::RestartOutcome::StopFailed},
        {"launch fails", {true, true, true, false, L"Error 217"}, true,
         {"restart", "closed", "launch-failed"}, {"close P", "launch P -p"}, 1, app::RestartOutcome::LaunchFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s;
        s.programs.programs["P"] = c.program;
        s.programs.launchFails = c.launchFails;
        const app::RowId row = s.Add("P");

        s.TickAt(At(12, 0, 0));

        EXPECT_EQ(s.Events(), c.events);
        EXPECT_EQ(s.programs.calls, c.calls);
        EXPECT_EQ(s.waited, c.waits * app::kStopWaitMs);
        ASSERT_EQ(s.results.size(), 1u);
        EXPECT_TRUE(s.results[0].Found);
        EXPECT_EQ(s.results[0].Text, L"Error 217");
        EXPECT_EQ(s.results[0].Outcome, c.outcome);
        EXPECT_EQ(s.Count(row), 1) << "every attempt counts";
        EXPECT_FALSE(s.supervisor.Busy());
        EXPECT_EQ(s.busy, (std::vector<bool>{true, false}));
    }
}

// A fault at any step of a scan or a restart (here an allocation that fails) ends that pass
// cleanly: the journal says error, with the program it was at, nothing is left busy, and the next
// minute scans and restarts as usual.
TEST(Faults, AnExceptionAtAnyStepEndsThePassAndTheNextMinuteScansAsUsual)
{
    const struct {
        const char* step;
        int call;
        bool crash;  // a crash dialog holds the program, else its signature shows
        std::vector<std::string> before;  // the events the pass journaled before the fault
    } cases[] = {
        {"Forget", 1, false, {}},
        {"HeldByCrashReporter", 1, false, {}},
        {"NotResponding", 1, false, {}},
        {"PrivateBytes", 1, false, {}},
        {"ControlText", 1, false, {}},
        {"Picture", 1, false, {}},
        {"Running", 1, false, {"restart"}},
        {"RequestClose", 1, false, {"restart"}},
        {"Running", 2, false, {"restart"}},
        {"Kill", 1, false, {"restart"}},
        {"Running", 3, false, {"restart"}},
        {"Launch", 1, false, {"restart", "killed"}},
        {"Forget", 2, false, {"restart", "killed", "launched"}},
        {"EndReporter", 1, true, {"crashed"}},
        {"Kill", 1, true, {"crashed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.call) + (c.crash ? " crash" : ""));
        Supervision s;
        FakeProgram p{true, false, true, false, c.crash ? L"calm" : L"Error 217"};
        p.textAfterLaunch = p.text;
        p.reporter = c.crash ? 7 : 0;
        s.programs.programs["P"] = p;
        s.Add("P", "error", "\tcrash=1;hung=2;memory=100");
        s.programs.throwAt = c.step;
        s.programs.throwAtCall = c.call;

        s.TickAt(At(12, 0, 0));

        ASSERT_TRUE(s.programs.threw) << "the fault never came";
        std::vector<std::string> events = c.before;
        events.push_back("error");
        EXPECT_EQ(s.Events(), events);
        const std::vector<JournalEntry> journal = s.Journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal.back().detail, "std::bad_alloc");
        EXPECT_EQ(journal.back().program,
                  c.step == std::string("Forget") && c.call == 1 ? util::Utf8(app::OwnExePath()) : "P");
        EXPECT_FALSE(s.supervisor.Busy());
        EXPECT_FALSE(s.wake.has_value()) << "a wait of the ended restart is still asked for";
        EXPECT_EQ(s.busy, (std::vector<bool>{true, false}));

        s.programs.throwAt.clear();
        s.programs.programs["P"].running = true;
        s.programs.programs["P"].reporter = c.crash ? 7 : 0;
        s.programs.programs["P"].text = p.text;
        s.TickAt(At(12, 1, 0));
        EXPECT_EQ(s.Events().back(), "launched") << "the next minute did not restart";
        EXPECT_FALSE(s.supervisor.Busy());
    }
}

// A launch refused for want of administrator rights marks the row (the tip names it) until a
// launch of it succeeds; a launch that failed otherwise does not mark it.
TEST(RestartSequence, ALaunchRefusedForRightsMarksTheRowUntilALaunchSucceeds)
{
    Supervision s;
    s.programs.programs["P"] = AlwaysFailing();
    const app::RowId row = s.Add("P");
    const struct {
        bool fails, forRights, marked;
    } minutes[] = {{true, false, false}, {true, true, true}, {true, true, true}, {false, false, false}};
    WORD minute = 0;
    for (const auto& m : minutes) {
        SCOPED_TRACE(minute);
        s.programs.launchFails = m.fails;
        s.programs.launchNeedsElevation = m.forRights;
        s.programs.programs["P"].running = true;
        s.TickAt(At(12, minute++, 0));
        EXPECT_EQ(s.Events().back(), m.fails ? "launch-failed" : "launched");
        EXPECT_EQ(s.rows.Find(row)->NeedsElevation, m.marked);
    }
}

// Until its wait is over a restart goes no further, whatever wakes the supervisor; ticks meanwhile
// start no second scan, and the rows after the restarted one are checked once it has ended, on a
// fresh look at the windows.
TEST(RestartSequence, TheScanWaitsForTheRestartAndGoesOnAfterIt)
{
    Supervision s;
    s.programs.programs["A"] = {true, false, true, false, L"Error"};
    s.programs.programs["B"] = {true, true, true, false, L"Error"};
    const app::RowId a = s.Add("A");
    const app::RowId b = s.Add("B");

    s.now = At(12, 0, 0);
    s.supervisor.Tick(s.now, false);
    ASSERT_TRUE(s.wake.has_value());
    EXPECT_EQ(s.programs.calls, (std::vector<std::string>{"close A"}));
    s.ms += app::kStopWaitMs - 1;
    s.supervisor.Advance();  // woken a millisecond early
    EXPECT_EQ(s.programs.calls, (std::vector<std::string>{"close A"}));
    EXPECT_EQ(*s.wake, 1u) << "asks to be woken for what is left";
    s.supervisor.Tick(At(12, 1, 0), false);
    EXPECT_EQ(s.programs.calls, (std::vector<std::string>{"close A"})) << "a scan began inside another";
    const int forgetsBefore = s.programs.forgets;
    s.wake.reset();
    s.ms += 1;
    s.supervisor.Advance();
    s.RunOutWaits();

    EXPECT_EQ(s.programs.calls,
              (std::vector<std::string>{"close A", "kill A", "launch A -p", "close B", "launch B -p"}));
    EXPECT_GT(s.programs.forgets, forgetsBefore) << "the rows after a restart saw the windows of before it";
    EXPECT_EQ(s.Count(a), 1);
    EXPECT_EQ(s.Count(b), 1);
    EXPECT_FALSE(s.supervisor.Busy());
}

// A row removed while the scan waits in a restart is passed over; a row added meanwhile waits for
// the next minute; the launch takes the minimize box as it is when the launch comes.
TEST(RestartSequence, RowsThatChangeDuringTheWaitsAndTheShowModeAtLaunch)
{
    Supervision s;
    s.programs.programs["A"] = {true, true, true, false, L"Error"};
    s.programs.programs["B"] = {true, true, true, false, L"Error"};
    s.programs.programs["C"] = {true, true, true, false, L"Error"};
    s.Add("A");
    const app::RowId b = s.Add("B");

    s.now = At(12, 0, 0);
    s.supervisor.Tick(s.now, false);
    s.rows.Remove(b);
    s.Add("C");
    s.minimized = true;
    s.RunOutWaits();

    EXPECT_EQ(s.programs.calls, (std::vector<std::string>{"close A", "launch A -p min"}));
    s.TickAt(At(12, 1, 0));
    EXPECT_EQ(s.programs.calls.back(), "launch C -p min");
}

// What "check now" gets back, for each way its check and restart can go.
TEST(CheckNow, ResultSaysWhatTheCheckFoundAndWhatTheRestartDid)
{
    const struct {
        const char* name;
        FakeProgram program;
        bool launchFails;
        bool found;
        app::RestartOutcome outcome;
    } cases[] = {
        {"not found", {true, true, true, false, L"All quiet"}, false, false, app::RestartOutcome::None},
        {"restarted", {true, true, true, false, L"Error 217"}, false, true, app::RestartOutcome::Restarted},
        {"stop refused", {true, false, false, false, L"Error 217"}, false, true, app::RestartOutcome::StopFailed},
        {"launch failed", {true, true, true, false, L"Error 217"}, true, true, app::RestartOutcome::LaunchFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s;
        s.programs.programs["P"] = c.program;
        s.programs.launchFails = c.launchFails;
        const app::RowId row = s.Add("P");
        s.rows.SetEnabled(row, false);  // a check on demand asks whatever the box says

        s.supervisor.CheckNow(row);
        s.RunOutWaits();

        ASSERT_EQ(s.results.size(), 1u);
        EXPECT_TRUE(s.results[0].OnDemand);
        EXPECT_EQ(s.results[0].Text, c.program.text);
        EXPECT_EQ(s.results[0].Found, c.found);
        EXPECT_EQ(s.results[0].Outcome, c.outcome);
        EXPECT_FALSE(s.supervisor.Busy());
    }
}

// Whether the program runs is asked, a walk of every process, only where the decision depends on
// it, and then once: a text busy being filled in, and the budget's note of a program found well.
TEST(CheckNow, TheProcessesAreWalkedOnlyWhenTheDecisionNeedsIt)
{
    const struct {
        const char* name;
        std::wstring text;
        int budget;
        int walks;
    } cases[] = {
        {"signature absent, no budget", L"All quiet", 0, 0},
        {"signature absent, a budget", L"All quiet", 3, 1},
        {"still filling in, no budget", L"\r\nError 217", 0, 1},
        {"still filling in, a budget", L"\r\nError 217", 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s({c.budget, 10, 60, 60});
        s.programs.programs["P"] = {true, true, true, false, c.text};
        const app::RowId row = s.Add("P");

        s.supervisor.CheckNow(row);

        ASSERT_EQ(s.results.size(), 1u);
        EXPECT_FALSE(s.results[0].Found);
        EXPECT_EQ(s.programs.stepCalls["Running"], c.walks);
    }
}

TEST(CheckNow, AnOverBudgetRestartIsPutOffAndSaysUntilWhen)
{
    Supervision s({1, 10, 60, 60});
    s.programs.programs["P"] = AlwaysFailing();
    const app::RowId row = s.Add("P");
    s.TickAt(At(12, 0, 0));
    s.results.clear();

    s.now = At(12, 0, 30);
    s.supervisor.CheckNow(row);
    s.RunOutWaits();

    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_TRUE(s.results[0].Found);
    EXPECT_EQ(s.results[0].Outcome, app::RestartOutcome::Waiting);
    EXPECT_EQ(s.results[0].NextTry, app::MinuteOf(At(12, 2, 0)));
    EXPECT_EQ(s.Events().back(), "backing-off");
}

// The row's not-responding option: after N scans in a row without an answer the program is
// killed without a close request; an answer in between starts the count again.
TEST(NotResponding, RestartsAfterNScansWithoutAnAnswerAndSkipsTheClose)
{
    Supervision s;
    s.programs.programs["P"] = {true, true, true, true, L"Error"};
    const app::RowId row = s.Add("P", "error", "\thung=2");

    s.TickAt(At(12, 0, 0));
    EXPECT_TRUE(s.programs.calls.empty());
    EXPECT_TRUE(s.results.back().NoAnswer);
    s.programs.programs["P"].hung = false;
    s.programs.programs["P"].text = L"fine";
    s.TickAt(At(12, 1, 0));
    s.programs.programs["P"].hung = true;
    s.TickAt(At(12, 2, 0));
    EXPECT_TRUE(s.programs.calls.empty()) << "an answer in between starts the count again";
    s.TickAt(At(12, 3, 0));

    EXPECT_EQ(s.programs.calls, (std::vector<std::string>{"kill P", "launch P -p"}));
    EXPECT_EQ(s.Events(), (std::vector<std::string>{"not-responding", "killed", "launched"}));
    EXPECT_EQ(s.Journal()[0].detail, "no answer in 2 scans");
    EXPECT_EQ(s.Count(row), 1);
}

// Detect mode, a pause and the seconds other than 0 rest the scan; the pause ends by itself after
// its minutes and says so in the journal.
TEST(ScanTimes, OnlySecondZeroScansAndNeitherDetectModeNorAPause)
{
    Supervision s;
    s.programs.programs["P"] = {true, true, true, false, L"calm"};
    s.Add("P");
    const struct {
        SYSTEMTIME at;
        bool detecting;
        bool scans;
    } ticks[] = {
        {At(12, 0, 1), false, false},
        {At(12, 0, 59), false, false},
        {At(12, 1, 0), true, false},
        {At(12, 2, 0), false, true},
    };
    for (const auto& t : ticks) {
        const size_t before = s.results.size();
        s.TickAt(t.at, t.detecting);
        EXPECT_EQ(s.results.size() > before, t.scans) << t.at.wMinute << ":" << t.at.wSecond;
    }

    s.now = At(12, 2, 30);
    s.supervisor.TogglePause();
    EXPECT_TRUE(s.supervisor.Paused());
    const size_t before = s.results.size();
    s.TickAt(At(12, 17, 0));
    EXPECT_TRUE(s.supervisor.Paused());
    EXPECT_EQ(s.results.size(), before);
    s.TickAt(At(12, 17, 30));
    EXPECT_FALSE(s.supervisor.Paused());
    s.TickAt(At(12, 18, 0));
    EXPECT_EQ(s.results.size(), before + 1);
    EXPECT_EQ(s.Events(), (std::vector<std::string>{"paused", "resumed"}));
    EXPECT_EQ(s.Journal()[0].detail, "until 2026-12-15 12:17:30");
}

// A disabled row is passed over by the minute's scan; a manual restart needs no check.
TEST(ScanTimes, DisabledRowsAreNotCheckedAndRestartNowNeedsNoCheck)
{
    Supervision s;
    s.programs.programs["P"] = {true, true, true, false, L"Error"};
    const app::RowId row = s.Add("P");
    s.rows.SetEnabled(row, false);
    s.TickAt(At(12, 0, 0));
    EXPECT_TRUE(s.results.empty());

    s.programs.programs["P"].text = L"calm";
    s.supervisor.RestartNow(row);
    s.RunOutWaits();
    EXPECT_EQ(s.Events(), (std::vector<std::string>{"manual", "closed", "launched"}));
    EXPECT_EQ(s.Count(row), 1);
    EXPECT_FALSE(s.supervisor.Busy());
}

// The local time moved back a day, forward an hour or back an hour changes no duration: the
// budget's wait, the pause and the restart's waits run on the forward clock, while the journal's
// times follow the local time.
TEST(ClockJumps, NoDurationGrowsOrShrinks)
{
    const struct {
        const char* name;
        int minutes;
    } jumps[] = {{"back a day", -24 * 60}, {"forward an hour", 60}, {"back an hour", -60}};
    for (const auto& j : jumps) {
        SCOPED_TRACE(j.name);
        Supervision s({1, 10, 60, 60});
        s.programs.programs["P"] = AlwaysFailing(false);
        const app::RowId row = s.Add("P");
        auto local = [&](int minute, int second = 0) {
            return app::TimeOfTicks(app::TicksOf(At(12, 0, 0)) + (minute + j.minutes) * app::kTicksPerMinute +
                                    second * 10000000LL);
        };
        s.TickAt(At(12, 0, 0));
        ASSERT_EQ(s.Count(row), 1);
        s.TickAt(At(12, 1, 0));  // over budget: the next try two minutes on, at 12:03
        ASSERT_EQ(s.Journal().back().event, "backing-off");
        EXPECT_EQ(s.Journal().back().detail, "2026-12-15 12:03:00");
        s.TickAt(At(12, 1, 30));
        s.JumpTo(local(1, 30));
        s.TickAt(local(2));
        EXPECT_EQ(s.Count(row), 1) << "the wait was cut short";
        s.TickAt(local(3));
        EXPECT_EQ(s.Count(row), 2) << "the wait grew";
        EXPECT_EQ(s.waited, 2 * (2 * app::kStopWaitMs)) << "a restart's waits changed";

        s.TickAt(local(3, 30));
        s.supervisor.TogglePause();
        EXPECT_EQ(s.Journal().back().detail, "until " + util::Utf8(app::JournalTime(local(18, 30))));
        s.TickAt(local(18, 29));
        EXPECT_TRUE(s.supervisor.Paused());
        s.TickAt(local(18, 30));
        EXPECT_FALSE(s.supervisor.Paused());
    }
}

// With the default budget a program that fails at every minute's check settles at one try per
// BackoffMaxMinutes for as long as it fails, and is never given up: the wait is no reason to refill.
TEST(BudgetInTheScan, AProgramFailingEveryMinuteForSixHoursSettlesAtOneTryAnHour)
{
    Supervision s({3, 10, 60, 60});
    s.programs.programs["P"] = AlwaysFailing();
    const app::RowId row = s.Add("P");
    std::vector<int> perHour(6, 0);
    for (int minute = 0; minute < 6 * 60; ++minute) {
        const int before = s.Count(row);
        s.TickAt(app::TimeOfMinute(app::MinuteOf(At(12, 0, 0)) + minute));
        perHour[static_cast<size_t>(minute / 60)] += s.Count(row) - before;
    }
    std::printf("restarts per hour: %d %d %d %d %d %d\n", perHour[0], perHour[1], perHour[2], perHour[3], perHour[4],
                perHour[5]);
    EXPECT_EQ(perHour, (std::vector<int>{7, 1, 1, 1, 1, 1}));
    // Each backing-off line names the try that came.
    const std::vector<JournalEntry> journal = s.Journal();
    for (size_t i = 0; i + 1 < journal.size(); ++i) {
        if (journal[i].event != "backing-off")
            continue;
        const auto next = std::find_if(journal.begin() + static_cast<std::ptrdiff_t>(i) + 1, journal.end(),
                                       [](const JournalEntry& e) { return e.event == "restart"; });
        if (next != journal.end()) {
            EXPECT_EQ(next->time, journal[i].detail);
        }
    }
}

// A row found well resets nothing while the program does not run: only a run of checks that found
// it running without its signature refills the budget.
TEST(BudgetInTheScan, RefillsAfterAnHourFoundWellNotAfterAnHourGone)
{
    const struct {
        const char* name;
        bool runsMeanwhile;
        int restartsAfter;
    } cases[] = {{"running and calm for an hour", true, 3}, {"not running for an hour", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s({3, 10, 60, 60});
        s.programs.programs["P"] = AlwaysFailing();
        const app::RowId row = s.Add("P");
        int minute = 0;
        auto tick = [&] { s.TickAt(app::TimeOfMinute(app::MinuteOf(At(12, 0, 0)) + minute++)); };
        for (int i = 0; i < 4; ++i)
            tick();  // three restarts, then a wait
        s.programs.programs["P"].text = L"calm";
        s.programs.programs["P"].running = c.runsMeanwhile;
        for (int i = 0; i < 61; ++i)
            tick();
        s.programs.programs["P"] = AlwaysFailing();
        const int before = s.Count(row);
        for (int i = 0; i < 3; ++i)
            tick();
        EXPECT_EQ(s.Count(row) - before, c.restartsAfter);
    }
}

// A program held by a crash reporter is restarted at the scan: the reporter for it goes first, then
// straight to the kill (a crashed program cannot close); the row's crash=0 leaves it alone.
TEST(Crashed, TheReporterGoesThenTheKillAndTheLaunch)
{
    const struct {
        const char* name;
        const char* tail;
        const wchar_t* dialogText;
        std::vector<std::string> events;
        std::vector<std::string> calls;
        std::string detail;
    } cases[] = {
        {"crash dialog", "", L"The program P has encountered a serious problem", {"crashed", "killed", "launched"},
         {"end reporter 77", "kill P", "launch P -p"}, "The program P has encountered a serious problem"},
        {"crash=1 as without it", "\tcrash=1", L"boom", {"crashed", "killed", "launched"},
         {"end reporter 77", "kill P", "launch P -p"}, "boom"},
        {"a dialog whose text cannot be read", "", L"", {"crashed", "killed", "launched"},
         {"end reporter 77", "kill P", "launch P -p"}, "crash dialog"},
        {"crash=0", "\tcrash=0", L"boom", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s;
        FakeProgram held{true, true, true, false, L"calm"};
        held.reporter = 77;
        held.dialogText = c.dialogText;
        s.programs.programs["P"] = held;
        const app::RowId row = s.Add("P", "error", c.tail);

        s.TickAt(At(12, 0, 0));

        EXPECT_EQ(s.Events(), c.events);
        EXPECT_EQ(s.programs.calls, c.calls);
        EXPECT_EQ(s.Count(row), c.events.empty() ? 0 : 1);
        if (!c.events.empty()) {
            EXPECT_EQ(s.Journal()[0].detail, c.detail);
        }
    }
}

// A crash restart is a restart like any other for the budget: past the limit it waits.
TEST(Crashed, CountsAgainstTheBudget)
{
    Supervision s({1, 10, 60, 60});
    FakeProgram held{true, true, true, false, L"calm"};
    held.reporter = 77;
    s.programs.programs["P"] = held;
    const app::RowId row = s.Add("P");

    s.TickAt(At(12, 0, 0));
    s.programs.programs["P"].reporter = 78;
    s.TickAt(At(12, 1, 0));

    EXPECT_EQ(s.Events(), (std::vector<std::string>{"crashed", "killed", "launched", "backing-off"}));
    EXPECT_EQ(s.Count(row), 1);
    EXPECT_EQ(s.programs.calls.size(), 3u) << "the second reporter is not ended while the budget waits";
}

// memory=N: above N MiB at two scans in a row restarts; a scan below it, or memory that cannot be
// read, starts the count again; exactly N is not above it.
TEST(Memory, AboveTheLimitAtTwoScansInARow)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
    using Reading = std::optional<std::uint64_t>;
    const struct {
        const char* name;
        const char* tail;
        std::vector<Reading> scans;
        int restartedAtScan;  // 0: never
    } cases[] = {
        {"two scans above", "\tmemory=100", {200 * MiB, 200 * MiB}, 2},
        {"one scan above, then two", "\tmemory=100", {200 * MiB, 50 * MiB, 200 * MiB, 300 * MiB}, 4},
        {"above, unreadable, above", "\tmemory=100", {200 * MiB, std::nullopt, 200 * MiB}, 0},
        {"never readable", "\tmemory=100", {std::nullopt, std::nullopt, std::nullopt}, 0},
        {"exactly the limit", "\tmemory=100", {100 * MiB, 100 * MiB, 100 * MiB}, 0},
        {"one byte above", "\tmemory=100", {100 * MiB + 1, 100 * MiB + 1}, 2},
        {"no option", "", {5000 * MiB, 5000 * MiB, 5000 * MiB}, 0},
        {"a value out of range is no option", "\tmemory=0", {5000 * MiB, 5000 * MiB}, 0},
        {"the largest value", "\tmemory=1048576", {(1048576 + 1) * MiB, (1048576 + 1) * MiB}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s;
        s.programs.programs["P"] = {true, true, true, false, L"calm"};
        const app::RowId row = s.Add("P", "error", c.tail);
        int restartedAt = 0;
        for (std::size_t i = 0; i < c.scans.size(); ++i) {
            s.programs.programs["P"].privateBytes = c.scans[i];
            s.TickAt(At(12, static_cast<WORD>(i), 0));
            if (restartedAt == 0 && s.Count(row) > 0)
                restartedAt = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(restartedAt, c.restartedAtScan);
        if (c.restartedAtScan > 0) {
            EXPECT_EQ(s.Events(), (std::vector<std::string>{"memory", "closed", "launched"}));
            const std::uint64_t last = *c.scans[static_cast<std::size_t>(c.restartedAtScan) - 1];
            EXPECT_EQ(s.Journal()[0].detail, std::to_string(last / MiB) + " MiB, above " +
                                                 std::string(c.tail).substr(8) + " MiB");
        }
    }
}

SYSTEMTIME OnDay(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t = At(hour, minute, 0);
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    return t;
}

// The schedule's decision on the local times a clock shows: due at its minute, or up to ten
// minutes late where no rest came since.
TEST(Daily, DueAtItsMinuteOnceADayOrLateWithinTenMinutes)
{
    const std::int64_t today = app::DayOf(OnDay(2026, 10, 25, 0, 0));
    const std::int64_t longAgo = app::MinuteOf(OnDay(2026, 10, 24, 0, 0));
    const struct {
        const char* name;
        int minute;
        SYSTEMTIME now;
        std::int64_t lastDay;
        std::int64_t rested;
        std::optional<int> late;
    } cases[] = {
        {"its minute", 150, OnDay(2026, 10, 25, 2, 30), -1, longAgo, 0},
        {"a minute early", 150, OnDay(2026, 10, 25, 2, 29), -1, longAgo, std::nullopt},
        {"a minute late", 150, OnDay(2026, 10, 25, 2, 31), -1, longAgo, 1},
        {"ten minutes late", 150, OnDay(2026, 10, 25, 2, 40), -1, longAgo, 10},
        {"eleven minutes late", 150, OnDay(2026, 10, 25, 2, 41), -1, longAgo, std::nullopt},
        {"late, rested since", 150, OnDay(2026, 10, 25, 2, 35), -1, app::MinuteOf(OnDay(2026, 10, 25, 2, 31)),
         std::nullopt},
        {"late, rested at its minute", 150, OnDay(2026, 10, 25, 2, 35), -1, app::MinuteOf(OnDay(2026, 10, 25, 2, 30)),
         std::nullopt},
        {"late, rested before it", 150, OnDay(2026, 10, 25, 2, 35), -1, app::MinuteOf(OnDay(2026, 10, 25, 2, 29)), 5},
        {"late, a rest after now (the clock set back)", 150, OnDay(2026, 10, 25, 2, 35), -1,
         app::MinuteOf(OnDay(2026, 10, 25, 3, 0)), 5},
        {"on time, rested this minute", 150, OnDay(2026, 10, 25, 2, 30), -1, app::MinuteOf(OnDay(2026, 10, 25, 2, 30)),
         0},
        {"done today already", 150, OnDay(2026, 10, 25, 2, 30), today, longAgo, std::nullopt},
        {"done today, late", 150, OnDay(2026, 10, 25, 2, 33), today, longAgo, std::nullopt},
        {"done yesterday", 150, OnDay(2026, 10, 26, 2, 30), today, longAgo, 0},
        {"midnight", 0, OnDay(2026, 10, 26, 0, 0), today, longAgo, 0},
        {"the last minute of the day", 1439, OnDay(2026, 12, 31, 23, 59), -1, longAgo, 0},
        {"late past midnight: the next day", 1435, OnDay(2027, 1, 1, 0, 2), -1, longAgo, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::DailyRestartDue(c.minute, c.now, c.lastDay, c.rested), c.late);
    }
}

// daily=HH:MM through the scan on the local times a clock shows: the days daylight saving begins
// (02:00 becomes 03:00) and ends (03:00 becomes 02:00 again), a minute slept through, a pause.
TEST(Daily, TheScanOfThatMinuteRestartsWithoutCatchUp)
{
    struct Step {
        SYSTEMTIME time;
        bool jump;  // the clock was set to it (the forward clock moves on by a minute)
    };
    const struct {
        const char* name;
        const char* tail;
        std::vector<Step> steps;
        std::vector<int> restartedAt;  // indices of the steps that restarted
    } cases[] = {
        {"an ordinary day", "\tdaily=04:00",
         {{OnDay(2026, 12, 15, 3, 59), false}, {OnDay(2026, 12, 15, 4, 0), false}, {OnDay(2026, 12, 15, 4, 1), false}},
         {1}},
        {"two days", "\tdaily=04:00", {{OnDay(2026, 12, 15, 4, 0), false}, {OnDay(2026, 12, 16, 4, 0), false}}, {0, 1}},
        {"daylight saving begins: 02:30 never shows", "\tdaily=02:30",
         {{OnDay(2026, 3, 29, 1, 59), false}, {OnDay(2026, 3, 29, 3, 0), true}, {OnDay(2026, 3, 29, 3, 30), false},
          {OnDay(2026, 3, 30, 2, 30), false}},
         {3}},
        {"daylight saving ends: 02:30 shows twice", "\tdaily=02:30",
         {{OnDay(2026, 10, 25, 2, 30), false}, {OnDay(2026, 10, 25, 2, 59), false}, {OnDay(2026, 10, 25, 2, 0), true},
          {OnDay(2026, 10, 25, 2, 30), false}, {OnDay(2026, 10, 26, 2, 30), false}},
         {0, 4}},
        {"a minute no scan saw is made up late", "\tdaily=04:00",
         {{OnDay(2026, 12, 15, 3, 59), false}, {OnDay(2026, 12, 15, 4, 2), false}, {OnDay(2026, 12, 15, 4, 3), false}},
         {1}},
        {"not past ten minutes", "\tdaily=04:00",
         {{OnDay(2026, 12, 15, 3, 59), false}, {OnDay(2026, 12, 15, 4, 11), false}},
         {}},
        {"midnight", "\tdaily=00:00", {{OnDay(2026, 12, 15, 23, 59), false}, {OnDay(2026, 12, 16, 0, 0), false}}, {1}},
        {"a value that is no time", "\tdaily=4:00", {{OnDay(2026, 12, 15, 4, 0), false}}, {}},
        {"24:00 is no time", "\tdaily=24:00", {{OnDay(2026, 12, 16, 0, 0), false}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s;
        s.programs.programs["P"] = {true, true, true, false, L"calm"};
        s.now = c.steps.front().time;
        s.now.wMinute = static_cast<WORD>(s.now.wMinute == 0 ? 0 : s.now.wMinute - 1);
        const app::RowId row = s.Add("P", "error", c.tail);
        std::vector<int> restartedAt;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const int before = s.Count(row);
            if (c.steps[i].jump) {
                s.JumpTo(c.steps[i].time);
                s.ms += 60000;
                s.supervisor.Tick(s.now, false);
                s.RunOutWaits();
            } else {
                s.TickAt(c.steps[i].time);
            }
            if (s.Count(row) > before)
                restartedAt.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(restartedAt, c.restartedAt);
        for (const JournalEntry& e : s.Journal()) {
            if (e.event == "scheduled") {
                EXPECT_TRUE(e.detail.starts_with("daily at " + std::string(c.tail).substr(7))) << e.detail;
            }
        }
    }
}

// A minute whose scan was held by a long pass, or whose restart the budget put off, is made at a
// later scan within ten minutes, and the journal says how late.
TEST(Daily, AMinuteLostToALongPassOrPutOffByTheBudgetIsMadeLate)
{
    {
        SCOPED_TRACE("a long pass");
        Supervision s;
        s.programs.programs["A"] = {true, false, true, false, L"Error"};
        s.programs.programs["P"] = {true, true, true, false, L"calm"};
        const app::RowId row = s.Add("P", "error", "\tdaily=12:01");
        s.Add("A");
        // The scan of 12:00 checks P before its minute, then waits in A's restart over 12:01.
        s.now = At(12, 0, 0);
        s.supervisor.Tick(s.now, false);
        s.TickAt(At(12, 1, 0));
        EXPECT_EQ(s.Count(row), 0);
        s.RunOutWaits();
        s.TickAt(At(12, 2, 0));
        EXPECT_EQ(s.Count(row), 1);
        const JournalEntry* scheduled = nullptr;
        const std::vector<JournalEntry> journal = s.Journal();
        for (const JournalEntry& e : journal)
            scheduled = e.event == "scheduled" ? &e : scheduled;
        ASSERT_NE(scheduled, nullptr);
        EXPECT_EQ(scheduled->detail, "daily at 12:01, 1 minute late");
    }
    {
        SCOPED_TRACE("put off by the budget");
        Supervision s({1, 10, 60, 60});
        s.programs.programs["P"] = AlwaysFailing();
        const app::RowId row = s.Add("P", "error", "\tdaily=12:01");
        s.TickAt(At(12, 0, 0));  // the signature: the one restart the budget allows
        ASSERT_EQ(s.Count(row), 1);
        s.programs.programs["P"].text = s.programs.programs["P"].textAfterLaunch = L"calm";
        for (WORD minute = 1; minute <= 12; ++minute)
            s.TickAt(At(12, minute, 0));
        EXPECT_EQ(s.Count(row), 2) << "put off and never made, or made twice";
        std::vector<std::string> scheduled;
        for (const JournalEntry& e : s.Journal()) {
            if (e.event == "scheduled")
                scheduled.push_back(e.time + " " + e.detail);
        }
        EXPECT_EQ(scheduled, std::vector<std::string>{"2026-12-15 12:03:00 daily at 12:01, 2 minutes late"});
    }
}

// A pause over the minute: the schedule is not made up when the scan resumes.
TEST(Daily, APausedMinuteIsNotMadeUp)
{
    Supervision s;
    s.programs.programs["P"] = {true, true, true, false, L"calm"};
    const app::RowId row = s.Add("P", "error", "\tdaily=12:05");
    s.supervisor.TogglePause();
    for (WORD minute = 1; minute <= 20; ++minute)
        s.TickAt(At(12, minute, 0));
    EXPECT_EQ(s.Count(row), 0);
    EXPECT_FALSE(s.supervisor.Paused());
}

// Every kind of restart takes its picture before anything is stopped, of the window its decision
// was made on, and its journal line carries the picture's name as a sixth column; with pictures
// off the line has five.
TEST(Pictures, EveryRestartTakesOneOfTheWindowItsDecisionWasMadeOn)
{
    const struct {
        const char* event;
        FakeProgram program;
        const char* tail;
        app::Sight sight;
        bool onDemand;
    } cases[] = {
        {"restart", {true, true, true, false, L"Error"}, "", app::Sight::Text, false},
        {"not-responding", {true, true, true, true, L"calm"}, "\thung=1", app::Sight::Program, false},
        {"crashed", [] { FakeProgram p{true, true, true, false, L"calm"}; p.reporter = 5; return p; }(), "",
         app::Sight::CrashDialog, false},
        {"scheduled", {true, true, true, false, L"calm"}, "\tdaily=12:00", app::Sight::Program, false},
        {"manual", {true, true, true, false, L"calm"}, "", app::Sight::Program, true},
    };
    for (const bool off : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.event) + (off ? ", pictures off" : ""));
            Supervision s;
            s.programs.programs["P"] = c.program;
            s.programs.picturesOff = off;
            const app::RowId row = s.Add("P", "error", c.tail);

            if (c.onDemand) {
                s.supervisor.RestartNow(row);
                s.RunOutWaits();
            } else {
                s.TickAt(At(12, 0, 0));
            }

            EXPECT_EQ(s.programs.pictures,
                      (std::vector<std::string>{std::string(c.event) + " P " + std::to_string(static_cast<int>(c.sight))}));
            const std::vector<JournalEntry> journal = s.Journal();
            ASSERT_FALSE(journal.empty());
            EXPECT_EQ(journal[0].event, c.event);
            EXPECT_EQ(journal[0].picture, off ? "" : "picture-" + std::string(c.event) + ".png");
            for (std::size_t i = 1; i < journal.size(); ++i)
                EXPECT_EQ(journal[i].picture, "") << "only the restart's own line has a picture";
        }
    }
}

// memory's picture: its decision was made on the program's window.
TEST(Pictures, MemorysPictureIsOfTheProgramsWindow)
{
    Supervision s;
    s.programs.programs["P"] = {true, true, true, false, L"calm"};
    s.programs.programs["P"].privateBytes = 500u << 20;
    s.Add("P", "error", "\tmemory=100");
    s.TickAt(At(12, 0, 0));
    s.TickAt(At(12, 1, 0));
    EXPECT_EQ(s.programs.pictures, (std::vector<std::string>{"memory P 2"}));
    EXPECT_EQ(s.Journal()[0].picture, "picture-memory.png");
}

}  // namespace

// How an end is told in the journal: the exit code, or the meaning of the usual failure codes, a
// status code in hex, and "not running" when no wait told.
TEST(Gone, HowItEndedNamesTheExitCode)
{
    const struct {
        std::optional<DWORD> code;
        const wchar_t* said;
    } cases[] = {
        {3, L"exit code 3"},
        {0, L"exit code 0"},
        {0xC0000005, L"0xC0000005 access violation"},
        {0xC0000409, L"0xC0000409 stack buffer overrun"},
        {0xC00000FD, L"0xC00000FD stack overflow"},
        {0xC0000374, L"0xC0000374 heap corruption"},
        {0xE06D7363, L"0xE06D7363 C++ exception"},
        {0x40010004, L"0x40010004 ended by a debugger or a kill"},
        {0xC0000001, L"exit code 0xC0000001"},
        {0x4000000A, L"exit code 0x4000000A"},
        {std::nullopt, L"not running"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::HowItEnded(c.code), c.said);
}

// A program of a gone=S row that ended is launched again S seconds later, not before: the journal
// says how it ended, then launched; the launch is waited on in turn, counts as a restart and takes
// no picture of a window (there is none). A program that ended unseen is found at the scan, and
// one not running at the start is launched S seconds after it.
TEST(Gone, LaunchedAgainSSecondsAfterItEnded)
{
    const struct {
        const char* name;
        std::optional<DWORD> code;  // ended while waited on
        int endsAt;                 // seconds after 12:00:00; -1: not running at the start
        int launchedAt;
        const char* detail;
    } cases[] = {
        {"exit code 3", 3, 10, 15, "exit code 3"},
        {"access violation", 0xC0000005, 10, 15, "0xC0000005 access violation"},
        {"exit code unknown", std::nullopt, 10, 15, "not running"},
        {"ended unseen: found at the scan", std::nullopt, 0, 65, "not running"},
        {"not running at the start", std::nullopt, -1, 6, "not running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s;
        s.programs.programs["P"] = {c.endsAt >= 0, true, true, false, L"calm"};
        const app::RowId row = s.Add("P", "error", "\tgone=5");
        s.TickUntil(1);
        s.supervisor.Start();
        EXPECT_EQ(s.programs.calls, (std::vector<std::string>(c.endsAt >= 0 ? 1 : 0, "await P")));
        if (c.endsAt > 0) {
            s.TickUntil(c.endsAt);
            s.Ends("P", c.code);
        } else if (c.endsAt == 0) {
            // Gone without a word: the scan at 12:01:00 is the first to see it.
            s.programs.programs["P"].running = false;
        }

        s.TickUntil(c.launchedAt - 1);
        EXPECT_EQ(s.Launches("P"), 0) << "launched before its time";
        s.TickUntil(c.launchedAt);
        EXPECT_EQ(s.Launches("P"), 1);
        EXPECT_EQ(s.programs.calls.back(), "launch P -p awaited");
        ASSERT_EQ(s.Events(), (std::vector<std::string>{"gone", "launched"}));
        EXPECT_EQ(s.Journal()[0].detail, c.detail);
        EXPECT_EQ(s.programs.pictures, (std::vector<std::string>{"gone P " + std::to_string(static_cast<int>(app::Sight::None))}));
        EXPECT_EQ(s.Count(row), 1);
        s.TickUntil(c.launchedAt + 120);
        EXPECT_EQ(s.Launches("P"), 1) << "launched once";
    }
}

// A program that ends at once after every launch settles at the budget's pace: RestartLimit
// launches S seconds apart, then waits of 2, 4, 8... minutes up to BackoffMaxMinutes, each
// journaled as backing-off.
TEST(Gone, AProgramEndingAtOnceSettlesAtTheBudgetsPace)
{
    Supervision s({2, 10, 30, 60});
    s.programs.programs["P"] = {true, true, true, false, L"calm"};
    s.Add("P", "error", "\tgone=5");
    s.TickUntil(1);
    s.supervisor.Start();
    std::vector<int> launchedAt;
    s.Ends("P", 1);
    for (int second = 2; second <= 3 * 3600; ++second) {
        s.TickUntil(second);
        if (s.Launches("P") > static_cast<int>(launchedAt.size())) {
            launchedAt.push_back(second);
            s.Ends("P", 1);
        }
    }
    ASSERT_GE(launchedAt.size(), 3u);
    EXPECT_EQ(launchedAt[0], 6);
    EXPECT_EQ(launchedAt[1], 11);
    // Minutes between launches once over budget: each wait twice the one before, up to 30.
    std::vector<int> gaps;
    for (std::size_t i = 2; i < launchedAt.size(); ++i)
        gaps.push_back((launchedAt[i] - launchedAt[i - 1]) / 60);
    const std::vector<int> waits{2, 4, 8, 16, 30, 30, 30, 30};
    ASSERT_GE(gaps.size(), 6u);
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        const int wait = waits[std::min(i, waits.size() - 1)];
        EXPECT_TRUE(gaps[i] == wait || gaps[i] == wait - 1) << "gap " << i << ": " << gaps[i] << " minutes";
    }
    const std::vector<std::string> events = s.Events();
    // One before each launch past the budget, and one for the wait under way, if it has begun.
    const long backingOff = std::count(events.begin(), events.end(), "backing-off");
    EXPECT_TRUE(backingOff == static_cast<long>(gaps.size()) || backingOff == static_cast<long>(gaps.size() + 1))
        << backingOff;
    EXPECT_EQ(std::count(events.begin(), events.end(), "gone"), static_cast<long>(launchedAt.size()));
}

// What keeps a program that has gone from being launched again: a pause, detect mode, the row's box
// cleared or the row deleted while the relaunch waits, the option taken off, a row without it, the
// program back before its time (then waited on instead). A pause or detect mode only holds it.
TEST(Gone, NothingIsLaunchedWhileTheUserSaysNo)
{
    const struct {
        const char* name;
        const char* tail;
        std::function<void(Supervision&, app::RowId)> meanwhile;
        bool detecting;
        int launchesAfter;  // once the pause or detect mode has ended
    } cases[] = {
        {"paused", "\tgone=5", [](Supervision& s, app::RowId) { s.supervisor.TogglePause(); }, false, 1},
        {"detect mode", "\tgone=5", nullptr, true, 1},
        {"box cleared", "\tgone=5", [](Supervision& s, app::RowId row) { s.rows.SetEnabled(row, false); }, false, 0},
        {"box cleared and ticked again", "\tgone=5",
         [](Supervision& s, app::RowId row) {
             s.rows.SetEnabled(row, false);
             s.rows.SetEnabled(row, true);
         },
         false, 0},
        {"deleted", "\tgone=5", [](Supervision& s, app::RowId row) { s.rows.Remove(row); }, false, 0},
        {"option taken off", "\tgone=5", [](Supervision& s, app::RowId row) { s.rows.SetTail(row, L""); }, false, 0},
        {"no option", "", nullptr, false, 0},
        {"back before its time", "\tgone=5",
         [](Supervision& s, app::RowId) { s.programs.programs["P"].running = true; }, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Supervision s;
        s.programs.programs["P"] = {true, true, true, false, L"calm"};
        const app::RowId row = s.Add("P", "error", c.tail);
        s.TickUntil(1);
        s.supervisor.Start();
        s.TickUntil(10);
        s.Ends("P", 3);
        s.TickUntil(12);
        if (c.meanwhile)
            c.meanwhile(s, row);
        s.TickUntil(59, c.detecting);
        EXPECT_EQ(s.Launches("P"), 0);
        EXPECT_EQ(std::count(s.programs.calls.begin(), s.programs.calls.end(), "await P"),
                  std::string(c.name) == "back before its time" ? 2 : std::string(c.tail).empty() ? 0 : 1);
        if (s.supervisor.Paused())
            s.supervisor.TogglePause();
        s.TickUntil(61);
        EXPECT_EQ(s.Launches("P"), c.launchesAfter) << "once the user lets it";
    }
}

// A row naming the watchdog itself (from a hand-edited list) is never launched, whether it is seen
// not running at the start or a wait tells of an end.
TEST(Gone, TheWatchdogsOwnRowIsNeverLaunched)
{
    Supervision s;
    const std::string own = util::Utf8(app::OwnExePath());
    s.programs.programs[own] = {false, true, true, false, L"calm"};
    app::ListFileRead read;
    read.Lines = {{L"Item001", L"1\tStatic\terror\t" + util::FromUtf8(own) + L"\t\tgone=1"}};
    s.rows.Load(read);
    ASSERT_TRUE(s.rows[0].NamesWatchdog);
    s.TickUntil(1);
    s.supervisor.Start();
    s.supervisor.Exited(util::FromUtf8(own), 3);
    s.TickUntil(70);
    EXPECT_EQ(s.Launches(own), 0);
    EXPECT_TRUE(s.Events().empty());
}
