// The minute scan and the check of one row, on real fixture windows with the clock set by the test.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "inspect/ProcessQueries.h"
#include "tests/app/engine/EngineSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

struct CheckCase {
    const char* name;
    const char* shown;      // the text of the fixture's first Static child
    const char* controlClass;
    const char* signature;
    bool enabled;
    bool restarts;
    std::vector<std::string> more = {};  // further children of the window
};

// Lines end only at CR LF: a lone LF or CR leaves the first line as it is.
const CheckCase kCheckCases[] = {
    {"signature in other case", "Runtime ERROR 217", "Static", "error", true, true},
    {"signature on the third line", "first\\r\\nsecond\\r\\nfatal Error here", "Static", "FATAL error", true, true},
    {"lone LF before the signature", "\\nError", "Static", "error", true, true},
    {"lone CR before the signature", "\\rError", "Static", "error", true, true},
    {"signature below an empty first line", "\\r\\nError", "Static", "error", true, false},
    {"signature not shown", "All fine", "Static", "error", true, false},
    {"no child of the class", "Error", "Edit", "error", true, false},
    {"row not enabled", "Error", "Static", "error", false, false},
    // Every control of the class is looked at, the direct children first.
    {"signature in the second control of the class", "All fine", "Static", "access violation", true, true,
     {"--child", "Static", "Access violation at 0041"}},
    {"signature in a control inside a panel", "All fine", "Static", "error", true, true,
     {"--panel", "Static", "Runtime error 217"}},
    {"signature only across two controls", "Runtime", "Static", "runtime error", true, false,
     {"--child", "Static", "error"}},
    // The first control found decides, its empty first line included.
    {"first control found has an empty first line", "\\r\\nError", "Static", "error", true, false,
     {"--child", "Static", "Error again"}},
};

TEST(EntryCheck, DecidesFromTheControlText)
{
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program;
        vktest::ChildProcess& first = program.Start(c.shown, false, c.more);
        ASSERT_TRUE(first.Running());
        MainWindowFixture dog;
        int row = dog.AddRow(c.controlClass, c.signature, program.Path(), program.RelaunchParams("calm"), c.enabled);

        dog.TickAt(At(12, 0, 0));

        // The tick returns only once any restart has launched the program again.
        EXPECT_EQ(dog.Count(row), c.restarts ? "1" : "0");
        EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), c.restarts ? 1 : 0);
        EXPECT_EQ(first.Running(), !c.restarts);
        EXPECT_TRUE(vktest::WaitFor([&] { return program.Running() == 1; }))
            << "the first instance or its one relaunch";
        if (c.restarts) {
            EXPECT_TRUE(program.WaitRelaunches(1));
        }
        EXPECT_TRUE(dog.form->ModifyButton->Enabled());
        EXPECT_TRUE(dog.form->DeleteButton->Enabled());
    }
}

// A real message box (the icon first, then the text) restarts its row whether it shows above the
// program's main window or below it; the close request goes to the program's highest window.
TEST(EntryCheck, MessageBoxRestartsTheProgram)
{
    const struct {
        const char* name;
        bool boxBelow;
        int closesToMain;
    } cases[] = {{"box above the main window", false, 0}, {"box below the main window", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program;
        vktest::ChildProcess& first =
            program.Start("All fine", false, {"--message-box", "Access violation at address 00410000"});
        ASSERT_TRUE(first.Running());
        ASSERT_TRUE(vktest::WaitFor([&] { return !vktest::TopLevelWindowsOf(first.Id(), "#32770").empty(); }));
        if (c.boxBelow) {
            const HWND main = vktest::TopLevelWindowsOf(first.Id(), "VkFixtureWindow").front();
            SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            ASSERT_TRUE(vktest::WaitFor([&] { return vktest::TopLevelWindowsOf(first.Id()).front() == main; }));
        }
        MainWindowFixture dog;
        int row = dog.AddRow("Static", "access violation", program.Path(), program.RelaunchParams("calm"));

        dog.TickAt(At(12, 0, 0));

        EXPECT_EQ(dog.Count(row), "1");
        EXPECT_EQ(dog.Dog().LastText(), L"Access violation at address 00410000");
        EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), c.closesToMain);
        EXPECT_FALSE(first.Running());
        EXPECT_TRUE(program.WaitRelaunches(1));
        EXPECT_TRUE(vktest::WaitFor([&] { return program.Running() == 1; }));

        // The relaunch shows no box: the next minute leaves it alone.
        dog.TickAt(At(12, 1, 0));
        EXPECT_EQ(dog.Count(row), "1");
    }
}

