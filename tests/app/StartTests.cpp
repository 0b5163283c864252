// The real program: started beside a list file, its window read from outside, closed, file checked.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <regex>
#include <string>

#include "common/Process.h"
#include "common/TestSupport.h"
#include "vcl/Strings.h"

namespace {

std::wstring Title(HWND w)
{
    wchar_t text[256] = {};
    GetWindowTextW(w, text, 256);
    return text;
}

HWND MainWindowOf(DWORD pid)
{
    auto windows = vktest::TopLevelWindowsOf(pid, "VoktaForm");
    return windows.empty() ? nullptr : windows.front();
}

TEST(RealStart, ShowsTheListAndTheClockAndWritesTheListAtClose)
{
    vktest::TempDir dir;
    const std::string exe = dir.File("VoktaCheck.exe");
    ASSERT_TRUE(CopyFileA((testsupport::ExeFolder() + "..\\..\\VoktaCheck.exe").c_str(), exe.c_str(), FALSE));
    const std::string rows = "Item001=1\tStatic\tError\tC:\\Server\\server.exe\t-auto\r\n"
                             "Item002=0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t\r\n";
    testsupport::WriteFileBytes(dir.File("VoktaCheck.ini"), "[Item]\r\n" + rows);

    vktest::ChildProcess program;
    ASSERT_TRUE(program.Start(exe, {}));
    HWND main = nullptr;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (main = MainWindowOf(program.Id())) && IsWindowVisible(main); }));

    // From the first tick on the title is the clock and the mode.
    const std::wregex clock(LR"(\d\d:\d\d:\d\d 监控状态)");
    ASSERT_TRUE(testsupport::WaitFor([&] { return std::regex_match(Title(main), clock); }, std::chrono::seconds(5)))
        << vcl::Narrow(Title(main));
    std::wstring first = Title(main);
    EXPECT_TRUE(testsupport::WaitFor([&] { return Title(main) != first; }, std::chrono::seconds(3)));
    EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

    HWND list = FindWindowExW(main, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);

    // The list is written at close: drop the file to see it come back.
    DeleteFileA(dir.File("VoktaCheck.ini").c_str());
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitExit(std::chrono::seconds(10)));
    EXPECT_EQ(program.ExitCode(), 0u);
    std::string written = testsupport::ReadFileBytes(dir.File("VoktaCheck.ini"));
    EXPECT_NE(written.find("[Item]"), std::string::npos);
    EXPECT_NE(written.find(rows.substr(0, rows.find("\r\n"))), std::string::npos) << written;
    EXPECT_NE(written.find("Item002=0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t"), std::string::npos) << written;
}

}  // namespace
