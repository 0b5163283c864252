// The real program: started beside a list file, its window read from outside, closed, file checked.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <tlhelp32.h>

#include <cstdio>
#include <regex>
#include <string>

#include "app/OneWatchdog.h"
#include "app/WatchList.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Handle.h"
#include "vcl/Strings.h"

namespace {

using namespace std::chrono_literals;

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
    const vktest::CopiedProgram copy("VoktaCheck.exe", vktest::ProgramPath());
    const std::string& exe = copy.Path();
    ASSERT_FALSE(exe.empty());
    const std::string listFile = app::ListFileOf(exe);
    const std::string rows = "Item001=1\tStatic\tError\tC:\\Server\\server.exe\t-auto\r\n"
                             "Item002=0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t\r\n";
    vktest::WriteFileBytes(listFile, "[Item]\r\n" + rows);

    vktest::ChildProcess program;
    ASSERT_TRUE(program.Start(exe, {}));
    HWND main = nullptr;
    ASSERT_TRUE(vktest::WaitFor([&] { return (main = MainWindowOf(program.Id())) && IsWindowVisible(main); }));

    // From the first tick on the title is the clock and the mode.
    const std::wregex clock(LR"(\d\d:\d\d:\d\d 监控状态)");
    ASSERT_TRUE(vktest::WaitFor([&] { return std::regex_match(Title(main), clock); }, std::chrono::seconds(5)))
        << vcl::Narrow(Title(main));
    std::wstring first = Title(main);
    EXPECT_TRUE(vktest::WaitFor([&] { return Title(main) != first; }, std::chrono::seconds(3)));
    EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);

    HWND list = FindWindowExW(main, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);

    // The list is written at close: drop the file to see it come back.
    DeleteFileA(listFile.c_str());
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitExit(std::chrono::seconds(10)));
    EXPECT_EQ(program.ExitCode(), 0u);
    std::string written = vktest::ReadFileBytes(listFile);
    EXPECT_NE(written.find("[Item]"), std::string::npos);
    EXPECT_NE(written.find(rows.substr(0, rows.find("\r\n"))), std::string::npos) << written;
    EXPECT_NE(written.find("Item002=0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t"), std::string::npos) << written;
}

// A copy of the real program in a folder of its own, beside a list file.
class Copy {
public:
    explicit Copy(const std::string& list = "[Item]\r\nItem001=1\tStatic\tError\tC:\\Server\\server.exe\t\r\n")
    {
        vktest::WriteFileBytes(ListFile(), list);
    }
    const std::string& Exe() const noexcept { return copy_.Path(); }
    std::string ListFile() const { return app::ListFileOf(Exe()); }

private:
    vktest::CopiedProgram copy_{"VoktaCheck.exe", vktest::ProgramPath()};
};

// Starts exe and waits for its main window to show.
HWND StartShown(vktest::ChildProcess& program, const std::string& exe)
{
    HWND main = nullptr;
    if (!program.Start(exe, {}))
        return nullptr;
    vktest::WaitFor([&] { return (main = MainWindowOf(program.Id())) && IsWindowVisible(main); }, 20s);
    return main;
}

FILETIME LastWrite(const std::string& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The first copy hides in the tray; a second start with the same list (spelled in other case)
// brings it back to the front and leaves without touching the file.
TEST(OneWatchdog, SecondStartWakesTheFirstAndLeaves)
{
    Copy copy;
    vktest::ChildProcess first;
    HWND main = StartShown(first, copy.Exe());
    ASSERT_NE(main, nullptr);
    // Run minimized (the box without text at 176, 50 of the bottom panel), then minimize: the
    // window goes to the tray.
    HWND showMin = nullptr;
    for (HWND panel = FindWindowExW(main, nullptr, nullptr, nullptr); panel && !showMin;
         panel = FindWindowExW(main, panel, nullptr, nullptr)) {
        for (HWND c = FindWindowExW(panel, nullptr, L"Button", nullptr); c; c = FindWindowExW(panel, c, L"Button", nullptr)) {
            if (GetWindowTextLengthW(c) == 0) {
                RECT r;
                GetWindowRect(c, &r);
                POINT p{r.left, r.top};
                ScreenToClient(panel, &p);
                if (p.x == 176)
                    showMin = c;
            }
        }
    }
    ASSERT_NE(showMin, nullptr);
    SendMessageW(showMin, BM_CLICK, 0, 0);
    SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(vktest::WaitFor([&] { return !IsWindowVisible(main); }));
    const std::string before = vktest::ReadFileBytes(copy.ListFile());
    const FILETIME written = LastWrite(copy.ListFile());

    std::string otherCase = copy.Exe();
    CharUpperBuffA(otherCase.data(), static_cast<DWORD>(otherCase.size()));
    vktest::ChildProcess second;
    ASSERT_TRUE(second.Start(otherCase, {}));
    ASSERT_TRUE(second.WaitExit(10s));
    EXPECT_EQ(second.ExitCode(), 0u);

    EXPECT_TRUE(vktest::WaitFor([&] { return IsWindowVisible(main) && GetForegroundWindow() == main; }))
        << "the first copy did not come to the front";
    EXPECT_EQ(vktest::TopLevelWindowsOf(second.Id(), "VoktaForm").size(), 0u);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(vktest::ReadFileBytes(copy.ListFile()), before);
    EXPECT_TRUE(SameTime(LastWrite(copy.ListFile()), written));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitExit(10s));
}

