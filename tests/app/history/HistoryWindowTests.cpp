// The journal window on real journals: opened from the tray menu of the real main window, read
// back through its list views, while the watchdog writes and rotates its journal.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/ContextMenus.h"
#include "app/JournalWindow.h"
#include "app/Journal.h"
#include "app/StartAtLogon.h"
#include "tests/app/history/HistorySupport.h"
#include "tests/app/ops/OpsSupport.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Process.h"
#include "util/Handle.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

std::string JLine(const std::string& dayAndTime, const std::string& event, const std::string& program,
                  const std::string& detail = {}, const std::string& picture = {})
{
    std::string line = "2026-12-" + dayAndTime + "\t" + event + "\t" + program + "\t" + detail + "\t";
    if (!picture.empty())
        line += "\t" + picture;
    return line + "\r\n";
}

bool AppendJournal(const std::string& bytes)
{
    const util::FileHandle file(CreateFileA(MainWindowFixture::JournalFile().c_str(), FILE_APPEND_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The journal window as the tray menu opens it.
app::JournalWindow& OpenHistory(MainWindowFixture& dog)
{
    dog.form->Menus->TrayMenu->Click(app::kTrayJournal);
    return *dog.form->Journal;
}

// Types the text into the filter box, one character at a time.
void Type(app::JournalWindow& history, const std::wstring& text)
{
    history.FilterBox->SetCaption({});
    for (wchar_t c : text)
        SendMessageW(history.FilterBox->Handle(), WM_CHAR, c, 0);
}

using Events = std::vector<std::wstring>;

TEST(HistoryWindow, TheTrayItemShowsTheNewestLineFirstAndClosingLetsTheLinesGo)
{
    MainWindowFixture dog;
    ASSERT_TRUE(AppendJournal(JLine("15 08:16:00", "restart", "C:\\Server\\server.exe", "Runtime Error 217") +
                              JLine("15 08:16:03", "closed", "C:\\Server\\server.exe") +
                              JLine("15 08:16:03", "launched", "C:\\Server\\server.exe", "", "") +
                              JLine("15 09:00:00", "not-responding", "D:\\\xe5\xb7\xa5\xe5\x85\xb7\\pos.exe",
                                    "\xe9\x94\x99\xe8\xaf\xaf")));
    app::JournalWindow& history = OpenHistory(dog);
    EXPECT_TRUE(IsWindowVisible(history.Handle()));
    EXPECT_EQ(Headers(*history.LineList), (Events{L"时间", L"事件", L"程序", L"详情", L"图片"}));
    EXPECT_EQ(Headers(*history.CountList), (Events{L"程序", L"24 小时内重启", L"7 天内重启"}));
    EXPECT_EQ(ColumnOf(*history.LineList, app::kColumnEvent),
              (Events{L"not-responding", L"launched", L"closed", L"restart", L"started"}));
    // Text in UTF-16 all the way: the path shows whatever the ANSI code page.
    EXPECT_EQ(Cell(*history.LineList, 0, app::kColumnProgram), L"D:\\\u5de5\u5177\\pos.exe");
    EXPECT_EQ(Cell(*history.LineList, 0, app::kColumnDetail), L"\u9519\u8bef");
    EXPECT_EQ(Cell(*history.LineList, 0, app::kColumnTime), L"2026-12-15 09:00:00");
    EXPECT_EQ(Cell(*history.LineList, 3, app::kColumnDetail), L"Runtime Error 217");

    history.Close();
    EXPECT_FALSE(IsWindowVisible(history.Handle()));
    EXPECT_TRUE(history.History().Lines().empty()) << "a closed window keeps no lines";
    EXPECT_FALSE(history.RefreshTicker->Enabled());
    ASSERT_TRUE(AppendJournal(JLine("15 09:30:00", "manual", "C:\\Server\\server.exe")));
    OpenHistory(dog);
    EXPECT_EQ(history.LineList->RowCount(), 6);
    EXPECT_EQ(Cell(*history.LineList, 0, app::kColumnEvent), L"manual");
}

TEST(HistoryWindow, ItOpensWhileTheMainWindowIsInTheTrayOrMinimized)
{
    for (const bool minimized : {false, true}) {
        MainWindowFixture dog;
        dog.form->Show();
        if (minimized) {
            vcl::Application->Minimize();
        } else {
            // As the tray icon hides the main window: the window and the application's both.
            dog.form->Hide();
            ShowWindow(vcl::Application->Handle(), SW_HIDE);
        }
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dog.form->Handle()); })) << "minimized " << minimized;
        app::JournalWindow& history = OpenHistory(dog);
        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(history.Handle()) && !IsIconic(history.Handle()); }))
            << "minimized " << minimized;
        EXPECT_EQ(ColumnOf(*history.LineList, app::kColumnEvent), Events{L"started"}) << "minimized " << minimized;
        EXPECT_FALSE(IsWindowVisible(dog.form->Handle())) << "the main window stays away; minimized " << minimized;
        vcl::Application->Restore();
    }
}

