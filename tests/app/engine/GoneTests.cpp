// gone=S on real programs: a fixture that ended (killed, closed from its own window, with an exit
// code, by an access violation with no crash dialog) or was not running at the start is launched
// again S seconds later, learnt of through a wait on its process; one the watchdog cannot wait on
// is found at the minute scan; a pause, a cleared box, a Delete and a row without the option
// launch nothing; one that ends at once every time settles at the budget's pace.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/engine/EngineSupport.h"

namespace {

using namespace vktest;

constexpr int kGoneSeconds = 2;

// The list file with one row for the program, its options in the sixth field, and settings.
std::string ListFile(const WatchedProgram& program, const std::string& params, const std::string& options,
                     const std::string& settings = {})
{
    return "[Item]\r\nItem001=1\tStatic\tnever shown\t" + program.Path() + "\t" + params + "\t" + options + "\r\n" +
           settings;
}

std::string Joined(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + QuoteArg(a);
    return line;
}

// The watchdog started on that list, its waits on the system's own clock and its ticks at second
// 30 (no scan) until done or the deadline.
struct Dog {
    explicit Dog(const std::string& listFile, bool waitRefused = false)
        : window(MainWindowFixture::Start{.listFile = listFile, .waitRefused = waitRefused})
    {
        window->Dog().WaitClock = [] { return GetTickCount64(); };
        window.now = At(12, 0, 30);
    }
    bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
    {
        return WaitFor(
            [&] {
                window.TickAt(window.now);
                return done();
            },
            deadline);
    }
    MainWindowFixture window;
};

// The fixture ended four ways, and not running at the start: relaunched S seconds after its end
// (or the start), give or take a tick, with how it ended in the journal.
TEST(Gone, AProgramThatEndedIsLaunchedAgainAfterItsSeconds)
{
    const struct {
        const char* name;
        std::vector<std::string> more;  // the first instance's own options; none: not started
        std::function<void(ChildProcess&)> end;
        const char* detail;
    } cases[] = {
        {"killed", {}, [](ChildProcess& p) { p.Terminate(); }, "exit code 1"},
        {"closed from its own window",
         {},
         [](ChildProcess& p) { PostMessageA(TopLevelWindowsOf(p.Id()).front(), WM_CLOSE, 0, 0); },
         "exit code 0"},
        {"exit code 3", {"--end-after", "1500", "3"}, nullptr, "exit code 3"},
        {"access violation", {"--end-after", "1500", "crash"}, nullptr, "0xC0000005 access violation"},
        {"not running at the start", {"none"}, nullptr, "not running"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program;
        const bool started = c.more.empty() || c.more.front() != "none";
        ChildProcess* first = started ? &program.Start("calm", false, c.more) : nullptr;
        const std::int64_t beforeStart = NowMs();
        TempDir metrics;
        Dog dog(ListFile(program, program.RelaunchParams("calm"), "gone=" + std::to_string(kGoneSeconds),
                         "[Settings]\r\nMetrics=" + metrics.Path() + "\r\n"));
        if (first && c.end)
            c.end(*first);

        ASSERT_TRUE(dog.TickUntil([&] { return !program.Relaunches().empty(); }, 20s)) << "not launched again";
        const std::int64_t since = first ? TimesOf(first->Handle()).exited : beforeStart;
        ASSERT_NE(since, 0) << "the first instance still runs";
        const std::int64_t launchedAt = TimesOf(program.Relaunches().front().pid).created;
        EXPECT_GE(launchedAt - since, (kGoneSeconds - 1) * 1000) << "launched before its time";
        EXPECT_LE(launchedAt - since, (kGoneSeconds + 2) * 1000);
        ASSERT_TRUE(program.WaitRelaunches(1));
        const std::vector<std::string> events = dog.window.Events();
        EXPECT_EQ(events, (std::vector<std::string>{"gone", "launched"}));
        const JournalEntry* gone = dog.window.Last("gone");
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->detail, c.detail);
        EXPECT_EQ(gone->picture, "no picture: not running");
        EXPECT_EQ(dog.window.Count(0), "1");
        // The next scan's metrics count the relaunch under its own cause.
        dog.window.TickAt(At(12, 1, 0));
        const std::string text = ReadFileBytes(metrics.File("voktacheck.prom"));
        EXPECT_NE(text.find(",cause=\"gone\"} 1\n"), std::string::npos) << text;
        EXPECT_NE(text.find(",cause=\"signature\"} 0\n"), std::string::npos) << text;
    }
}

// A program that ends at once after every launch: RestartLimit launches, then the budget's wait
// (backing-off), with no launch in a tight loop meanwhile.
TEST(Gone, AProgramEndingAtOnceSettlesAtTheBudgetsPace)
{
    WatchedProgram program;
    std::vector<std::string> options = program.Options("calm");
    options.insert(options.end(), {"--end-after", "0", "5"});
    Dog dog(ListFile(program, Joined(options), "gone=1", "[Settings]\r\nRestartLimit=2\r\n"));

    ASSERT_TRUE(dog.TickUntil([&] { return dog.window.Last("backing-off") != nullptr; }, 30s));
    // Seconds more: the wait is minutes long.
    dog.TickUntil([] { return false; }, 4s);
    EXPECT_TRUE(program.WaitRelaunches(2));
    EXPECT_EQ(dog.window.Events(), (std::vector<std::string>{"gone", "launched", "gone", "launched", "backing-off"}));
    const std::vector<JournalEntry> journal = dog.window.Journal();
    std::vector<std::string> details;
    for (const JournalEntry& e : journal) {
        if (e.event == "gone")
            details.push_back(e.detail);
    }
    EXPECT_EQ(details, (std::vector<std::string>{"not running", "exit code 5"}));
    EXPECT_EQ(dog.window.Count(0), "2");
}

// What launches nothing: the pause, the row's box cleared or the row deleted while the relaunch
// waits, and a row without the option.
TEST(Gone, NothingIsLaunchedWhenTheUserSaysNo)
{
    const struct {
        const char* name;
        const char* options;
        std::function<void(MainWindowFixture&)> meanwhile;
    } cases[] = {
        {"paused", "gone=1", [](MainWindowFixture& dog) { dog->Menus->PauseClick(); }},
        {"box cleared", "gone=1", [](MainWindowFixture& dog) { dog->Dog().Rows().SetEnabled(dog->Dog().Rows()[0].Id, false); }},
        {"deleted",
         "gone=1",
         [](MainWindowFixture& dog) {
             dog->RowList->SetSelected(0);
             dog->DeleteClicked();
         }},
        {"without the option", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program;
        ChildProcess& first = program.Start("calm");
        Dog dog(ListFile(program, program.RelaunchParams("calm"), c.options));
        first.Terminate();
        ASSERT_TRUE(first.WaitExit());
        if (c.meanwhile)
            c.meanwhile(dog.window);

        dog.TickUntil([&] { return program.Running() > 0; }, 4s);
        EXPECT_EQ(program.Running(), 0);
        EXPECT_TRUE(program.Relaunches().empty());
        const std::vector<std::string> events = dog.window.Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "gone"), 0);
    }
}

// A process the watchdog cannot wait on is found gone at the minute scan, and launched S seconds
// after it.
TEST(Gone, AProgramThatCannotBeWaitedOnIsFoundAtTheScan)
{
    WatchedProgram program;
    ChildProcess& first = program.Start("calm");
    // No process can be opened to be waited on, as for a program that runs with rights the
    // watchdog lacks (Wine as root opens every one).
    Dog dog(ListFile(program, program.RelaunchParams("calm"), "gone=1"), true);
    first.Terminate();
    ASSERT_TRUE(first.WaitExit());

    dog.TickUntil([&] { return program.Running() > 0; }, 3s);
    EXPECT_TRUE(program.Relaunches().empty()) << "no wait could have told of the end";

    dog.window.TickAt(At(12, 1, 0));
    dog.window.now = At(12, 1, 1);
    EXPECT_TRUE(dog.TickUntil([&] { return !program.Relaunches().empty(); }, 5s));
    const JournalEntry* gone = dog.window.Last("gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->detail, "not running");
}

}  // namespace
