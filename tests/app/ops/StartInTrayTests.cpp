// The real program on the real clock, started as the Run value starts it: hidden in the tray, and
// still restarting what shows its signature at second 0, with the journal beside its list file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/WatchList.h"
#include "tests/app/ops/OpsSupport.h"

namespace {

using namespace vktest;

// The journal paces this test: each wait looks for a line the watchdog writes, so no step relies
// on a fixed sleep.
TEST(StartInTray, TheTraySwitchStartsHiddenAndTheJournalTellsTheWholeRun)
{
    const CopiedProgram copy("VoktaCheck.exe", ProgramPath());
    const std::string& exe = copy.Path();
    ASSERT_FALSE(exe.empty());
    const std::string list = vktest::ListFileOf(exe);
    WatchedProgram program;
    vktest::ChildProcess& first = program.Start("Runtime Error 217");
    // The row says "error" while the window shows "Runtime Error 217", so the restart also depends
    // on a match that ignores case.
    const std::string row = vktest::RowValue("Static", "error", program.Path(), program.RelaunchParams("calm"));
    vktest::WriteFileBytes(list, "[Item]\r\nItem001=" + row + "\r\n");

    vktest::ChildProcess watchdog;
    ASSERT_TRUE(watchdog.Start(exe, {"/tray"}));
    const std::string journal = vktest::JournalFileOf(list);
    // The tabs on both sides make this match a whole field, not the word inside a path or detail.
    ASSERT_TRUE(vktest::WaitFor(
        [&] { return vktest::ReadFileBytes(journal).find("\tstarted\t") != std::string::npos; }, 20s));
    const auto windows = vktest::TopLevelWindowsOf(watchdog.Id(), "VoktaForm");
    // This has to stop the test on failure, because windows[0] is used from here on.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(IsWindowVisible(windows[0])) << "the /tray start showed the window";
    EXPECT_TRUE(vktest::TopLevelWindowsOf(watchdog.Id(), "VoktaApplication").empty() ||
                !IsWindowVisible(vktest::TopLevelWindowsOf(watchdog.Id(), "VoktaApplication")[0]))
        << "the taskbar button shows";

    // Second 0 can be almost 60 seconds away, so 80s leaves about 20 for the restart itself.
    ASSERT_TRUE(vktest::WaitFor([&] { return !program.Relaunches().empty(); }, 80s)) << "no restart within a minute";
    // The new process can be seen before its journal line is written; closing the watchdog earlier
    // could lose that line.
    ASSERT_TRUE(vktest::WaitFor(
        [&] { return vktest::ReadFileBytes(journal).find("\tlaunched\t") != std::string::npos; }, 10s));
    EXPECT_FALSE(first.Running());
    EXPECT_FALSE(IsWindowVisible(windows[0])) << "the restart showed the window";
    // Posting returns at once, so the journal is read only after the exit, when its last line is
    // there.
    PostMessageW(windows[0], WM_CLOSE, 0, 0);
    ASSERT_TRUE(watchdog.WaitExit(20s));

    const std::string text = vktest::ReadFileBytes(journal);
    std::printf("journal of the run:\n%s", text.c_str());
    const std::vector<JournalEntry> entries = ParseJournal(text);
    std::vector<std::string> events;
    for (const JournalEntry& e : entries)
        events.push_back(e.event);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "restart", "closed", "launched", "exited"}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].program, exe);
    EXPECT_EQ(entries[1].detail, "Runtime Error 217");
    // substr(17) runs to the end, so the time must be 19 characters long with the seconds last.
    EXPECT_EQ(entries[1].time.substr(17), "00") << "the restart is at second 0";
    EXPECT_EQ(entries[3].pid, std::to_string(program.Relaunches()[0].pid));
}

}  // namespace