TEST(HistoryWindow, TheWatchdogsOwnLinesShowAsTheyAreWritten)
{
    MainWindowFixture dog;
    app::JournalWindow& history = OpenHistory(dog);
    ASSERT_EQ(ColumnOf(*history.LineList, app::kColumnEvent), Events{L"started"});
    dog.form->Menus->PauseClick();
    EXPECT_TRUE(WaitFor([&] { return Cell(*history.LineList, 0, app::kColumnEvent) == L"paused"; }))
        << "the window did not show the new line";
    dog.form->Menus->PauseClick();
    EXPECT_TRUE(WaitFor([&] { return Cell(*history.LineList, 0, app::kColumnEvent) == L"resumed"; }));
    EXPECT_EQ(ColumnOf(*history.LineList, app::kColumnEvent), (Events{L"resumed", L"paused", L"started"}));
}

TEST(HistoryWindow, TheFilterKeepsTheLinesThatHoldEveryWordAndTheSelectedLineStaysSelected)
{
    MainWindowFixture dog;
    ASSERT_TRUE(AppendJournal(JLine("15 08:16:00", "restart", "C:\\Server\\server.exe", "Runtime Error 217") +
                              JLine("15 08:16:03", "launched", "C:\\Server\\server.exe") +
                              JLine("15 08:20:00", "restart", "C:\\Till\\pos.exe", "Access violation") +
                              JLine("15 08:20:03", "launched", "C:\\Till\\pos.exe")));
    app::JournalWindow& history = OpenHistory(dog);
    struct Case {
        std::wstring filter;
        Events events;
        Events programs;
    };
    const Case cases[] = {
        {L"server", {L"launched", L"restart"}, {L"C:\\Server\\server.exe", L"C:\\Server\\server.exe"}},
        {L"RESTART", {L"restart", L"restart"}, {L"C:\\Till\\pos.exe", L"C:\\Server\\server.exe"}},
        {L"pos restart", {L"restart"}, {L"C:\\Till\\pos.exe"}},
        {L"violation", {L"restart"}, {L"C:\\Till\\pos.exe"}},
        {L"nowhere", {}, {}},
        {L"", {L"launched", L"restart", L"launched", L"restart", L"started"}, {}},
    };
    for (const Case& c : cases) {
        Type(history, c.filter);
        EXPECT_EQ(ColumnOf(*history.LineList, app::kColumnEvent), c.events) << util::Utf8(c.filter);
        if (!c.programs.empty()) {
            EXPECT_EQ(ColumnOf(*history.LineList, app::kColumnProgram), c.programs) << util::Utf8(c.filter);
        }
    }

    Type(history, L"violation");
    history.LineList->SetSelected(0);
    Type(history, L"");
    EXPECT_EQ(history.LineList->Selected(), 1) << "the line picked under the filter is still the one selected";
    EXPECT_EQ(Cell(*history.LineList, history.LineList->Selected(), app::kColumnDetail), L"Access violation");
}

