// The triggers that need no signature, on real programs: Wine's own crash dialog holding a fixture
// that crashed, a copy of the fixture named WerFault.exe started with the Windows reporter's
// command line from the system folder and from elsewhere, and a fixture that holds more memory
// than its row allows.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "inspect/ProcessQueries.h"
#include "tests/app/engine/EngineSupport.h"

namespace {

using namespace vktest;

// Wine shows its crash dialog unless HKCU\Software\Wine\WineDbg says otherwise; the prefix is
// this suite's own, so the test says so itself.
void ShowWinesCrashDialog()
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineDbg", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    RegSetValueExA(key, "ShowCrashDialog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
}

// Wine's debugger that the crashed process started as its child, or 0.
DWORD DebuggerOf(DWORD crashed)
{
    for (const inspect::ProcessEntry& p : inspect::ListProcesses()) {
        if (p.ParentId == crashed && inspect::SamePath(p.ExeName, "winedbg.exe"))
            return p.Id;
    }
    return 0;
}

HWND VisibleWindowOf(DWORD processId)
{
    for (const HWND window : TopLevelWindowsOf(processId)) {
        if (IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

// A fixture crashes for real; Wine's crash dialog holds it. The scan ends the dialog's process,
// then the program, and launches it again; the journal says "crashed" with the dialog's text. An
// x64 watchdog does the same for a 32-bit program (whose dialog is Wine's 32-bit debugger); an x86
// one cannot read a 64-bit debugger's command line under Wine, which lacks the system's query for
// it, so that case is the x64 suite's alone.
TEST(CrashDialog, WinesCrashDialogGoesAndTheProgramIsLaunchedAgain)
{
    ShowWinesCrashDialog();
    const struct {
        const char* name;
        std::string fixture;
    } cases[] = {
        {"our bitness", FixturePath()},
        {"a 32-bit program", sizeof(void*) == 8 && OtherBitnessCannotRun().empty() ? OtherFixturePath() : std::string()},
    };
    for (const auto& c : cases) {
        if (c.fixture.empty())
            continue;
        SCOPED_TRACE(c.name);
        WatchedProgram program(c.fixture);
        ChildProcess& crashed = program.Start("calm", false, {"--crash"});
        DWORD debugger = 0;
        HWND dialog = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                debugger = DebuggerOf(crashed.Id());
                dialog = debugger ? VisibleWindowOf(debugger) : nullptr;
                return dialog != nullptr;
            },
            60s))
            << "no crash dialog came up";
        ASSERT_TRUE(crashed.Running()) << "the dialog holds the crashed program";
        const util::KernelHandle dialogProcess(OpenProcess(SYNCHRONIZE, FALSE, debugger));
        MainWindowFixture dog;
        dog.AddRow("Static", "never shown", program.Path(), program.RelaunchParams("calm"));

        dog.TickAt(At(12, 0, 0));

        EXPECT_TRUE(crashed.WaitExit(10s));
        EXPECT_EQ(WaitForSingleObject(dialogProcess.get(), 10000), WAIT_OBJECT_0) << "the dialog's process is still there";
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_TRUE(program.WaitRelaunches(1));
        const std::vector<std::string> events = dog.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "crashed");
        EXPECT_EQ(events.back(), "launched");
        const JournalEntry* line = dog.Last("crashed");
        ASSERT_NE(line, nullptr);
        EXPECT_NE(line->detail.find("watched.exe"), std::string::npos) << line->detail;
        EXPECT_EQ(line->picture, "2026-12-15_12-00-00_watched_crashed.png");
        EXPECT_EQ(dog.Count(0), "1");
    }
}

// A copy of the fixture in the system folder under a reporter's name: the system's own reporter
// as far as the watchdog can tell. The suite's prefix is its own, so the system folder is too.
class SystemReporter {
public:
    explicit SystemReporter(const std::string& fileName)
    {
        char folder[MAX_PATH] = {};
        GetSystemDirectoryA(folder, MAX_PATH);
        path_ = std::string(folder) + "\\" + fileName;
        if (!CopyFileA(FixturePath().c_str(), path_.c_str(), TRUE))
            path_.clear();
    }
    ~SystemReporter()
    {
        if (!path_.empty())
            DeleteFileA(path_.c_str());
    }
    SystemReporter(const SystemReporter&) = delete;
    SystemReporter& operator=(const SystemReporter&) = delete;
    const std::string& Path() const noexcept { return path_; }

private:
    std::string path_;
};

