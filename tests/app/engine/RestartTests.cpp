// The restart: close request, waits, termination of what lingers, and the launch with the row's
// parameters and show mode. Timings come from the system's own process creation and exit times.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/Launch.h"
#include "app/Supervisor.h"
#include "inspect/PathRules.h"
#include "tests/app/engine/EngineSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

// A watched program that leaves when asked to close, and one that has to be killed.
struct StopCase {
    const char* name;
    bool ignoresClose;
};
constexpr StopCase kStopCases[] = {{"closes when asked", false}, {"ignores close", true}};

// Each step of the stop is followed by one wait: a program that honours the close request is
// launched one wait after it left (its window goes as it answers), one that ignores it is killed
// after the first wait and launched after a second.
TEST(Restart, EachStepOfTheStopIsFollowedByOneWait)
{
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program;
        ChildProcess& first = program.Start("Error", c.ignoresClose);
        MainWindowFixture dog;
        dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
        const std::int64_t oneWait = app::kStopWaitMs;

        const std::int64_t start = NowMs();
        dog.TickAt(At(12, 0, 0));

        ASSERT_TRUE(program.WaitRelaunches(1));
        const ProcessTimes old = TimesOf(first.Handle());
        const ProcessTimes relaunch = TimesOf(program.Relaunches()[0].pid);
        ASSERT_NE(old.exited, 0);
        std::printf("%s: one wait here lasts %lld ms; the program left %lld ms after the scan began and was "
                    "launched %lld ms after it left\n",
                    c.name, static_cast<long long>(oneWait), static_cast<long long>(old.exited - start),
                    static_cast<long long>(relaunch.created - old.exited));
        EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 1);
        if (c.ignoresClose) {
            EXPECT_GE(old.exited - start, oneWait * 3 / 4) << "killed before the first wait was over";
            EXPECT_LT(old.exited - start, oneWait * 7 / 5 + 3500) << "the first wait ran long";
        }
        EXPECT_GE(relaunch.created - old.exited, oneWait * 3 / 4 - 300) << "no wait after the stop, or a short one";
        EXPECT_LT(relaunch.created - old.exited, oneWait * 7 / 5 + 500) << "a second wait ran, or a long one";
    }
}

// A message box left open while a restart waits holds nothing up: the restart goes on inside
// the box's own message loop, and the program is launched while the box still shows.
TEST(Restart, AMessageBoxLeftOpenDuringTheWaitsHoldsNothingUp)
{
    WatchedProgram program;
    program.Start("Error", true);
    MainWindowFixture dog;
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    bool opened = false, launchedWhileOpen = false;
    DuringWaits openBox([&] {
        if (opened || CommandCount(program.CommandLog(), "F060") == 0)
            return;
        opened = true;
        // The user comes back once the program is up again, or after half a minute.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        vcl::TTimer user;
        user.SetInterval(50);
        user.SetOnTimer([&] {
            if (program.Relaunches().empty() && std::chrono::steady_clock::now() < deadline)
                return;
            launchedWhileOpen = !program.Relaunches().empty();
            if (const HWND box = FindWindowW(L"#32770", L"left open"))
                PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        MessageBoxW(nullptr, L"nobody answers this yet", L"left open", MB_OK);
    });

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(opened);
    EXPECT_TRUE(launchedWhileOpen) << "the restart waited for the box";
    EXPECT_EQ(dog.Count(0), "1");
}

TEST(Restart, BothInstancesEnd)
{
    WatchedProgram program;
    ChildProcess& one = program.Start("Error", true);
    ChildProcess& two = program.Start("Error", true);
    ASSERT_TRUE(one.Running() && two.Running());
    MainWindowFixture dog;
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));

    dog.TickAt(At(12, 0, 0));

    EXPECT_TRUE(one.WaitExit(0ms));
    EXPECT_TRUE(two.WaitExit(0ms));
    EXPECT_TRUE(WaitFor([&] { return program.Running() == 1; }));
    EXPECT_TRUE(program.WaitRelaunches(1));
    EXPECT_EQ(dog.Count(0), "1");
}

// The relaunch starts in the program's own folder, wherever the watchdog itself runs.
TEST(Restart, ProgramIsLaunchedInItsOwnFolder)
{
    WatchedProgram program;
    program.Start("Error");
    MainWindowFixture dog;
    const std::string cwdLog = program.InfoFile() + ".cwd";
    dog.AddRow("Static", "error", program.Path(),
               program.RelaunchParams("calm") + " --cwd-log " + QuoteArg(cwdLog));
    const std::wstring folder = app::ProgramFolder(util::FromUtf8(program.Path()));
    wchar_t ours[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, ours);
    ASSERT_FALSE(inspect::SamePath(ours, folder)) << "the test must run elsewhere";

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(program.WaitRelaunches(1));
    const std::string expected = "cwd " + std::to_string(program.Relaunches()[0].pid) + " " + util::Utf8(folder);
    std::string log;
    EXPECT_TRUE(WaitFor([&] {
        log = ReadFileBytes(cwdLog);
        return log.find("\r\n") != std::string::npos;
    }));
    EXPECT_TRUE(inspect::SamePath(util::FromUtf8(log.substr(0, log.find("\r\n"))), util::FromUtf8(expected))) << log << " / " << expected;
}

