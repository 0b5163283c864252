// The journal of real restarts of a fixture program, the restart budget on the clock seam, the
// not-responding trigger, and the alert command with what it receives.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/ContextMenus.h"
#include "app/JournalWindow.h"
#include "app/Supervisor.h"
#include "app/RowOptions.h"
#include "inspect/ProcessQueries.h"
#include "tests/app/ops/OpsSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;
using vktest::CommandCount;
using vktest::DuringWaits;
using vktest::KillRefused;
using vktest::WatchedProgram;

struct StopCase {
    bool ignoreClose;
    const char* stopWord;
};

TEST(Journal, ARealRestartIsJournaledFromTheSignatureToTheNewProcess)
{
    const StopCase cases[] = {{false, "closed"}, {true, "killed"}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.stopWord);
        // 错误 where the code page is 936, a-umlaut elsewhere: the journal has them in UTF-8.
        const bool cp936 = GetACP() == 936;
        const std::string local = cp936 ? "错误" : "ä";
        WatchedProgram program;
        program.Start(std::string("status ok\\r\\n") + (cp936 ? "\\xB4\\xED\\xCE\\xF3" : "\\xE4") +
                          " Runtime\\tError 217\\r\\nthird",
                      c.ignoreClose);
        MainWindowFixture dog;
        dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));

        dog.TickAt(At(12, 0, 0));

        ASSERT_TRUE(program.WaitRelaunches(1));
        EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", c.stopWord, "launched"}));
        const std::vector<JournalEntry> journal = dog.Journal();
        ASSERT_EQ(journal.size(), 4u);
        EXPECT_EQ(journal[0].event, "started");
        for (size_t i = 1; i < journal.size(); ++i) {
            EXPECT_EQ(journal[i].time, "2026-12-15 12:00:00");
            EXPECT_EQ(journal[i].program, program.Path());
        }
        EXPECT_EQ(journal[1].detail, local + " Runtime Error 217")
            << "the line that holds the signature, tab as space";
        EXPECT_EQ(journal[1].detail.substr(0, cp936 ? 6 : 2), cp936 ? "\xE9\x94\x99\xE8\xAF\xAF" : "\xC3\xA4");
        EXPECT_EQ(journal[1].pid, "");
        EXPECT_EQ(journal[3].pid, std::to_string(program.Relaunches()[0].pid));
    }
}

TEST(Journal, ALaunchThatFailsIsJournaledWithTheSystemsText)
{
    MainWindowFixture dog;
    FailingRelaunch failing(dog);

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(failing.removed);
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "killed", "launch-failed"}));
    const JournalEntry* failed = dog.Last("launch-failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->detail.empty()) << "the system's text for the failure";
    EXPECT_EQ(failed->pid, "");
    EXPECT_EQ(dog.Count(0), "1");
}

// A program that outlives its kill (one that runs with rights the watchdog lacks) is journaled as
// such, and no second copy is launched beside it.
TEST(Journal, AStopThatFailsIsJournaledAndLaunchesNothing)
{
    WatchedProgram program;
    vktest::ChildProcess& first = program.Start("Error", true);
    MainWindowFixture dog;
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    {
        KillRefused refused(dog);
        dog.TickAt(At(12, 0, 0));
    }
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "stop-failed"}));
    const JournalEntry* failed = dog.Last("stop-failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->program, program.Path());
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(program.Relaunches().empty());
    EXPECT_EQ(dog.Count(0), "1");
}

TEST(Journal, AJournalThatCannotBeWrittenHoldsNoRestartUpAndIsShownOnceInTheTip)
{
    WatchedProgram program;
    program.Start("Error");
    MainWindowFixture dog({}, false, true);
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("Error"));
    const std::wstring tip = dog.form->Tray->Hint();
    EXPECT_NE(tip.find(L"重启记录无法写入"), std::wstring::npos) << "said at the start already";

    dog.TickAt(At(12, 0, 0));
    ASSERT_TRUE(WaitRelaunchesReady(program, 1));
    dog.TickAt(At(12, 1, 0));
    ASSERT_TRUE(program.WaitRelaunches(2));

    EXPECT_EQ(dog.Count(0), "2");
    EXPECT_EQ(dog.form->Tray->Hint(), tip) << "once, not once a minute";
}