// A reporter started as Windows starts its crash dialog ("WerFault.exe -u -p <pid> -s <h>") from
// the system folder: the one naming the row's program goes and the program is launched again. One
// naming another program, one in another session, the row's program under crash=0, a hang report
// ("-pss ... -p <pid>") and a program of that name anywhere else (any user can start one with that
// command line) are left alone.
TEST(CrashDialog, OnlyTheSystemsReporterOfTheRowsProgramIsEnded)
{
    enum Where { SystemFolder, UserFolder };
    const struct {
        const char* name;
        Where where;
        bool namesWatched;
        const char* tail;
        bool restarted;
        bool elsewhere = false;  // the reporter runs in another session
        bool hangReport = false;
    } cases[] = {
        {"names the row's program", SystemFolder, true, "", true},
        {"names another program", SystemFolder, false, "", false},
        {"crash=0", SystemFolder, true, "\tcrash=0", false},
        {"in another session", SystemFolder, true, "", false, true},
        {"a hang report", SystemFolder, true, "", false, false, true},
        {"a copy in a user's folder", UserFolder, true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program, other;
        ChildProcess& watched = program.Start("calm");
        ChildProcess& bystander = other.Start("calm");
        std::optional<SystemReporter> planted;
        std::optional<CopiedProgram> copied;
        std::string reporterPath;
        if (c.where == SystemFolder) {
            reporterPath = planted.emplace("WerFault.exe").Path();
        } else {
            reporterPath = copied.emplace("WerFault.exe").Path();
        }
        ASSERT_FALSE(reporterPath.empty());
        ChildProcess reporter;
        const std::string named = std::to_string(c.namesWatched ? watched.Id() : bystander.Id());
        std::vector<std::string> args = c.hangReport ? std::vector<std::string>{"-pss", "-s", "560", "-p", named, "-ip", named}
                                                     : std::vector<std::string>{"-u", "-p", named, "-s", "1234"};
        args.insert(args.end(), {"--window", "watched.exe", "--child", "Static", "watched.exe has stopped working",
                                 "--timeout", "60000"});
        ASSERT_TRUE(reporter.Start(reporterPath, args));
        ASSERT_TRUE(WaitFor([&] { return VisibleWindowOf(reporter.Id()) != nullptr; }));
        std::optional<OtherSession> session;
        if (c.elsewhere)
            session.emplace(reporter.Id());
        MainWindowFixture dog;
        dog.AddRowWithOptions("Static", "never shown", program.Path(), program.RelaunchParams("calm"), c.tail);

        dog.TickAt(At(12, 0, 0));

        if (c.restarted) {
            EXPECT_TRUE(reporter.WaitExit(10s));
            EXPECT_TRUE(watched.WaitExit(10s));
            EXPECT_TRUE(program.WaitRelaunches(1));
            const JournalEntry* line = dog.Last("crashed");
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->detail, "watched.exe has stopped working");
            EXPECT_EQ(dog.Count(0), "1");
        } else {
            EXPECT_TRUE(reporter.Running());
            EXPECT_TRUE(watched.Running());
            EXPECT_TRUE(dog.Events().empty());
            EXPECT_EQ(dog.Count(0), "0");
        }
        EXPECT_TRUE(bystander.Running()) << "the other program is never touched";
        reporter.Terminate();
        EXPECT_TRUE(reporter.WaitExit(10s));
    }
}

// memory=N: a fixture holding more than N MiB is restarted at the second scan that finds it so;
// one holding less is not.
TEST(Memory, AProgramAboveItsLimitAtTwoScansIsRestartedOneBelowItIsNot)
{
    const struct {
        const char* name;
        int allocateMiB;
        int limitMiB;
        bool restarted;
    } cases[] = {
        {"above", 96, 48, true},
        {"below", 16, 256, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program;
        ChildProcess& first = program.Start("calm", false, {"--allocate", std::to_string(c.allocateMiB)});
        MainWindowFixture dog;
        dog.AddRowWithOptions("Static", "never shown", program.Path(), program.RelaunchParams("calm"),
                              "\tmemory=" + std::to_string(c.limitMiB));

        dog.TickAt(At(12, 0, 0));
        EXPECT_TRUE(dog.Events().empty()) << "one scan above the limit is not enough";
        dog.TickAt(At(12, 1, 0));

        if (c.restarted) {
            EXPECT_TRUE(first.WaitExit(10s));
            EXPECT_TRUE(program.WaitRelaunches(1));
            const JournalEntry* line = dog.Last("memory");
            ASSERT_NE(line, nullptr);
            EXPECT_GE(std::atoi(line->detail.c_str()), c.allocateMiB) << line->detail;
            EXPECT_NE(line->detail.find("above " + std::to_string(c.limitMiB) + " MiB"), std::string::npos);
        } else {
            EXPECT_TRUE(first.Running());
            EXPECT_TRUE(dog.Events().empty());
        }
    }
}

}  // namespace
