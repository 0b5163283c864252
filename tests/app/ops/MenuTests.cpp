// The row's context menu and the tray icon's menu, popped up for real and driven through the
// commands of their items; the Run key in the registry; the list file's sixth field and
// [Settings] section kept across a load and a save.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/ContextMenus.h"
#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "tests/app/ops/OpsSupport.h"

namespace {

using namespace vktest;
using vktest::CommandCount;
using vktest::WatchedProgram;

std::wstring RunValue()
{
    wchar_t value[1024] = {};
    // In bytes, as the registry call counts, not in characters.
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, app::kRunKey, app::kRunValue, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return L"<none>";
    return value;
}

std::wstring Title(const app::MainWindow& form) { return form.Caption(); }

TEST(RowMenu, ARightClickOnARowPopsUpItsMenuWithTheHungOptionChecked)
{
    MainWindowFixture dog;
    dog.AddRow("Static", "error", "C:\\a.exe");
    // The two rows differ in this option, so the state of the hung item tells which row the menu
    // was opened for. The value 3 is not the one the menu itself sets, so the check mark has to
    // stand for the option being there, whatever its number.
    dog.AddRowWithOptions("Static", "error", "C:\\b.exe", {}, "\thung=3");
    dog.form->Show();
    ListView_SetColumnWidth(dog.form->RowList->Handle(), 0, 40);
    std::vector<std::wstring> captions;
    bool hungChecked = false, checkEnabled = false;
    // The items are read inside the callback, while the menu is up. The first item to miss would
    // show in the comparison of the whole list further down.
    MenuPeek peek([&] {
        for (int i = 0; i < dog.form->Menus->RowMenu->Count(); ++i)
            captions.push_back(dog.form->Menus->RowMenu->Caption(i));
        hungChecked = dog.form->Menus->RowMenu->Checked(app::kRowHungOption);
        checkEnabled = dog.form->Menus->RowMenu->Enabled(app::kRowCheckNow);
    });

    // A real right button click on the second row, as the list view reports it.
    RECT item{};
    ListView_GetItemRect(dog.form->RowList->Handle(), 1, &item, LVIR_LABEL);
    // Ten pixels in and halfway down lies within the first column, which was set to 40 pixels
    // wide. The point is in the list's client coordinates until ClientToScreen turns it into the
    // screen coordinates that the pointer calls take.
    POINT at{item.left + 10, (item.top + item.bottom) / 2};
    ClientToScreen(dog.form->RowList->Handle(), &at);
    ASSERT_TRUE(vktest::WaitFor([&] { return GetForegroundWindow() == dog.form->Handle(); }));
    // The pointer reaches its place through the display server: the click must not come before it.
    SetCursorPos(at.x, at.y);
    // Injected mouse input goes to whatever window lies under the pointer, so it is not enough
    // that the pointer has arrived: the list must also be the topmost window at that point.
    ASSERT_TRUE(vktest::WaitFor([&] {
        POINT now{};
        return GetCursorPos(&now) && now.x == at.x && now.y == at.y &&
               WindowFromPoint(at) == dog.form->RowList->Handle();
    }));
    // Neither event carries a position or a move flag, so both act where the pointer already
    // stands.
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    // Wine now and then loses an injected click on a list view (about one in four under load):
    // the test clicks again, as a user would.
    for (int attempt = 0; attempt < 3 && !peek.seen; ++attempt) {
        SendInput(2, clicks, sizeof(INPUT));
        // Up to three seconds for each attempt. The loop ends as soon as a menu has been seen, so
        // a click that worked is not followed by another.
        vktest::WaitFor([&] { return peek.seen; }, 3s);
    }
    ASSERT_TRUE(peek.seen) << "no menu came up";
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"立即检查", L"立即重启", L"无响应时重启", L"内存超过 1024 MiB 时重启",
                                                   L"每天 04:00 定时重启", L"停止后重启（10 秒）"}));
    EXPECT_TRUE(hungChecked) << "the row under the pointer was not the one the menu is for";
    EXPECT_TRUE(checkEnabled);
}