// The tip's note goes once the journal takes a line again.
TEST(Journal, TheTipSaysTheJournalWorksAgainAtTheNextLineWritten)
{
    MainWindowFixture dog({}, false, true);
    ASSERT_NE(dog.form->Tray->Hint().find(L"重启记录无法写入"), std::wstring::npos);
    ASSERT_TRUE(RemoveDirectoryA(MainWindowFixture::JournalFile().c_str()));

    dog.form->Menus->PauseClick();

    EXPECT_EQ(dog.form->Tray->Hint().find(L"重启记录无法写入"), std::wstring::npos) << util::Utf8(dog.form->Tray->Hint());
    ASSERT_FALSE(dog.Journal().empty());
    EXPECT_EQ(dog.Journal().back().event, "paused");
}

// A journal past its limit that cannot be moved aside (a folder holds the old file's name) keeps its
// lines and says so: the tip and the journal window's title say it grows, then how many lines were
// dropped past its bound; once it moves aside, both are quiet again.
TEST(Journal, AJournalThatCannotMoveAsideSaysItGrowsThenCountsTheLinesDropped)
{
    const std::string journal = MainWindowFixture::JournalFile(), old = journal + ".1";
    DeleteFileA(journal.c_str());
    DeleteFileA(SuiteListFile().c_str());
    const std::string older = std::string(app::kJournalLimit - 2, 'o') + "\r\n";
    ASSERT_TRUE(WriteFileBytes(journal, older));
    ASSERT_TRUE(CreateDirectoryA(old.c_str(), nullptr));
    const std::wstring stuck = L"重启记录无法移到 .log.1，继续增长", full = L"重启记录已满，未写入的行：";
    {
        MainWindowFixture::Start start;
        start.filesAsTheTestLeftThem = true;
        MainWindowFixture dog(start);
        const auto hint = [&] { return dog.form->Tray->Hint(); };
        EXPECT_NE(hint().find(stuck), std::wstring::npos) << util::Utf8(hint());
        ASSERT_TRUE(ReadFileBytes(journal).starts_with(older)) << "the old lines were lost";
        ASSERT_EQ(dog.Journal().back().event, "started");
        dog.form->Menus->JournalClick();
        const auto caption = [&] { return dog.form->Journal->Caption(); };
        EXPECT_NE(caption().find(stuck), std::wstring::npos) << util::Utf8(caption());

        // Grown to its bound: the lines after are dropped and counted.
        const std::string grown = ReadFileBytes(journal);
        const std::string bounded = grown + std::string(app::kJournalBound - grown.size() - 2, 'g') + "\r\n";
        ASSERT_TRUE(WriteFileBytes(journal, bounded));
        dog.form->Menus->PauseClick();
        EXPECT_NE(hint().find(full + L"1"), std::wstring::npos) << util::Utf8(hint());
        dog.form->Menus->PauseClick();
        EXPECT_NE(hint().find(full + L"2"), std::wstring::npos) << util::Utf8(hint());
        EXPECT_TRUE(WaitFor([&] { return caption().find(full + L"2") != std::wstring::npos; })) << util::Utf8(caption());
        EXPECT_EQ(ReadFileBytes(journal), bounded) << "the old lines were touched";

        ASSERT_TRUE(RemoveDirectoryA(old.c_str()));
        dog.form->Menus->PauseClick();
        EXPECT_EQ(hint().find(full), std::wstring::npos) << util::Utf8(hint());
        EXPECT_EQ(hint().find(stuck), std::wstring::npos);
        EXPECT_TRUE(WaitFor([&] { return caption().find(L" - 重启记录") == std::wstring::npos; })) << util::Utf8(caption());
        EXPECT_EQ(ReadFileBytes(old), bounded);
        ASSERT_EQ(dog.Journal().size(), 1u);
        EXPECT_EQ(dog.Journal()[0].event, "paused");
    }
    DeleteFileA(journal.c_str());
    DeleteFileA(old.c_str());
    DeleteFileA(SuiteListFile().c_str());
}