TEST(HistoryWindow, RestartsPerProgramAreCountedForTheLast24HoursAnd7DaysAsTheClockMoves)
{
    MainWindowFixture dog;  // now: 2026-12-15 12:00:00
    ASSERT_TRUE(AppendJournal(JLine("09 12:30:00", "not-responding", "C:\\a.exe") +
                              JLine("14 11:00:00", "manual", "C:\\a.exe") +
                              JLine("14 13:00:00", "restart", "C:\\a.exe") +
                              JLine("14 13:00:03", "launched", "C:\\a.exe") +
                              JLine("15 09:00:00", "restart", "C:\\b.exe") +
                              JLine("15 09:00:01", "backing-off", "C:\\c.exe") +
                              JLine("15 11:00:00", "restart", "C:\\a.exe")));
    app::JournalWindow& history = OpenHistory(dog);
    EXPECT_EQ(ColumnOf(*history.CountList, app::kCountsProgram), (Events{L"C:\\a.exe", L"C:\\b.exe"}));
    EXPECT_EQ(ColumnOf(*history.CountList, app::kCountsDay), (Events{L"2", L"1"}));
    EXPECT_EQ(ColumnOf(*history.CountList, app::kCountsWeek), (Events{L"4", L"1"}));

    // A day and a half later, with no new line: the counts move with the clock.
    dog.now.wDay = 17;
    history.Refresh();
    EXPECT_EQ(ColumnOf(*history.CountList, app::kCountsProgram), (Events{L"C:\\a.exe", L"C:\\b.exe"}));
    EXPECT_EQ(ColumnOf(*history.CountList, app::kCountsDay), (Events{L"0", L"0"}));
    EXPECT_EQ(ColumnOf(*history.CountList, app::kCountsWeek), (Events{L"3", L"1"}));
}

// While it lives, .png files open in a copy of the probe program, which writes down its command line
// (the suite's prefix is its own copy: the class goes with it).
class PictureViewer {
public:
    PictureViewer()
    {
        const std::wstring command = L"\"" + util::FromUtf8(probe.Path()) + L"\" \"%1\"";
        RegSetValueW(HKEY_CLASSES_ROOT, L".png", REG_SZ, L"VoktaTest.Picture", 0);
        RegSetValueW(HKEY_CLASSES_ROOT, L"VoktaTest.Picture\\shell\\open\\command", REG_SZ, command.c_str(), 0);
    }
    ~PictureViewer()
    {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"VoktaTest.Picture");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L".png");
    }
    std::string Log() const { return ReadFileBytes(probe.File("vkprobe.log")); }

    CopiedProgram probe{"vkprobe.exe", FixturePath("vkprobe")};
};

// A real double click in the middle of the row.
bool DoubleClick(const vcl::TReportView& list, int row, const std::function<bool()>& done)
{
    RECT item{};
    ListView_GetItemRect(list.Handle(), row, &item, LVIR_LABEL);
    POINT at{item.left + 10, (item.top + item.bottom) / 2};
    ClientToScreen(list.Handle(), &at);
    SetCursorPos(at.x, at.y);
    if (!WaitFor([&] {
            POINT now{};
            return GetCursorPos(&now) && now.x == at.x && now.y == at.y && WindowFromPoint(at) == list.Handle();
        }))
        return false;
    INPUT clicks[4] = {};
    for (INPUT& click : clicks)
        click.type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = clicks[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = clicks[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Wine now and then loses an injected click on a list view under load: clicked again, as a user would.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SendInput(4, clicks, sizeof(INPUT));
        if (WaitFor(done, 5s))
            return true;
    }
    return false;
}

TEST(HistoryWindow, ADoubleClickOnAPictureLineShowsThePictureInTheSystemsViewer)
{
    PictureViewer viewer;
    // The window's fixture clears the pictures folder as it starts: the picture comes after it.
    MainWindowFixture dog;
    const std::string evidence = MainWindowFixture::EvidenceFolder() + "\\";
    const std::string picture = "history_window_tests-shot.png";
    CreateDirectoryA(evidence.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(evidence + picture, "\x89PNG\r\n"));
    ASSERT_TRUE(AppendJournal(
        JLine("15 08:16:00", "restart", "C:\\a.exe", "Error", picture) +
        JLine("15 08:17:00", "restart", "C:\\b.exe", "Error", "no picture: the window was not on the screen") +
        JLine("15 08:18:00", "restart", "C:\\c.exe", "Error", "gone.png")));
    app::JournalWindow& history = OpenHistory(dog);
    ASSERT_EQ(Cell(*history.LineList, 2, app::kColumnPicture), util::FromUtf8(picture));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == history.Handle(); }));

    {
        // A viewer that cannot start shows as a box, answered here rather than waited on.
        MessageBoxCounter box;
        EXPECT_TRUE(DoubleClick(*history.LineList, 2, [&] { return !viewer.Log().empty(); }))
            << "the viewer did not start";
        EXPECT_EQ(box.shown, 0) << util::Utf8(box.text);
    }
    EXPECT_NE(viewer.Log().find(evidence + picture), std::string::npos) << viewer.Log();

    {
        MessageBoxCounter box;
        history.ShowPicture(1);
        vcl::Application->ProcessMessages();
        EXPECT_EQ(box.shown, 0) << "a line without a picture has nothing to show";
        history.ShowPicture(0);
        EXPECT_EQ(box.shown, 1) << "a picture that is not there is said to be missing";
        EXPECT_NE(box.text.find(L"gone.png"), std::wstring::npos);
    }
    const std::string log = viewer.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    DeleteFileA((evidence + picture).c_str());
    RemoveDirectoryA(evidence.c_str());
}