TEST(RowMenu, TheHungOptionIsSwitchedWithNTwoAndKeepsTheOtherOptions)
{
    MainWindowFixture dog;
    const int row = dog.AddRowWithOptions("Static", "error", "C:\\a.exe", {}, "\tcolor=red\tseventh");
    dog.form->Menus->HungOptionClick(row);
    // The tail is everything from the tab before the sixth field on. Switching on appends
    // ";hung=2" to the options already there and leaves the seventh field alone; switching off
    // takes out the option together with its semicolon, which gives back the tail the row began
    // with.
    EXPECT_EQ(dog.form->Dog().Rows()[row].Entry.Tail, L"\tcolor=red;hung=2\tseventh");
    // Reads the option through the program's own parser as well, so that what the menu writes and
    // what the program understands cannot drift apart.
    EXPECT_EQ(app::HungScans(dog.form->Dog().Rows()[row].Entry.Tail), app::kMenuHungScans);
    dog.form->Menus->HungOptionClick(row);
    EXPECT_EQ(dog.form->Dog().Rows()[row].Entry.Tail, L"\tcolor=red\tseventh");
    // Saved with the row.
    dog.form->Menus->HungOptionClick(row);
    dog.form->Dog().Save();
    char value[2048] = {};
    GetPrivateProfileStringA("Item", "Item001", "", value, sizeof value, SuiteListFile().c_str());
    // The two tabs after the path enclose the empty parameters; the second of them is the first
    // character of the tail.
    EXPECT_EQ(std::string(value), "1\tStatic\terror\tC:\\a.exe\t\tcolor=red;hung=2\tseventh");
}

// The memory, schedule and gone items switch their option with the menu's value, keep the rest
// and save the row.
TEST(RowMenu, TheMemoryAndScheduleItemsSwitchTheirOptions)
{
    const struct {
        const char* name;
        // A pointer to the menu handler, called below with the row's index, so that one body
        // serves all three options.
        void (app::MainMenus::*click)(int);
        const char* on;
    } cases[] = {
        {"memory", &app::MainMenus::MemoryOptionClick, "\tcolor=red;memory=1024\tseventh"},
        {"daily", &app::MainMenus::DailyOptionClick, "\tcolor=red;daily=04:00\tseventh"},
        {"gone", &app::MainMenus::GoneOptionClick, "\tcolor=red;gone=10\tseventh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and row for each case, so that an option switched on by one handler is not
        // in the tail the next one starts from.
        MainWindowFixture dog;
        const int row = dog.AddRowWithOptions("Static", "error", "C:\\a.exe", {}, "\tcolor=red\tseventh");
        ((*dog.form->Menus).*c.click)(row);
        EXPECT_EQ(dog.form->Dog().Rows()[row].Entry.Tail, util::FromUtf8(c.on));
        char value[2048] = {};
        GetPrivateProfileStringA("Item", "Item001", "", value, sizeof value, SuiteListFile().c_str());
        // Save is not called here: the click itself must have written the row. The expected text
        // stops at the tab before the empty parameters because the tail brings its own leading
        // tab.
        EXPECT_EQ(std::string(value), std::string("1\tStatic\terror\tC:\\a.exe\t") + c.on) << "saved at once";
        ((*dog.form->Menus).*c.click)(row);
        EXPECT_EQ(dog.form->Dog().Rows()[row].Entry.Tail, L"\tcolor=red\tseventh");
    }
}

TEST(RowMenu, CheckNowSaysWhetherTheSignatureWasFoundAndShowsTheTextRead)
{
    WatchedProgram program;
    // The backslashes are doubled, so the program is handed the escapes spelled out as characters.
    // The message box is expected to show a real line break in their place.
    program.Start("All quiet\\r\\nsecond line");
    WatchedProgram failing;
    failing.Start("Runtime Error 217");
    MainWindowFixture dog;
    const int quiet = dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    // The signature "error" has to match the text "Runtime Error 217", so this row also relies on
    // the comparison ignoring case.
    const int loud = dog.AddRow("Static", "error", failing.Path(), failing.RelaunchParams("calm"));

    {
        // Each check has a counter of its own in its own block, so a box from the first check
        // cannot be counted for the second.
        MessageBoxCounter box;
        dog.form->Menus->CheckNowClick(quiet);
        dog.Settle();
        EXPECT_EQ(box.shown, 1);
        EXPECT_NE(box.text.find(L"未找到特征码"), std::wstring::npos) << util::Utf8(box.text);
        EXPECT_NE(box.text.find(L"All quiet\r\nsecond line"), std::wstring::npos) << util::Utf8(box.text);
        EXPECT_EQ(dog.Count(quiet), "0");
    }
    {
        MessageBoxCounter box;
        dog.form->Menus->CheckNowClick(loud);
        dog.Settle();
        EXPECT_EQ(box.shown, 1);
        EXPECT_NE(box.text.find(L"找到特征码，程序已重启"), std::wstring::npos) << util::Utf8(box.text);
        EXPECT_NE(box.text.find(L"Runtime Error 217"), std::wstring::npos);
    }
    // As at second 0: the signature found, the program was restarted.
    EXPECT_TRUE(failing.WaitRelaunches(1));
    EXPECT_EQ(dog.Count(loud), "1");
    // These three belong to the failing program. The check that found nothing leaves no event
    // behind.
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "closed", "launched"}));
    // Once the checks are over, the rows can be edited again.
    EXPECT_TRUE(dog.form->ModifyButton->Enabled() && dog.form->DeleteButton->Enabled());
}