// The journal's started line waits until the window has shown; a close that comes first (sent at
// once, by another program) still finds the run begun, and the icon goes with the window.
TEST(Journal, AWindowClosedBeforeItHasShownTellsItsStartThenItsEnd)
{
    const std::string journal = MainWindowFixture::JournalFile();
    DeleteFileA(journal.c_str());
    DeleteFileA(SuiteListFile().c_str());
    auto events = [&] {
        std::vector<std::string> words;
        for (const JournalEntry& e : ParseJournal(ReadFileBytes(journal)))
            words.push_back(e.event);
        return words;
    };
    {
        app::Watchdog dog(util::FromUtf8(SuiteListFile()));
        app::MainWindow form(dog);
        EXPECT_TRUE(events().empty()) << "the started line came before the window had shown";
        SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(form.Tray, nullptr);
        vcl::Application->ProcessMessages();
    }
    vcl::Application->ProcessMessages();
    EXPECT_EQ(events(), (std::vector<std::string>{"started", "exited"}));
    DeleteFileA(journal.c_str());
    DeleteFileA(SuiteListFile().c_str());
}

TEST(Budget, PastTheLimitRestartsWaitAndTheBudgetRefillsAfterARunFoundWell)
{
    WatchedProgram program;
    program.Start("Error");
    MainWindowFixture dog("[Settings]\r\nRestartLimit=1\r\nRestartWindowMinutes=10\r\nBackoffMaxMinutes=60\r\nStableMinutes=30\r\n");
    // Every relaunch shows the signature again.
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("Error"));

    dog.TickAt(At(12, 0, 0));
    ASSERT_TRUE(WaitRelaunchesReady(program, 1));
    dog.TickAt(At(12, 1, 0));
    const JournalEntry* backing = dog.Last("backing-off");
    ASSERT_NE(backing, nullptr);
    EXPECT_EQ(backing->detail, "2026-12-15 12:03:00");
    dog.TickAt(At(12, 2, 0));
    EXPECT_EQ(dog.Count(0), "1") << "no restart while the wait runs";
    EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 1);

    dog.TickAt(At(12, 3, 0));
    ASSERT_TRUE(WaitRelaunchesReady(program, 2));
    dog.TickAt(At(12, 4, 0));
    EXPECT_EQ(dog.Last("backing-off")->detail, "2026-12-15 12:08:00") << "the wait doubles";

    // Found well (running, the signature gone) at every check for thirty minutes, the budget is full
    // again; the minutes of the wait count as well only because the checks found it so.
    const HWND label = FindWindowExA(FindWindowA(nullptr, "Watched"), nullptr, "Static", nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("calm")));
    for (WORD minute = 5; minute <= 35; ++minute)
        dog.TickAt(At(12, minute, 0));
    ASSERT_TRUE(SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Error")));
    dog.TickAt(At(12, 36, 0));
    ASSERT_TRUE(WaitRelaunchesReady(program, 3));
    dog.TickAt(At(12, 37, 0));
    EXPECT_EQ(dog.Last("backing-off")->detail, "2026-12-15 12:39:00") << "and the first wait is short again";
    EXPECT_EQ(dog.Count(0), "3");
    EXPECT_EQ(dog.Events(),
              (std::vector<std::string>{"restart", "closed", "launched", "backing-off", "restart", "closed", "launched",
                                        "backing-off", "restart", "closed", "launched", "backing-off"}));
}

