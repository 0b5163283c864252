// The minute scan shares one window walk among its rows, and forgets it across a restart: a
// program that comes up during the restart's waits is found by the rows after it.
#include <gtest/gtest.h>

#include <set>

#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "tests/app/engine/EngineSupport.h"

namespace {

using namespace vktest;

TEST(ScanCache, RowsOfOneScanTakeOneSnapshotPerProcess)
{
    WatchedProgram running;
    running.Start("calm");
    vktest::TempDir dir;
    MainWindowFixture dog;
    for (int row = 0; row < 8; ++row)
        dog.AddRow("Static", "error", dir.File("absent" + std::to_string(row) + ".exe"));
    dog.AddRow("Static", "error", running.Path());
    std::set<DWORD> owners;
    for (HWND w : inspect::TopLevelWindows()) {
        DWORD id = 0;
        GetWindowThreadProcessId(w, &id);
        owners.insert(id);
    }

    const std::uint64_t before = inspect::SnapshotsTaken();
    dog.TickAt(At(12, 0, 0));
    EXPECT_LE(inspect::SnapshotsTaken() - before, owners.size());
}

TEST(ScanCache, ProgramThatComesUpDuringARestartIsFoundByTheNextRow)
{
    WatchedProgram first;
    first.Start("Error");
    WatchedProgram late;
    MainWindowFixture dog;
    dog.AddRow("Static", "error", first.Path(), first.RelaunchParams("calm"));
    const int lateRow = dog.AddRow("Static", "error", late.Path(), late.RelaunchParams("calm"));

    // Started while the first row's restart waits, after the scan has walked the windows.
    bool started = false;
    DuringWaits startLate([&] {
        if (started)
            return;
        started = true;
        late.Start("Error");
    });
    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(started);
    EXPECT_TRUE(first.WaitRelaunches(1));
    EXPECT_EQ(dog.Count(lateRow), "1") << "the row after the restart saw the windows of before it";
    EXPECT_TRUE(late.WaitRelaunches(1));
}

// UI Automation is loaded by the first row that asks for it: a scan of other rows costs nothing
// more than before.
TEST(MinuteScan, RowsWithoutUiaLoadNothingOfIt)
{
    ASSERT_EQ(GetModuleHandleW(L"uiautomationcore.dll"), nullptr);
    WatchedProgram running;
    running.Start("calm");
    MainWindowFixture dog;
    dog.AddRow("Static", "error", running.Path());
    dog.AddRow("VkFixtureWindow", "error", running.Path());
    dog.TickAt(At(12, 0, 0));
    EXPECT_EQ(GetModuleHandleW(L"uiautomationcore.dll"), nullptr);
}

}  // namespace
