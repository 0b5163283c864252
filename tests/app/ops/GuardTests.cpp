// What a restart must never do: stop the watchdog itself, take two spellings of one program for
// two programs, or wait on a prompt nobody answers.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/Launch.h"
#include "inspect/PathRules.h"
#include "res/TextIds.h"
#include "tests/app/ops/OpsSupport.h"
#include "util/UiText.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

std::string OwnExe()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

std::string ShortPath(const std::string& path)
{
    char shortName[MAX_PATH] = {};
    const DWORD n = GetShortPathNameA(path.c_str(), shortName, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(shortName, n) : std::string();
}

// The program box is a list to pick from: the path goes in as its one item.
void PickProgram(vcl::TComboBox& box, const std::string& path)
{
    box.ClearItems();
    box.SetItemIndex(box.Add(util::FromUtf8(path)));
}

std::string Upper(std::string s)
{
    CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

std::wstring CounterCell(const app::MainWindow& form, int row)
{
    return ListViewCell(form.RowList->Handle(), row, 0);
}

// A row read from the file that names the watchdog's own program (its short name here), whose
// window shows the signature: neither the scan at second 0 nor the row's menu checks, stops or
// launches anything, and the row's counter cell says why.
TEST(OwnProgram, ARowNamingTheWatchdogIsNeverCheckedStoppedOrLaunched)
{
    const std::string own = ShortPath(OwnExe());
    ASSERT_FALSE(own.empty());
    const std::string row = vktest::RowValue("Edit", "Runtime Error", own);
    MainWindowFixture dog("[Item]\r\nItem001=" + row + "\r\n");
    ASSERT_EQ(dog.form->RowList->RowCount(), 1);
    dog.form->Show();
    dog.form->ParamsBox->SetCaption(L"Runtime Error 217");

    dog.TickAt(At(12, 0, 0));
    MessageBoxCounter box;
    dog.form->Menus->CheckNowClick(0);
    dog.form->Menus->RestartNowClick(0);
    dog.Settle();

    EXPECT_EQ(dog.Events(), std::vector<std::string>{});
    EXPECT_EQ(box.shown, 0);
    EXPECT_EQ(CounterCell(*dog.form, 0), util::UiText(IDS_ROW_NAMES_WATCHDOG));
    EXPECT_NE(CounterCell(*dog.form, 0), L"0");
    EXPECT_TRUE(IsWindowVisible(dog.form->Handle())) << "the close request reached the watchdog";

    // The menu offers neither action for that row.
    bool checkEnabled = true, restartEnabled = true;
    MenuPeek peek([&] {
        checkEnabled = dog.form->Menus->RowMenu->Enabled(app::kRowCheckNow);
        restartEnabled = dog.form->Menus->RowMenu->Enabled(app::kRowRestartNow);
    });
    dog.form->Menus->ShowRowMenu(0, POINT{100, 100});
    ASSERT_TRUE(peek.seen);
    EXPECT_FALSE(checkEnabled);
    EXPECT_FALSE(restartEnabled);
}

TEST(OwnProgram, AddAndModifyRefuseTheWatchdogsOwnProgramInAnySpelling)
{
    const std::string own = OwnExe();
    const std::string spellings[] = {own, Upper(own), ShortPath(own)};
    ASSERT_FALSE(ShortPath(own).empty());
    for (const std::string& path : spellings) {
        SCOPED_TRACE(path);
        MainWindowFixture dog;
        PickProgram(*dog.form->ProgramBox, path);
        dog.form->ClassBox->SetCaption(L"Static");
        dog.form->SignatureBox->SetCaption(L"Error");
        dog.form->AddClicked();
        EXPECT_EQ(dog.form->RowList->RowCount(), 0);

        // A row of another program, then modified to name the watchdog: kept as it was.
        PickProgram(*dog.form->ProgramBox, "C:\\Server\\server.exe");
        dog.form->AddClicked();
        ASSERT_EQ(dog.form->RowList->RowCount(), 1);
        dog.form->RowList->SetSelected(0);
        PickProgram(*dog.form->ProgramBox, path);
        dog.form->ModifyClicked();
        EXPECT_EQ(dog.form->Dog().Rows()[0].Entry.ProgramPath, L"C:\\Server\\server.exe");
    }
}

// A program started by its short (8.3) name, watched by a row that names it in full: the failing
// copy is restarted once, and the healthy copy launched in its place is never taken for another.
TEST(Spelling, AProgramStartedByItsShortNameIsRestartedOnceAndItsHealthyCopyKept)
{
    CopiedProgram copy("Long Watched Program.exe");
    ASSERT_FALSE(copy.Path().empty());
    const std::string shortPath = ShortPath(copy.Path());
    ASSERT_FALSE(shortPath.empty());
    ASSERT_FALSE(inspect::SamePath(util::FromUtf8(shortPath), util::FromUtf8(copy.Path())));
    const std::string info = copy.File("info.txt");
    const auto options = [&](const char* text) {
        return std::vector<std::string>{"--window", "Watched", "--child", "Static", text, "--info", info, "--timeout", "90000"};
    };
    std::string relaunch;
    for (const std::string& a : options("calm"))
        relaunch += (relaunch.empty() ? "" : " ") + QuoteArg(a);

    ChildProcess failing;
    ASSERT_TRUE(failing.Start(shortPath, options("Runtime Error 217")));
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(info).find("ready " + std::to_string(failing.Id())) != std::string::npos; }, 20s));
    MainWindowFixture dog;
    dog.AddRow("Static", "error", copy.Path(), relaunch);

    dog.TickAt(At(12, 0, 0));
    EXPECT_TRUE(failing.WaitExit(0ms)) << "the copy started by its short name still runs";
    DWORD healthy = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (const StartLine& s : Starts(info)) {
            if (s.pid != failing.Id())
                healthy = s.pid;
        }
        return healthy != 0 && ReadFileBytes(info).find("ready " + std::to_string(healthy)) != std::string::npos;
    }, 20s));
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "closed", "launched"}));

    for (WORD minute : {1, 2}) {
        dog.TickAt(At(12, minute, 0));
        EXPECT_EQ(dog.Events().size(), 3u) << "minute " << minute;
    }
    EXPECT_EQ(Starts(info).size(), 2u) << "one launch only";
    EXPECT_EQ(copy.Running(), 1);
    util::KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, healthy));
    ASSERT_TRUE(process);
    EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the healthy copy was killed";
    EXPECT_EQ(dog.Count(0), "1");
}