TEST(NotResponding, AWindowThatStopsAnsweringIsKilledAfterItsNScansAndNotBefore)
{
    WatchedProgram program;
    std::vector<std::string> options = program.Options("Error");
    options.push_back("--hang");
    vktest::ChildProcess hung;
    ASSERT_TRUE(hung.Start(program.Path(), options));
    ASSERT_TRUE(vktest::WaitFor(
        [&] {
            return vktest::ReadFileBytes(program.InfoFile()).find("ready " + std::to_string(hung.Id())) !=
                   std::string::npos;
        },
        20s));
    MainWindowFixture dog;
    // The signature is no matter here: a window that does not answer shows nothing.
    dog.AddRowWithOptions("Static", "never shown", program.Path(), program.RelaunchParams("calm"), "\tcolor=red;hung=2");

    dog.TickAt(At(12, 0, 0));
    EXPECT_TRUE(hung.Running()) << "restarted after one scan of two";
    EXPECT_EQ(dog.Events(), std::vector<std::string>{});

    dog.TickAt(At(12, 1, 0));
    EXPECT_TRUE(hung.WaitExit(0ms));
    EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 0) << "no close request to a window that cannot answer";
    const auto relaunched = [&] {
        for (const vktest::StartLine& s : vktest::Starts(program.InfoFile())) {
            if (s.pid != hung.Id())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(vktest::WaitFor(relaunched, 20s));
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"not-responding", "killed", "launched"}));
    EXPECT_EQ(dog.Count(0), "1");

    // The relaunch answers: the count starts again and nothing more happens.
    dog.TickAt(At(12, 2, 0));
    dog.TickAt(At(12, 3, 0));
    EXPECT_EQ(dog.Count(0), "1");
    EXPECT_EQ(dog.Events().size(), 3u);
}

// ---------------------------------------------------------------- alerts

struct Received {
    std::wstring commandLine;
    std::vector<std::wstring> variables;  // "NAME=value" as the command received them
};

std::vector<Received> AlertsIn(const vktest::TempDir& dir)
{
    std::vector<Received> all;
    for (const std::string& file : vktest::FileNamesIn(dir.File("*.env"))) {
        const std::string bytes = vktest::ReadFileBytes(dir.File(file));
        std::wstring text(bytes.size() / 2, L'\0');
        memcpy(text.data(), bytes.data(), text.size() * 2);
        Received r;
        size_t at = text.find(L'\0');
        r.commandLine = text.substr(0, at);
        for (++at; at < text.size();) {
            const size_t end = text.find(L'\0', at);
            r.variables.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        all.push_back(r);
    }
    return all;
}

TEST(Alert, TheEventReachesTheCommandOnlyThroughItsEnvironmentByteForByte)
{
    vktest::TempDir out;
    const std::string dumper = vktest::FixturePath("vkenvdump");
    const std::string command = vktest::QuoteArg(dumper) + " " + vktest::QuoteArg(out.Path().substr(0, out.Path().size() - 1));
    // Would start a second dumper into the marker folder, were it ever handed to a command shell.
    vktest::TempDir marker;
    const std::string hostile = "Error \"quoted\" & " + vktest::QuoteArg(dumper) + " " +
                                vktest::QuoteArg(marker.Path()) + " | more %PATH% ^caret\r\nline two\r\n" +
                                (GetACP() == 936 ? "\x81\x20 \xB4\xED" : "\x81\x8D \xE4");
    const std::string escaped = [&] {
        std::string e;
        for (char ch : hostile) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(ch));
            e += hex;
        }
        return e;
    }();
    WatchedProgram program;
    program.Start(escaped, true);
    MainWindowFixture dog("[Settings]\r\nOnEvent=" + command + "\r\n");
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(program.WaitRelaunches(1));
    ASSERT_TRUE(vktest::WaitFor([&] { return !AlertsIn(out).empty(); }, 20s));
    // The stop and the launch went well: only the restart has an alert.
    EXPECT_FALSE(vktest::WaitFor([&] { return AlertsIn(out).size() > 1; }, 2s));
    const std::vector<Received> alerts = AlertsIn(out);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].commandLine, util::FromUtf8(command)) << "nothing was added to the command line";
    // The text as the control holds it, widened from the code page: line breaks, quotes and all.
    const std::vector<std::wstring> expected{L"VOKTA_EVENT=restart", L"VOKTA_PROGRAM=" + util::FromUtf8(program.Path()),
                                             L"VOKTA_DETAIL=" + FromCodePage(hostile), L"VOKTA_COUNT=1",
                                             L"VOKTA_TIME=2026-12-15 12:00:00"};
    EXPECT_EQ(alerts[0].variables, expected);
    EXPECT_TRUE(AlertsIn(marker).empty()) << "the detail ran a command";
}