// The x86 watchdog on 64-bit Windows watches 64-bit programs, and the x64 one 32-bit programs:
// the whole restart of a program of the other bitness, stopped by its close request or killed,
// and launched again in its own folder.
TEST(Restart, AProgramOfTheOtherBitnessIsStoppedAndLaunchedAgain)
{
    if (const std::string why = OtherBitnessCannotRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::string other = OtherFixturePath();
    ASSERT_FALSE(other.empty()) << OtherFixtureMissing();
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(c.name);
        WatchedProgram program(other);
        ChildProcess& first = program.Start("Error", c.ignoresClose);
        ASSERT_TRUE(first.Running());
        ASSERT_NE(RunsUnderWow64(first.Handle()), RunsUnderWow64());
        MainWindowFixture dog;
        const std::string cwdLog = program.InfoFile() + ".cwd";
        dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm") + " --cwd-log " + QuoteArg(cwdLog));

        dog.TickAt(At(12, 0, 0));

        EXPECT_TRUE(first.WaitExit(0ms));
        ASSERT_TRUE(program.WaitRelaunches(1));
        EXPECT_EQ(dog.Count(0), "1");
        EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 1);
        const DWORD pid = program.Relaunches()[0].pid;
        const util::KernelHandle relaunched(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        ASSERT_TRUE(relaunched);
        EXPECT_EQ(RunsUnderWow64(relaunched.get()), RunsUnderWow64(first.Handle()));
        std::string log;
        EXPECT_TRUE(WaitFor([&] { return (log = ReadFileBytes(cwdLog)).find("\r\n") != std::string::npos; }));
        EXPECT_TRUE(inspect::SamePath(util::FromUtf8(log.substr(0, log.find("\r\n"))),
                                      L"cwd " + std::to_wstring(pid) + L" " + app::ProgramFolder(util::FromUtf8(program.Path()))))
            << log;

        // The relaunch shows "calm": the next minute finds nothing to restart.
        dog.TickAt(At(12, 1, 0));
        EXPECT_EQ(dog.Count(0), "1");
        EXPECT_EQ(program.Running(), 1);
    }
}

TEST(Restart, ProgramFolderOfAPath)
{
    EXPECT_EQ(app::ProgramFolder(L"C:\\Server\\server.exe"), L"C:\\Server");
    EXPECT_EQ(app::ProgramFolder(L"C:\\server.exe"), L"C:\\");
    EXPECT_EQ(app::ProgramFolder(L"\\\\host\\share\\a.exe"), L"\\\\host\\share");
    EXPECT_EQ(app::ProgramFolder(L"server.exe"), L"");
}