TEST(RowMenu, RestartNowRestartsTheRowsProgramAndJournalsManual)
{
    WatchedProgram program;
    // The text does not contain the signature, so a restart can come from the menu command alone.
    // The journal then starts with "manual" where a found signature gives "restart".
    program.Start("All quiet");
    MainWindowFixture dog;
    const int row = dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));

    dog.form->Menus->RestartNowClick(row);
    dog.Settle();

    EXPECT_TRUE(program.WaitRelaunches(1));
    EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 1);
    EXPECT_EQ(dog.Count(row), "1");
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"manual", "closed", "launched"}));
}

TEST(TrayMenu, ARightClickOnTheIconPopsUpTheMenu)
{
    MainWindowFixture dog;
    std::vector<std::wstring> captions;
    MenuPeek peek([&] {
        for (int i = 0; i < dog.form->Menus->TrayMenu->Count(); ++i)
            captions.push_back(dog.form->Menus->TrayMenu->Caption(i));
    });
    // Hands the icon's window the notification a right click would bring. It is sent, not posted,
    // so the handler has run when the call returns and the result can be checked without waiting.
    SendMessageW(dog.form->Tray->MessageWindow(), tray::kTrayCallbackMessage, 0, WM_RBUTTONUP);
    ASSERT_TRUE(peek.seen);
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"显示主窗口", L"暂停监控 15 分钟", L"重启记录", L"开机自动运行",
                                                   L"退出"}));
}