TEST(OneWatchdog, CopiesWithOtherListsRunSideBySide)
{
    Copy one, two;
    vktest::ChildProcess a, b;
    ASSERT_NE(StartShown(a, one.Exe()), nullptr);
    ASSERT_NE(StartShown(b, two.Exe()), nullptr);
    EXPECT_TRUE(a.Running());
    EXPECT_TRUE(b.Running());
    PostMessageW(MainWindowOf(a.Id()), WM_CLOSE, 0, 0);
    PostMessageW(MainWindowOf(b.Id()), WM_CLOSE, 0, 0);
    EXPECT_TRUE(a.WaitExit(10s) && b.WaitExit(10s));
}

// A log-off as the system gives it to the real program: the question is answered yes, and the
// list is on disk when the end-session message returns, though the program was never closed.
TEST(SessionEnd, TheRealProgramWritesItsListBeforeTheSessionEnds)
{
    Copy copy;
    vktest::ChildProcess program;
    HWND main = StartShown(program, copy.Exe());
    ASSERT_NE(main, nullptr);
    // Gone from the disk, the list can only come back from the program's own rows.
    const std::string rows = vktest::ReadFileBytes(copy.ListFile());
    ASSERT_TRUE(DeleteFileA(copy.ListFile().c_str()));

    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000, &answer));
    EXPECT_EQ(answer, TRUE);
    EXPECT_EQ(GetFileAttributesA(copy.ListFile().c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000, &answer));
    EXPECT_EQ(vktest::ReadFileBytes(copy.ListFile()), rows);
    EXPECT_TRUE(program.Running()) << "ending the program is the system's part";
}

// Suspends or resumes every thread of a process: a first copy that answers nothing.
void SuspendThreads(DWORD processId, bool suspend)
{
    util::SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        util::KernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
        if (thread)
            suspend ? SuspendThread(thread.get()) : ResumeThread(thread.get());
    }
}

TEST(OneWatchdog, SecondStartLeavesWithinSecondsWhenTheFirstHangs)
{
    Copy copy;
    vktest::ChildProcess first;
    HWND main = StartShown(first, copy.Exe());
    ASSERT_NE(main, nullptr);
    const std::string before = vktest::ReadFileBytes(copy.ListFile());
    SuspendThreads(first.Id(), true);

    vktest::ChildProcess second;
    const DWORD start = GetTickCount();
    ASSERT_TRUE(second.Start(copy.Exe(), {}));
    EXPECT_TRUE(second.WaitExit(15s));
    std::printf("the second start left after %lu ms\n", GetTickCount() - start);
    EXPECT_EQ(vktest::TopLevelWindowsOf(second.Id(), "VoktaForm").size(), 0u);
    EXPECT_EQ(vktest::ReadFileBytes(copy.ListFile()), before);

    SuspendThreads(first.Id(), false);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitExit(10s));
}

TEST(OneWatchdog, ClaimNamesIgnoreCaseButNotTheFolder)
{
    EXPECT_EQ(app::ListClaimName("C:\\Tools\\VoktaCheck.ini"), app::ListClaimName("c:\\tools\\voktacheck.INI"));
    EXPECT_NE(app::ListClaimName("C:\\Tools\\VoktaCheck.ini"), app::ListClaimName("C:\\Other\\VoktaCheck.ini"));
    EXPECT_NE(app::ListClaimName("C:\\Tools\\VoktaCheck.ini"), app::ListClaimName("C:\\Tools\\Vokta.ini"));
    EXPECT_EQ(app::ListClaimName("C:\\Tools\\VoktaCheck.ini").find(L'\\', 6), std::wstring::npos)
        << "no backslash after the namespace";
}

// Wine's own override for one exe and one library, as WINEDLLOVERRIDES would give it to every
// process: "native,builtin" takes a copy found on the search path before the system's.
class PreferNative {
public:
    PreferNative(const std::string& exeName, const std::string& library)
        : key_("Software\\Wine\\AppDefaults\\" + exeName + "\\DllOverrides"), library_(library)
    {
        HKEY opened = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                            nullptr) == ERROR_SUCCESS) {
            const util::RegKey key(opened);
            static const char order[] = "native,builtin";
            RegSetValueExA(key.get(), library.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
        }
    }
    ~PreferNative()
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_SET_VALUE, &opened) == ERROR_SUCCESS) {
            const util::RegKey key(opened);
            RegDeleteValueA(key.get(), library_.c_str());
        }
    }
    PreferNative(const PreferNative&) = delete;
    PreferNative& operator=(const PreferNative&) = delete;

private:
    std::string key_, library_;
};

// A library of the name of one that the program or the libraries it loads use, planted beside
// the exe, is not loaded, even where the system would take a planted copy before its own.
TEST(PlantedLibrary, IsNotLoaded)
{
    for (const char* name : {"uxtheme", "comctl32", "comdlg32"}) {
        SCOPED_TRACE(name);
        Copy copy;
        const std::string folder = copy.Exe().substr(0, copy.Exe().find_last_of('\\') + 1);
        const std::string planted = folder + name + ".dll";
        ASSERT_TRUE(CopyFileA((vktest::ExeFolder() + "vkplant.dll").c_str(), planted.c_str(), FALSE));
        PreferNative preferNative("VoktaCheck.exe", name);
        vktest::ChildProcess program;
        HWND main = StartShown(program, copy.Exe());
        ASSERT_NE(main, nullptr) << "the program did not start";

        EXPECT_EQ(vktest::ReadFileBytes(planted + ".loaded"), "") << "the planted library was loaded";
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.WaitExit(10s));
        DeleteFileA((planted + ".loaded").c_str());
        DeleteFileA(planted.c_str());
    }
}

}  // namespace