// A program whose manifest asks for administrator rights, which the watchdog lacks, would bring
// up the elevation prompt and hold the scan: it is not launched but journaled.
// vkprobe as admin.exe, whose only resource is a manifest that asks for administrator rights; it
// shows "Runtime Error 217".
void MakeAdminProgram(const CopiedProgram& copy)
{
    ASSERT_FALSE(copy.Path().empty());
    static const char manifest[] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)"
        R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>)"
        R"(<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>)"
        R"(</requestedPrivileges></security></trustInfo></assembly>)";
    HANDLE update = BeginUpdateResourceA(copy.Path().c_str(), TRUE);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(UpdateResourceA(update, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), 0, const_cast<char*>(manifest),
                                sizeof manifest - 1));
    ASSERT_TRUE(EndUpdateResourceA(update, FALSE));
    ASSERT_NE(app::ProgramManifest(util::FromUtf8(copy.Path())).find("requireAdministrator"), std::string::npos);
    WriteFileBytes(copy.File("admin.txt"), "Runtime Error 217");
}

TEST(Elevation, AProgramThatNeedsAdministratorRightsIsNotLaunchedWithoutThem)
{
    CopiedProgram copy("admin.exe", FixturePath("vkprobe"));
    ASSERT_NO_FATAL_FAILURE(MakeAdminProgram(copy));
    const std::string log = copy.File("admin.log");
    const auto startLines = [&] {
        const std::string text = ReadFileBytes(log);
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    };

    for (const bool elevated : {false, true}) {
        SCOPED_TRACE(elevated ? "the watchdog has the rights" : "the watchdog lacks the rights");
        ChildProcess first;
        const size_t before = startLines();
        ASSERT_TRUE(first.Start(copy.Path(), {}));
        ASSERT_TRUE(WaitFor([&] { return startLines() == before + 1 && !TopLevelWindowsOf(first.Id()).empty(); }, 20s));
        ElevationStandIn standIn(elevated);
        MainWindowFixture dog;
        dog.AddRow("Static", "error", copy.Path());

        dog.TickAt(At(12, 0, 0));

        if (elevated) {
            EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "closed", "launched"}));
            EXPECT_TRUE(WaitFor([&] { return startLines() == before + 2; }, 20s));
        } else {
            EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "closed", "launch-failed"}));
            const JournalEntry* failed = dog.Last("launch-failed");
            ASSERT_NE(failed, nullptr);
            EXPECT_NE(failed->detail.find("needs administrator"), std::string::npos) << failed->detail;
            EXPECT_FALSE(WaitFor([&] { return startLines() > before + 1; }, 2s)) << "launched all the same";
        }
        // The tip tells whoever looks at the tray which program waits for a person.
        const std::wstring needs = L"\n" + util::UiText(IDS_TIP_NEEDS_ELEVATION) + L"admin.exe";
        EXPECT_EQ(dog.form->Tray->Hint().find(needs) != std::wstring::npos, !elevated)
            << util::Utf8(dog.form->Tray->Hint());
    }
}

// "Check now" on a program that shows its signature but whose restart fails tells so, from what
// the restart did: the stop refused (the program ignores the close and outlives its kill), or the
// launch refused (it needs rights the watchdog lacks).
TEST(CheckNow, SaysWhenTheRestartFailedAfterTheSignatureWasFound)
{
    const struct {
        const char* name;
        bool refuseStop;
        std::vector<std::string> events;
    } cases[] = {
        {"the stop is refused", true, {"restart", "stop-failed"}},
        {"the launch is refused", false, {"restart", "closed", "launch-failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedProgram watched;
        CopiedProgram admin("admin.exe", FixturePath("vkprobe"));
        ChildProcess adminRunning;
        std::string path;
        if (c.refuseStop) {
            watched.Start("Runtime Error 217", true);
            path = watched.Path();
        } else {
            ASSERT_NO_FATAL_FAILURE(MakeAdminProgram(admin));
            ASSERT_TRUE(adminRunning.Start(admin.Path(), {}));
            ASSERT_TRUE(WaitFor([&] { return !TopLevelWindowsOf(adminRunning.Id()).empty(); }, 20s));
            path = admin.Path();
        }
        ElevationStandIn standIn(false);
        MainWindowFixture dog;
        std::optional<KillRefused> refused;
        if (c.refuseStop)
            refused.emplace(dog);
        const int row = dog.AddRow("Static", "error", path);

        MessageBoxCounter box;
        dog.form->Menus->CheckNowClick(row);
        dog.Settle();

        EXPECT_EQ(box.shown, 1);
        EXPECT_NE(box.text.find(L"找到特征码，但程序未能重启"), std::wstring::npos) << util::Utf8(box.text);
        EXPECT_NE(box.text.find(L"Runtime Error 217"), std::wstring::npos) << util::Utf8(box.text);
        EXPECT_EQ(dog.Events(), c.events);
    }
}

}  // namespace