// Where System32 is redirected (a 32-bit watchdog on 64-bit Windows) its programs are reached
// through Sysnative; what the launch really starts is tested with programs of both bitnesses in
// the inspect_cross_tests suite.
TEST(Restart, NativeProgramPathOfARow)
{
    const std::wstring sys = L"C:\\windows\\system32";
    const std::wstring win = L"C:\\windows";
    const struct {
        std::wstring row;
        bool redirected;
        std::wstring launched;
    } cases[] = {
        {L"C:\\windows\\system32\\notepad.exe", true, L"C:\\windows\\Sysnative\\notepad.exe"},
        {L"C:\\WINDOWS\\System32\\notepad.exe", true, L"C:\\windows\\Sysnative\\notepad.exe"},
        {L"C:\\windows\\system32\\wbem\\wmic.exe", true, L"C:\\windows\\Sysnative\\wbem\\wmic.exe"},
        {L"C:\\windows\\system32\\notepad.exe", false, L"C:\\windows\\system32\\notepad.exe"},
        {L"C:\\windows\\system32x\\a.exe", true, L"C:\\windows\\system32x\\a.exe"},
        {L"C:\\windows\\syswow64\\notepad.exe", true, L"C:\\windows\\syswow64\\notepad.exe"},
        {L"C:\\windows\\notepad.exe", true, L"C:\\windows\\notepad.exe"},
        {L"C:\\windows\\system32\\", true, L"C:\\windows\\system32\\"},
        {L"D:\\windows\\system32\\a.exe", true, L"D:\\windows\\system32\\a.exe"},
        {L"notepad.exe", true, L"notepad.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::NativeProgramPath(c.row, sys, win, c.redirected), c.launched) << util::Utf8(c.row);
}

// A stop that fails (the close request dropped, the kill refused, as for a program that runs with
// rights the watchdog lacks) launches nothing: a second copy would run beside the first. The
// counter shows the attempt and the next minute tries again, as usual.
TEST(Restart, NoLaunchWhileTheProgramOutlivesItsKill)
{
    WatchedProgram program;
    ChildProcess& first = program.Start("Error", true);
    MainWindowFixture dog;
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    {
        KillRefused refused(dog);
        dog.TickAt(At(12, 0, 0));
        EXPECT_EQ(dog.Count(0), "1");
        EXPECT_TRUE(first.Running());
        EXPECT_EQ(program.Running(), 1) << "a second copy was launched";
        dog.TickAt(At(12, 1, 0));
        EXPECT_EQ(dog.Count(0), "2");
        EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 2) << "the next minute tries again";
        EXPECT_EQ(program.Running(), 1);
        EXPECT_TRUE(program.Relaunches().empty());
    }
    // With the kill working again, the next minute ends the program and launches it.
    dog.TickAt(At(12, 2, 0));
    EXPECT_TRUE(first.WaitExit(0ms));
    EXPECT_TRUE(program.WaitRelaunches(1));
    EXPECT_EQ(dog.Count(0), "3");
}

// vkprobe tells the show mode and the command line it was launched with.
class Probe {
public:
    const std::string& Path() const noexcept { return copy_.Path(); }
    std::string Log() const { return ReadFileBytes(copy_.File("probe.log")); }

    // Starts it showing text; later starts show "calm".
    bool Start(const std::string& text)
    {
        WriteFileBytes(copy_.File("probe.txt"), text);
        if (!first_.Start(Path(), {}))
            return false;
        const std::string line = std::to_string(first_.Id()) + " ";
        bool up = WaitFor([&] { return Log().find(line) != std::string::npos; }, 20s);
        WriteFileBytes(copy_.File("probe.txt"), "calm");
        return up;
    }
    const ChildProcess& First() const noexcept { return first_; }

    // The second start's show mode and the command line after the program's own quoted path.
    bool Relaunch(int& show, std::string& params) const
    {
        std::string log;
        size_t second = std::string::npos;
        // The launched program writes its line a moment after the launch.
        if (!WaitFor(
                [&] {
                    log = Log();
                    second = log.find("\r\n");
                    return second != std::string::npos && log.find("\r\n", second + 2) != std::string::npos;
                },
                20s))
            return false;
        std::string line = log.substr(second + 2, log.find("\r\n", second + 2) - second - 2);
        size_t a = line.find(' '), b = line.find(' ', a + 1);
        show = std::stoi(line.substr(a + 1, b - a - 1));
        std::string commandLine = line.substr(b + 1);
        size_t afterPath = commandLine[0] == '"' ? commandLine.find('"', 1) + 1 : commandLine.find(' ');
        params = afterPath == std::string::npos || afterPath >= commandLine.size() ? std::string()
                                                                                   : commandLine.substr(afterPath);
        while (!params.empty() && params.front() == ' ')
            params.erase(0, 1);
        return true;
    }

private:
    CopiedProgram copy_{"probe.exe", FixturePath("vkprobe")};
    // Ended before the copy ends what else runs from it.
    ChildProcess first_;
};

TEST(Restart, LaunchGetsTheRunParametersAsOneText)
{
    const char* const cases[] = {"", "-a \"two words\" /x=1", "plain"};
    for (const char* params : cases) {
        SCOPED_TRACE(std::string("params: ") + params);
        Probe probe;
        ASSERT_TRUE(probe.Start("Error"));
        MainWindowFixture dog;
        dog.AddRow("Static", "error", probe.Path(), params);

        dog.TickAt(At(12, 0, 0));

        int show = 0;
        std::string got;
        ASSERT_TRUE(probe.Relaunch(show, got)) << probe.Log();
        EXPECT_EQ(got, params);
    }
}

struct ShowCase {
    bool before;  // the box when the scan begins
    bool during;  // the box from the first wait on
    int show;
};

TEST(Restart, ShowModeFollowsTheBoxAsReadAfterTheWaits)
{
    const ShowCase cases[] = {{false, true, SW_SHOWMINIMIZED}, {true, false, SW_SHOWNORMAL}, {false, false, SW_SHOWNORMAL},
                              {true, true, SW_SHOWMINIMIZED}};
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(std::string("box ") + (c.before ? "ticked" : "clear") + " then " + (c.during ? "ticked" : "clear"));
        Probe probe;
        ASSERT_TRUE(probe.Start("Error"));
        MainWindowFixture dog;
        dog.AddRow("Static", "error", probe.Path());
        // Set as the user's click would leave it, without the click's own minimize pass.
        auto setBox = [&](bool ticked) {
            SendMessageW(dog.form->MinimizeToTrayBox->Handle(), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        };
        setBox(c.before);
        bool changed = false;
        DuringWaits change([&] {
            if (!changed && !probe.First().Running()) {
                setBox(c.during);
                changed = true;
            }
        });

        dog.TickAt(At(12, 0, 0));

        ASSERT_TRUE(changed);
        int show = 0;
        std::string params;
        ASSERT_TRUE(probe.Relaunch(show, params)) << probe.Log();
        EXPECT_EQ(show, c.show);
    }
}

}  // namespace