TEST(TrayMenu, PauseRestsTheScanShowsInTitleAndTipAndEndsByItself)
{
    WatchedProgram program;
    // This text matches the row's signature, so a scan that ran during the pause would restart the
    // program and show up in the count.
    program.Start("Error");
    MainWindowFixture dog;
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    // Sets the clock without a tick. The pause counts from this moment: 11:59:30 plus 15 minutes
    // is 12:14:30, the time the tip and the journal must name.
    dog.now = At(11, 59, 30);
    dog.form->Menus->TrayMenu->Click(app::kTrayPause);

    EXPECT_NE(dog.form->Tray->Hint().find(L"暂停监控至 12:14:30"), std::wstring::npos)
        << util::Utf8(dog.form->Tray->Hint());
    std::wstring caption;
    MenuPeek peek([&] { caption = dog.form->Menus->TrayMenu->Caption(app::kTrayPause); });
    SendMessageW(dog.form->Tray->MessageWindow(), tray::kTrayCallbackMessage, 0, WM_RBUTTONUP);
    EXPECT_EQ(caption, L"恢复监控");

    dog.TickAt(At(12, 0, 0));
    EXPECT_EQ(Title(*dog.form), L"12:00:00 暂停状态");
    // Second 0 of the last minute within the pause: a scan would be due, and must not happen.
    dog.TickAt(At(12, 14, 0));
    EXPECT_EQ(dog.Count(0), "0") << "a paused watchdog restarted";
    EXPECT_EQ(CommandCount(program.CommandLog(), "F060"), 0);

    // The tick that falls exactly on the end already counts as after the pause. It is not at
    // second 0, so the restart waits for the scan at 12:15:00.
    dog.TickAt(At(12, 14, 30));
    EXPECT_EQ(Title(*dog.form), L"12:14:30 监控状态");
    // With the pause over, its line is gone and the tip is the bare title again.
    EXPECT_EQ(dog.form->Tray->Hint(), vcl::Application->Title());
    dog.TickAt(At(12, 15, 0));
    EXPECT_TRUE(program.WaitRelaunches(1));
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"paused", "resumed", "restart", "closed", "launched"}));
    // Entry 0 of the journal is the "started" line, which Events() leaves out, so "paused" is
    // entry 1 here but the first of the events.
    EXPECT_EQ(dog.Journal()[1].detail, "until 2026-12-15 12:14:30");
}

TEST(TrayMenu, ResumeEndsThePauseAtOnce)
{
    MainWindowFixture dog;
    dog.form->Menus->TrayMenu->Click(app::kTrayPause);
    dog.form->Menus->TrayMenu->Click(app::kTrayPause);
    // Well inside the 15 minutes, so the title can show watching again only because the second
    // click ended the pause.
    dog.TickAt(At(12, 0, 1));
    EXPECT_EQ(Title(*dog.form), L"12:00:01 监控状态");
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"paused", "resumed"}));
}

TEST(TrayMenu, StartAtLogonWritesAndRemovesTheUsersRunValue)
{
    MainWindowFixture dog;
    const std::wstring exe = vcl::Application->ExeName();
    // The test writes to the real registry of the user. It stops here if a value is already
    // present, since the clicks below would overwrite and then remove it.
    ASSERT_EQ(RunValue(), L"<none>");
    // Starts as the opposite of the first expected answer, and each later call expects the
    // opposite of the one before. A menu that does not come up leaves the old value and so fails
    // the check.
    bool checked = true;
    auto peekChecked = [&] {
        MenuPeek peek([&] { checked = dog.form->Menus->TrayMenu->Checked(app::kTrayStartAtLogon); });
        SendMessageW(dog.form->Tray->MessageWindow(), tray::kTrayCallbackMessage, 0, WM_RBUTTONUP);
        return checked;
    };
    EXPECT_FALSE(peekChecked());

    dog.form->Menus->TrayMenu->Click(app::kTrayStartAtLogon);
    // The path stands in quotes so that spaces in it do not split the command; the switch follows
    // outside them.
    EXPECT_EQ(RunValue(), L"\"" + exe + L"\" /tray");
    EXPECT_TRUE(peekChecked());

    dog.form->Menus->TrayMenu->Click(app::kTrayStartAtLogon);
    EXPECT_EQ(RunValue(), L"<none>");
    EXPECT_FALSE(peekChecked());
}