TEST(EntryCheck, ProgramNotRunningIsNeverStarted)
{
    WatchedProgram program;  // its copy exists, but nothing runs from it
    MainWindowFixture dog;
    int row = dog.AddRow("Static", "error", program.Path());

    dog.TickAt(At(12, 0, 0));

    EXPECT_EQ(dog.Count(row), "0");
    EXPECT_FALSE(inspect::FindOrKillProcess(util::FromUtf8(program.Path()), inspect::ProcessMode::Check));
}

struct TickCase {
    WORD second;
    bool detect;
    bool scans;
};

TEST(MinuteTick, ScansAtSecondZeroWithDetectModeOff)
{
    const TickCase cases[] = {{0, true, false}, {1, false, false}, {59, false, false}, {0, false, true}};
    for (const TickCase& c : cases) {
        SCOPED_TRACE("second " + std::to_string(c.second) + (c.detect ? ", detect mode on" : ", detect mode off"));
        WatchedProgram program;
        vktest::ChildProcess& first = program.Start("Error");
        MainWindowFixture dog;
        int row = dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
        dog.form->DetectBox->SetChecked(c.detect);

        dog.TickAt(At(12, 0, c.second));

        EXPECT_EQ(dog.Count(row), c.scans ? "1" : "0");
        EXPECT_EQ(first.Running(), !c.scans);
        if (c.scans) {
            EXPECT_TRUE(program.WaitRelaunches(1));
        }
        // A relaunch shows among the processes a little after the shell has started it.
        EXPECT_TRUE(vktest::WaitFor([&] { return program.Running() == 1; }));
    }
}

// Ticks keep coming while a restart waits; one at second 0 must not start a scan inside the
// one that waits, and Modify and Delete stay disabled until that scan is over.
TEST(MinuteTick, SecondZeroDuringSuspendedScanStartsNone)
{
    WatchedProgram program;
    vktest::ChildProcess& first = program.Start("Error", true);
    MainWindowFixture dog;
    int row = dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    int ticksInScan = 0;
    bool buttonsEnabledInScan = false;
    dog.onClock = [&] {
        if (dog.clockReads > 1 && dog.form->Dog().Supervision().Busy()) {
            ++ticksInScan;
            buttonsEnabledInScan = buttonsEnabledInScan || dog.form->ModifyButton->Enabled() ||
                                   dog.form->DeleteButton->Enabled();
        }
    };
    dog.form->Ticker->SetInterval(1000);
    dog.form->Ticker->SetEnabled(true);

    dog.TickAt(At(12, 0, 0));
    dog.form->Ticker->SetEnabled(false);
    dog.now = At(12, 0, 1);

    EXPECT_GE(ticksInScan, 2) << "the timer did not tick during the waits";
    EXPECT_FALSE(buttonsEnabledInScan);
    EXPECT_EQ(dog.Count(row), "1");
    EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 1);
    EXPECT_FALSE(first.Running());
    EXPECT_TRUE(vktest::WaitFor([&] { return program.Running() == 1; }));
    EXPECT_TRUE(program.WaitRelaunches(1));
    EXPECT_TRUE(dog.form->ModifyButton->Enabled());
    EXPECT_TRUE(dog.form->DeleteButton->Enabled());
}