TEST(HistoryWindow, AJournalRotatedWhileTheWindowIsOpenShowsTheNewLineAboveTheOldOnes)
{
    for (const bool held : {false, true}) {
        MainWindowFixture dog;
        std::string full;
        for (int n = 0; full.size() < app::kJournalLimit - 120; ++n) {
            char time[16];
            std::snprintf(time, sizeof time, "14 %02d:%02d:%02d", n / 3600 % 24, n / 60 % 60, n % 60);
            full += JLine(time, "restart", "C:\\a.exe", "line " + std::to_string(n));
        }
        ASSERT_TRUE(AppendJournal(full));
        app::JournalWindow& history = OpenHistory(dog);
        ASSERT_EQ(history.LineList->RowCount(), static_cast<int>(app::kHistoryLines));
        const std::wstring lastBefore = Cell(*history.LineList, 0, app::kColumnDetail);

        // A reader that does not share the file's deletion makes the watchdog copy it instead.
        util::FileHandle reader;
        if (held)
            reader.reset(CreateFileA(MainWindowFixture::JournalFile().c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        dog.form->Menus->PauseClick();
        reader.reset();
        ASSERT_NE(ReadFileBytes(MainWindowFixture::JournalFile() + ".1").find(full), std::string::npos)
            << "the journal was not rotated; held " << held;

        EXPECT_TRUE(WaitFor([&] { return Cell(*history.LineList, 0, app::kColumnEvent) == L"paused"; }))
            << "held " << held;
        EXPECT_EQ(Cell(*history.LineList, 1, app::kColumnDetail), lastBefore) << "held " << held;
        EXPECT_EQ(history.LineList->RowCount(), static_cast<int>(app::kHistoryLines)) << "held " << held;
    }
}

TEST(HistoryWindow, AJournalWithBrokenLinesShowsTheLinesItCanRead)
{
    MainWindowFixture dog;
    ASSERT_TRUE(AppendJournal(JLine("15 08:00:01", "restart", "C:\\crlf.exe") +
                              "2026-12-15 08:00:02\trestart\tC:\\lf.exe\t\t\n"
                              "2026-12-15 08:00:03\trestart\tC:\\cr.exe\t\t\r"
                              "garbage without a time\r\n"
                              "\r\n\n" +
                              std::string(10000, 'x') + "\r\n" +
                              "2026-12-15 08:00:04\tclosed\r\n"
                              "2026-12-15 08:00:05\trestart\tC:\\\xff\xfe.exe\tcut \xe9\x94\r\n"
                              "2026-12-15 08:00:06\trestart\tC:\\nul" +
                              std::string(1, '\0') + ".exe\t\t\r\n" +
                              "2026-13-15 08:00:07\trestart\tC:\\month13.exe\t\t\r\n" +
                              JLine("15 08:00:08", "restart", "C:\\six.exe", "d", "no picture: none") +
                              "2026-12-15 08:00:09\trestart\tC:\\seven.exe\td\t\tx.png\tmore\r\n"));
    app::JournalWindow& history = OpenHistory(dog);
    EXPECT_EQ(ColumnOf(*history.LineList, app::kColumnProgram),
              (Events{L"C:\\seven.exe", L"C:\\six.exe", L"C:\\nul .exe", L"C:\\\ufffd\ufffd.exe", L"", L"C:\\cr.exe",
                      L"C:\\lf.exe", L"C:\\crlf.exe", app::OwnExePath()}));
    EXPECT_EQ(ColumnOf(*history.LineList, app::kColumnPicture),
              (Events{L"x.png", L"no picture: none", L"", L"", L"", L"", L"", L"", L""}));
    EXPECT_EQ(Cell(*history.LineList, 3, app::kColumnDetail), L"cut \ufffd");
}

}  // namespace