TEST(TrayMenu, ShowBringsTheHiddenWindowBackAndExitClosesAsTheCloseButtonDoes)
{
    MainWindowFixture dog;
    dog.AddRowWithOptions("Static", "error", "C:\\a.exe", {}, "\thung=2");
    dog.form->Tray->HideToTray();
    ASSERT_FALSE(IsWindowVisible(dog.form->Handle()));
    dog.form->Menus->TrayMenu->Click(app::kTrayShowMain);
    EXPECT_TRUE(vktest::WaitFor([&] { return IsWindowVisible(dog.form->Handle()) != FALSE; }));

    dog.form->Menus->TrayMenu->Click(app::kTrayExit);
    // The form object is still there after the close, but has let go of its tray icon, which is
    // how the test sees that closing went all the way through.
    EXPECT_EQ(dog.form->Tray, nullptr) << "the close ran";
    char value[2048] = {};
    GetPrivateProfileStringA("Item", "Item001", "", value, sizeof value, SuiteListFile().c_str());
    // Save was not called: closing wrote the row, options included.
    EXPECT_EQ(std::string(value), "1\tStatic\terror\tC:\\a.exe\t\thung=2") << "the list was saved";
    EXPECT_EQ(dog.Events(), std::vector<std::string>{"exited"});
}

// A visible window of another process whose title names a .log file.
BOOL CALLBACK TakeJournalViewer(HWND w, LPARAM out)
{
    char title[512] = {};
    GetWindowTextA(w, title, sizeof title);
    DWORD pid = 0;
    // The test's own journal window has the file's path in its title too, so windows of this
    // process must be passed over or the search would find that one.
    GetWindowThreadProcessId(w, &pid);
    if (std::string(title).find(".log") == std::string::npos || !IsWindowVisible(w) || pid == GetCurrentProcessId())
        return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    // Ends the enumeration at the first match; returning TRUE above moves on to the next window.
    return FALSE;
}