TEST(MinuteTick, RowAddedDuringScanWaitsForTheNextMinute)
{
    WatchedProgram early, late;
    early.Start("Error");
    vktest::ChildProcess& lateFirst = late.Start("Error");
    MainWindowFixture dog;
    dog.AddRow("Static", "error", early.Path(), early.RelaunchParams("calm"));
    bool added = false;
    DuringWaits addLate([&] {
        if (!added && CommandCount(early.CommandLog(), "F060") == 1) {
            dog.AddRow("Static", "error", late.Path(), late.RelaunchParams("calm"));
            added = true;
        }
    });

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(added);
    ASSERT_EQ(dog.form->RowList->RowCount(), 2);
    EXPECT_EQ(dog.Count(0), "1");
    EXPECT_EQ(dog.Count(1), "0");
    EXPECT_TRUE(lateFirst.Running());
    EXPECT_EQ(CommandCount(late.CommandLog(), "F060"), 0);

    dog.TickAt(At(12, 1, 0));

    EXPECT_EQ(dog.Count(0), "1") << "the relaunch shows no signature";
    EXPECT_EQ(dog.Count(1), "1");
    EXPECT_FALSE(lateFirst.Running());
    EXPECT_EQ(late.Running(), 1);
    EXPECT_TRUE(late.WaitRelaunches(1));
    EXPECT_TRUE(early.WaitRelaunches(1));
}

// A close while the scan waits in a restart saves the list at once; the second close saves nothing
// more, and nothing is launched once the window has gone.
TEST(MinuteTick, CloseDuringSuspendedScan)
{
    WatchedProgram program;
    program.Start("Error", true);
    MainWindowFixture dog;
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    bool closed = false;
    std::string savedAtClose, savedAtSecondClose;
    int runningAtClose = 0;
    DuringWaits closeIt([&] {
        if (!closed && CommandCount(program.CommandLog(), "F060") == 1) {
            closed = true;
            dog.form->Close();
            savedAtClose = vktest::ReadFileBytes(SuiteListFile());
            runningAtClose = program.Running();
            dog.AddRow("Static", "other", program.Path());
            dog.form->Close();
            savedAtSecondClose = vktest::ReadFileBytes(SuiteListFile());
        }
    });

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(closed);
    EXPECT_EQ(runningAtClose, 1) << "launched before the waits were over";
    EXPECT_NE(savedAtClose.find(util::Utf8(app::FormatListValue(dog.form->Dog().Rows()[0].Entry))), std::string::npos) << savedAtClose;
    EXPECT_EQ(savedAtSecondClose, savedAtClose);
    EXPECT_EQ(dog.Count(0), "1");
    EXPECT_FALSE(WaitFor([&] { return !program.Relaunches().empty(); }, 3 * std::chrono::milliseconds(app::kStopWaitMs)))
        << "launched after the window closed";
}

// The session ending while the scan waits in a restart saves the list, and nothing is launched
// after it.
TEST(MinuteTick, SessionEndDuringARestart)
{
    WatchedProgram program;
    program.Start("Error", true);
    MainWindowFixture dog;
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    bool ended = false;
    std::string saved;
    DuringWaits endIt([&] {
        if (!ended && CommandCount(program.CommandLog(), "F060") == 1) {
            ended = true;
            SendMessageW(dog.form->Handle(), WM_ENDSESSION, TRUE, 0);
            saved = vktest::ReadFileBytes(SuiteListFile());
        }
    });

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(ended);
    EXPECT_NE(saved.find(util::Utf8(app::FormatListValue(dog.form->Dog().Rows()[0].Entry))), std::string::npos) << saved;
    EXPECT_FALSE(WaitFor([&] { return !program.Relaunches().empty(); }, 3 * std::chrono::milliseconds(app::kStopWaitMs)))
        << "launched after the session ended";
}

}  // namespace