struct BadCommandCase {
    std::string command;
    std::string reason;  // a piece of the journal's detail
};

TEST(Alert, ACommandThatCannotBeFoundIsJournaledOnceWithTheReasonAndRestartsGoOn)
{
    vktest::TempDir nowhere;
    const BadCommandCase cases[] = {
        {vktest::QuoteArg(nowhere.File("no such program.exe")) + " x", ""},
        {"vk-no-such-program --mail", "not in the system folder or PATH"},
        {"tests\\vkenvdump.exe " + nowhere.Path(), "relative"},
        {"\"" + nowhere.Path() + "\" x", "ends with a backslash"},
    };
    for (const BadCommandCase& c : cases) {
        SCOPED_TRACE(c.command);
        WatchedProgram program;
        program.Start("Error");
        MainWindowFixture dog("[Settings]\r\nOnEvent=" + c.command + "\r\n");
        dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("Error"));

        dog.TickAt(At(12, 0, 0));
        ASSERT_TRUE(WaitRelaunchesReady(program, 1));
        dog.TickAt(At(12, 1, 0));
        ASSERT_TRUE(program.WaitRelaunches(2));

        EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "launch-failed", "closed", "launched", "restart",
                                                          "closed", "launched"}));
        const JournalEntry* failed = dog.Last("launch-failed");
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->program, c.command);
        EXPECT_FALSE(failed->detail.empty());
        EXPECT_NE(failed->detail.find(c.reason), std::string::npos) << failed->detail;
    }
}

// A program of the command's name beside the watchdog's exe (the current folder too, here) is
// never started: the command's program comes from the system folder.
TEST(Alert, AProgramPlantedBesideTheWatchdogIsNeverStarted)
{
    const std::string planted = vktest::ExeFolder() + "cmd.exe";
    const std::string plantedLog = vktest::ExeFolder() + "cmd.log";
    DeleteFileA(plantedLog.c_str());
    // vkprobe writes a line to cmd.log beside itself whenever it starts.
    ASSERT_TRUE(CopyFileA(vktest::FixturePath("vkprobe").c_str(), planted.c_str(), FALSE));
    vktest::TempDir out;
    const std::string dumper = vktest::FixturePath("vkenvdump");
    ASSERT_EQ(dumper.find(' '), std::string::npos);
    ASSERT_EQ(out.Path().find(' '), std::string::npos);
    WatchedProgram program;
    program.Start("Error");
    {
        MainWindowFixture dog("[Settings]\r\nOnEvent=cmd /c " + dumper + " " + out.Path().substr(0, out.Path().size() - 1) + "\r\n");
        dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));

        dog.TickAt(At(12, 0, 0));

        ASSERT_TRUE(program.WaitRelaunches(1));
        // The system's command interpreter ran the dumper.
        EXPECT_TRUE(vktest::WaitFor([&] { return !AlertsIn(out).empty(); }, 20s));
        EXPECT_EQ(dog.Last("launch-failed"), nullptr);
    }
    EXPECT_EQ(GetFileAttributesA(plantedLog.c_str()), INVALID_FILE_ATTRIBUTES) << "the planted cmd.exe ran";
    // A planted copy that ran would hold its file.
    inspect::FindOrKillProcess(util::FromUtf8(planted), inspect::ProcessMode::Kill);
    DeleteFileA(plantedLog.c_str());
    EXPECT_TRUE(vktest::WaitFor([&] { return DeleteFileA(planted.c_str()) != FALSE; }, 20s));
}

}  // namespace