TEST(TrayMenu, TheJournalItemOpensTheJournalWindowWhoseButtonOpensTheFile)
{
    MainWindowFixture dog;
    dog.form->Menus->TrayMenu->Click(app::kTrayJournal);
    ASSERT_NE(dog.form->Journal, nullptr);
    EXPECT_TRUE(IsWindowVisible(dog.form->Journal->Handle()));
    EXPECT_EQ(dog.form->Journal->Caption(), L"重启记录 - " + util::FromUtf8(MainWindowFixture::JournalFile()));

    const DWORD before = GetTickCount();
    dog.form->Journal->OpenFileButton->Click();
    // Whatever program the system opens it with shows the file's name in its title.
    HWND shown = nullptr;
    EXPECT_TRUE(vktest::WaitFor(
        [&] {
            // The return value is no use here, as EnumWindows also returns FALSE when the callback
            // stops it. Whether a window was found is read from the handle, which stays null until
            // there is a match.
            EnumWindows(TakeJournalViewer, reinterpret_cast<LPARAM>(&shown));
            return shown != nullptr;
        },
        30s))
        << "nothing showed the journal within " << GetTickCount() - before << " ms";
    // The viewer was started by the system and not by the test, so it is found through its
    // window's process and ended here; otherwise it would stay open after the test.
    if (shown) {
        DWORD pid = 0;
        GetWindowThreadProcessId(shown, &pid);
        util::KernelHandle viewer(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
        TerminateProcess(viewer.get(), 0);
    }
}

// A memory limit of 4 GiB or more, which the x86 build could never see passed, is ignored there and
// the started line names it; the x64 build takes it.
TEST(ListFileOptions, AMemoryLimitTheBuildCannotSeeIsNamedWhenItStarts)
{
    // Pointer size tells the builds apart: 8 bytes on x64, 4 on x86. A 32-bit address space ends
    // at 4096 MiB, so 4095 is the largest limit that can still be passed there and 5000 is out of
    // reach.
    const bool wide = sizeof(void*) == 8;
    MainWindowFixture dog("[Item]\r\n"
                   "Item001=1\tStatic\tError\tC:\\a.exe\t\tmemory=5000\r\n"
                   "Item002=1\tStatic\tError\tC:\\b.exe\t\tmemory=4095\r\n");
    EXPECT_EQ(app::OptionValue(dog.form->Dog().Rows()[0].Entry.Tail, app::kMemoryOption),
              wide ? std::optional<int>(5000) : std::nullopt);
    EXPECT_EQ(app::OptionValue(dog.form->Dog().Rows()[1].Entry.Tail, app::kMemoryOption), 4095);
    const JournalEntry started = dog.Journal().at(0);
    EXPECT_EQ(started.event, "started");
    EXPECT_EQ(started.detail,
              wide ? "" : "ignored row option memory=5000 (the 32-bit build reads memory up to 4095 MiB)");
    // Ignoring an option does not remove it: the row keeps its text, so a save by the x86 build
    // does not lose a limit the x64 build can use.
    EXPECT_EQ(dog.form->Dog().Rows()[0].Entry.Tail, L"\tmemory=5000") << "kept as it stands";
}

TEST(ListFileOptions, TheSixthFieldAndTheSettingsSectionAreKeptAcrossLoadAndSave)
{
    // The rows cover an option the program does not know, an empty options name with a seventh
    // field after it, and a row that ends at its parameters with no sixth field.
    const std::string file = "[Item]\r\n"
                             "Item001=1\tStatic\tError\tC:\\a.exe\t-auto\thung=2;future=yes\r\n"
                             "Item002=0\tEdit\tTimeout\tC:\\b.exe\t\t;;=odd\tseventh\r\n"
                             "Item003=1\tButton\tx\tC:\\c.exe\t\r\n"
                             "[Settings]\r\n"
                             "RestartLimit=3\r\n"
                             "StableMinutes=soon\r\n"
                             "OnEvent=\"C:\\tools\\mail.exe\" -q\r\n";
    MainWindowFixture dog(file);
    EXPECT_EQ(dog.form->Dog().Rows()[0].Entry.Tail, L"\thung=2;future=yes");
    EXPECT_EQ(dog.form->Dog().Rows()[1].Entry.Tail, L"\t;;=odd\tseventh");
    // Empty, without even a tab. Saving therefore adds nothing after the parameters, and the third
    // row is written as it was read.
    EXPECT_EQ(dog.form->Dog().Rows()[2].Entry.Tail, L"");
    EXPECT_EQ(vktest::ListViewText(dog.form->RowList->Handle(), 0, 4), "-auto") << "the sixth field stays out of the parameters";
    EXPECT_EQ(dog.form->Dog().CurrentSettings().RestartLimit, 3);
    // "soon" is not a number, so the setting falls back to 60, while the text in the file is
    // expected to survive the save below.
    EXPECT_EQ(dog.form->Dog().CurrentSettings().StableMinutes, 60);
    const JournalEntry started = dog.Journal().at(0);
    EXPECT_EQ(started.event, "started");
    EXPECT_EQ(started.detail, "ignored setting StableMinutes=soon");

    dog.form->Dog().Save();
    const std::string written = vktest::ReadFileBytes(SuiteListFile());
    // Each row is looked for by itself, so the test does not fix where the sections stand in the
    // file. The settings are one piece, so their order and their line ends must be kept.
    for (const char* line : {"Item001=1\tStatic\tError\tC:\\a.exe\t-auto\thung=2;future=yes\r\n",
                             "Item002=0\tEdit\tTimeout\tC:\\b.exe\t\t;;=odd\tseventh\r\n",
                             "Item003=1\tButton\tx\tC:\\c.exe\t\r\n", "[Settings]\r\nRestartLimit=3\r\n"
                                                                       "StableMinutes=soon\r\n"
                                                                       "OnEvent=\"C:\\tools\\mail.exe\" -q\r\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n---\n" << written;
}

}  // namespace
