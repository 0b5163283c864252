// The real program: started beside a list file, its window read from outside, closed, file checked.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <tlhelp32.h>

#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/Alert.h"
#include "app/OneWatchdog.h"
#include "app/Settings.h"
#include "app/WatchList.h"
#include "res/TextIds.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Handle.h"
#include "util/Strings.h"
#include "util/UiText.h"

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

// The title: the clock and the mode, in the user's language.
std::wregex ClockTitle()
{
    const std::wstring mode = util::UiText(IDS_MODE_WATCHING, app::ChooseUiLanguage({}, GetUserDefaultUILanguage()));
    return std::wregex(LR"(\d\d:\d\d:\d\d )" + mode);
}

TEST(RealStart, ShowsTheListAndTheClockAndWritesTheListAtClose)
{
    const vktest::CopiedProgram copy("VoktaCheck.exe", vktest::ProgramPath());
    const std::string& exe = copy.Path();
    ASSERT_FALSE(exe.empty());
    const std::string listFile = vktest::ListFileOf(exe);
    const std::string rows = "Item001=1\tStatic\tError\tC:\\Server\\server.exe\t-auto\r\n"
                             "Item002=0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t\r\n";
    vktest::WriteFileBytes(listFile, "[Item]\r\n" + rows);

    vktest::ChildProcess program;
    ASSERT_TRUE(program.Start(exe, {}));
    HWND main = nullptr;
    ASSERT_TRUE(vktest::WaitFor([&] { return (main = MainWindowOf(program.Id())) && IsWindowVisible(main); }));

    // From the first tick on the title is the clock and the mode, in the user's language.
    const std::wregex clock = ClockTitle();
    ASSERT_TRUE(vktest::WaitFor([&] { return std::regex_match(Title(main), clock); }, std::chrono::seconds(5)))
        << util::Utf8(Title(main));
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
    std::string ListFile() const { return vktest::ListFileOf(Exe()); }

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
// The window shows whole: its title is there when it first becomes visible, though the clock's
// first tick comes about a second later.
TEST(RealStart, TheWindowHasItsTitleWhenItFirstShows)
{
    const vktest::CopiedProgram copy("VoktaCheck.exe", vktest::ProgramPath());
    ASSERT_FALSE(copy.Path().empty());
    vktest::WriteFileBytes(vktest::ListFileOf(copy.Path()), "[Item]\r\n");
    vktest::ChildProcess program;
    ASSERT_TRUE(program.Start(copy.Path(), {}));
    HWND main = nullptr;
    std::wstring first;
    // The title is read in the same look that first finds the window visible.
    ASSERT_TRUE(vktest::WaitFor(
        [&] {
            if (!(main = MainWindowOf(program.Id())) || !IsWindowVisible(main))
                return false;
            first = Title(main);
            return true;
        },
        30s));
    EXPECT_TRUE(std::regex_match(first, ClockTitle())) << util::Utf8(first);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitExit(10s));
}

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

// A first copy that hangs holds the list: a second start waits for it to let go, and leaves
// when the wait ends without it.
TEST(OneWatchdog, SecondStartLeavesAfterItsWaitWhenTheFirstHangs)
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
    EXPECT_TRUE(second.WaitExit(45s));
    std::printf("the second start left after %lu ms\n", GetTickCount() - start);
    EXPECT_EQ(vktest::TopLevelWindowsOf(second.Id(), "VoktaForm").size(), 0u);
    EXPECT_EQ(vktest::ReadFileBytes(copy.ListFile()), before);

    SuspendThreads(first.Id(), false);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitExit(10s));
}

TEST(OneWatchdog, ClaimNamesFollowTheFolderAndIgnoreTheCaseOfTheName)
{
    const app::FileIdentity tools{0x1234, 0, 0x55}, other{0x1234, 0, 0x56};
    // One folder reached by two paths (a link, a mapped drive) has one identity.
    EXPECT_EQ(app::ListClaimName(L"C:\\Tools\\VoktaCheck.ini", tools), app::ListClaimName(L"Z:\\link\\voktacheck.INI", tools));
    EXPECT_NE(app::ListClaimName(L"C:\\Tools\\VoktaCheck.ini", tools), app::ListClaimName(L"C:\\Tools\\VoktaCheck.ini", other));
    EXPECT_NE(app::ListClaimName(L"C:\\Tools\\VoktaCheck.ini", tools), app::ListClaimName(L"C:\\Tools\\Vokta.ini", tools));
    // A folder without an identity: the path, case ignored.
    EXPECT_EQ(app::ListClaimName(L"C:\\Tools\\VoktaCheck.ini", std::nullopt),
              app::ListClaimName(L"c:\\tools\\voktacheck.INI", std::nullopt));
    EXPECT_NE(app::ListClaimName(L"C:\\Tools\\VoktaCheck.ini", std::nullopt),
              app::ListClaimName(L"C:\\Other\\VoktaCheck.ini", std::nullopt));
    for (const auto& folder : {std::optional<app::FileIdentity>(tools), std::optional<app::FileIdentity>()}) {
        EXPECT_EQ(app::ListClaimName(L"C:\\Tools\\VoktaCheck.ini", folder).find(L'\\', 6), std::wstring::npos)
            << "no backslash after the namespace";
    }
    EXPECT_EQ(app::ListLockFileOf(L"C:\\Tools\\VoktaCheck.ini"), L"C:\\Tools\\VoktaCheck.lock");
}

// A link to the folder that holds the exe, beside that folder; removed when the object goes.
class FolderLink {
public:
    explicit FolderLink(const std::string& exe)
        : folder_(exe.substr(0, exe.find_last_of('\\'))),
          link_(folder_, folder_ + "-link"),
          exe_(folder_ + "-link" + exe.substr(exe.find_last_of('\\')))
    {
    }

    // The exe reached through the link; empty until the link is there.
    std::string Exe() const { return GetFileAttributesA(exe_.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : exe_; }

private:
    std::string folder_;
    vktest::UnixLink link_;
    std::string exe_;
};

TEST(OneWatchdog, ASecondStartThroughALinkToTheFolderWakesTheFirst)
{
    Copy copy;
    const FolderLink link(copy.Exe());
    ASSERT_TRUE(vktest::WaitFor([&] { return !link.Exe().empty(); })) << "no link to the folder";
    ASSERT_FALSE(vktest::ReadFileBytes(vktest::ListFileOf(link.Exe())).empty());
    vktest::ChildProcess first;
    HWND main = StartShown(first, copy.Exe());
    ASSERT_NE(main, nullptr);
    const std::string before = vktest::ReadFileBytes(copy.ListFile());

    vktest::ChildProcess second;
    ASSERT_TRUE(second.Start(link.Exe(), {}));
    ASSERT_TRUE(second.WaitExit(15s)) << "a second watchdog runs on the list";
    EXPECT_EQ(vktest::TopLevelWindowsOf(second.Id(), "VoktaForm").size(), 0u);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(vktest::ReadFileBytes(copy.ListFile()), before);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitExit(10s));
}

// The texts of a window's static children, one per line: what a message box says.
std::wstring StaticTexts(HWND window)
{
    std::wstring texts;
    for (HWND child = FindWindowExW(window, nullptr, L"Static", nullptr); child;
         child = FindWindowExW(window, child, L"Static", nullptr)) {
        wchar_t text[1024] = {};
        GetWindowTextW(child, text, 1024);
        texts += std::wstring(text) + L"\n";
    }
    return texts;
}

// The message box the program shows, once it shows; null when none came.
HWND ShownBoxOf(const vktest::ChildProcess& program)
{
    HWND box = nullptr;
    vktest::WaitFor([&] {
        const std::vector<HWND> boxes = vktest::TopLevelWindowsOf(program.Id(), "#32770");
        box = boxes.empty() ? nullptr : boxes.front();
        return box && IsWindowVisible(box);
    }, 20s);
    return box;
}

std::wstring OwnName(BOOL(WINAPI* query)(LPWSTR, LPDWORD))
{
    wchar_t name[260] = {};
    DWORD length = 260;
    query(name, &length);
    return name;
}

TEST(OneWatchdog, TheLockFileSaysWhoHoldsTheList)
{
    Copy copy;
    vktest::ChildProcess first;
    HWND main = StartShown(first, copy.Exe());
    ASSERT_NE(main, nullptr);

    const std::optional<app::ListHolder> holder = app::ReadListHolder(util::FromUtf8(vktest::ListLockFileOf(copy.ListFile())));
    ASSERT_TRUE(holder.has_value()) << "the lock file cannot be read while the watchdog holds it";
    EXPECT_EQ(holder->User, OwnName(GetUserNameW));
    EXPECT_EQ(holder->Machine, OwnName(GetComputerNameW));
    // Read, never taken: the claim is still the first copy's.
    const util::FileHandle write(CreateFileA(vktest::ListLockFileOf(copy.ListFile()).c_str(), GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(write) << "others may write into the claim";

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitExit(10s));
}

TEST(OneWatchdog, HolderTextsReadBackAsWritten)
{
    const struct {
        const char* text;
        bool valid;
        const wchar_t* user;
        const wchar_t* machine;
    } cases[] = {
        {"alice\tKIOSK-7", true, L"alice", L"KIOSK-7"},
        {"\xE7\x8E\x8B\xE8\x8A\xB3\tLINE-2", true, L"\u738B\u82B3", L"LINE-2"},
        {"", false, L"", L""},
        {"alice", false, L"", L""},
        {"\tKIOSK-7", false, L"", L""},
        {"alice\t", false, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<app::ListHolder> holder = app::ParseListHolder(c.text);
        ASSERT_EQ(holder.has_value(), c.valid);
        if (!holder)
            continue;
        EXPECT_EQ(holder->User, c.user);
        EXPECT_EQ(holder->Machine, c.machine);
        EXPECT_EQ(app::FormatListHolder(*holder), c.text);
    }
}

// A watchdog in another session holds the list: its claim is there, but no window of it can be
// reached from this session. A later start names who holds it and leaves the file alone. The
// other session is stood in for by a lock file held as a watchdog holds it, with no watchdog.
TEST(OneWatchdog, AStartFindingTheListHeldInAnotherSessionSaysWhoAndLeaves)
{
    Copy copy;
    const std::string before = vktest::ReadFileBytes(copy.ListFile());
    const std::string holder = app::FormatListHolder({L"alice", L"KIOSK-7"});
    const util::FileHandle lock(CreateFileA(vktest::ListLockFileOf(copy.ListFile()).c_str(),
                                            GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                            CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(lock);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(lock.get(), holder.data(), static_cast<DWORD>(holder.size()), &written, nullptr));

    vktest::ChildProcess second;
    ASSERT_TRUE(second.Start(copy.Exe(), {}));
    const HWND box = ShownBoxOf(second);
    ASSERT_NE(box, nullptr) << "no message box";
    const std::wstring text = StaticTexts(box);
    EXPECT_NE(text.find(L"alice"), std::wstring::npos) << util::Utf8(text);
    EXPECT_NE(text.find(L"KIOSK-7"), std::wstring::npos) << util::Utf8(text);
    EXPECT_NE(text.find(util::FromUtf8(copy.ListFile())), std::wstring::npos) << util::Utf8(text);
    EXPECT_EQ(vktest::TopLevelWindowsOf(second.Id(), "VoktaForm").size(), 0u);

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(second.WaitExit(10s));
    EXPECT_EQ(vktest::ReadFileBytes(copy.ListFile()), before);
    EXPECT_EQ(vktest::ReadFileBytes(vktest::JournalFileOf(copy.ListFile())), "") << "the journal is the holder's";
}

// A lock file that nobody holds but this start cannot open is no holder: the start says the file
// cannot be opened, where it is and why, and leaves.
TEST(OneWatchdog, ALockFileThatCannotBeOpenedIsNamedWithTheReasonNotTakenForAHolder)
{
    const struct {
        const char* name;
        bool folder;  // else a read-only file that names a holder
    } cases[] = {{"a read-only file", false}, {"a folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Copy copy;
        const std::string lock = vktest::ListLockFileOf(copy.ListFile());
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryA(lock.c_str(), nullptr));
        } else {
            ASSERT_TRUE(vktest::WriteFileBytes(lock, app::FormatListHolder({L"alice", L"KIOSK-7"})));
            ASSERT_TRUE(SetFileAttributesA(lock.c_str(), FILE_ATTRIBUTE_READONLY));
            // Wine run as root writes a read-only file all the same: nothing to show there.
            if (util::FileHandle(CreateFileA(lock.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))) {
                SetFileAttributesA(lock.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(lock.c_str());
                continue;
            }
        }

        vktest::ChildProcess start;
        ASSERT_TRUE(start.Start(copy.Exe(), {}));
        const HWND box = ShownBoxOf(start);
        ASSERT_NE(box, nullptr) << "no message box";
        const std::wstring text = StaticTexts(box);
        EXPECT_NE(text.find(util::UiText(IDS_LOCK_UNOPENABLE, app::ChooseUiLanguage({}, GetUserDefaultUILanguage()))), std::wstring::npos) << util::Utf8(text);
        EXPECT_NE(text.find(util::FromUtf8(lock)), std::wstring::npos) << util::Utf8(text);
        EXPECT_NE(text.find(app::SystemErrorText(ERROR_ACCESS_DENIED)), std::wstring::npos) << util::Utf8(text);
        EXPECT_EQ(text.find(L"alice"), std::wstring::npos) << "taken for a holder";
        EXPECT_EQ(vktest::TopLevelWindowsOf(start.Id(), "VoktaForm").size(), 0u);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(start.WaitExit(10s));

        if (c.folder) {
            EXPECT_TRUE(RemoveDirectoryA(lock.c_str()));
        } else {
            SetFileAttributesA(lock.c_str(), FILE_ATTRIBUTE_NORMAL);
            EXPECT_TRUE(DeleteFileA(lock.c_str()));
        }
    }
}

TEST(OneWatchdog, AClaimLeftByAKilledWatchdogBlocksNoStart)
{
    Copy copy;
    vktest::ChildProcess killed;
    ASSERT_NE(StartShown(killed, copy.Exe()), nullptr);
    killed.Terminate();
    ASSERT_TRUE(killed.WaitExit());
    EXPECT_TRUE(vktest::WaitFor([&] {
        return GetFileAttributesA(vktest::ListLockFileOf(copy.ListFile()).c_str()) == INVALID_FILE_ATTRIBUTES;
    })) << "the lock file outlived the watchdog";

    vktest::ChildProcess next;
    HWND main = StartShown(next, copy.Exe());
    ASSERT_NE(main, nullptr) << "the next start did not run";
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(next.WaitExit(10s));
}

// The watchdog's own lines of the journal beside the list: started and exited, in order.
std::vector<std::string> OwnEvents(const std::string& listFile)
{
    std::vector<std::string> events;
    const std::string text = vktest::ReadFileBytes(vktest::JournalFileOf(listFile));
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t tab = line.find('\t');
        const std::string event = tab == std::string::npos ? "" : line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        if (event == "started" || event == "exited")
            events.push_back(event);
        at = end + 2;
    }
    return events;
}

// A start that comes while the copy before it does not answer waits; when that copy closes,
// the start runs in its place.
TEST(OneWatchdog, AStartWhileTheCopyBeforeIsClosingWaitsAndRuns)
{
    Copy copy;
    vktest::ChildProcess first;
    HWND main = StartShown(first, copy.Exe());
    ASSERT_NE(main, nullptr);
    SuspendThreads(first.Id(), true);

    vktest::ChildProcess second;
    ASSERT_TRUE(second.Start(copy.Exe(), {}));
    EXPECT_FALSE(vktest::WaitFor(
        [&] { return !second.Running() || !vktest::TopLevelWindowsOf(second.Id(), "VoktaForm").empty(); }, 3s))
        << "the second start neither waited nor left";
    // The close comes before the wake the second start sent while the first did not answer.
    PostMessageW(main, WM_CLOSE, 0, 0);
    SuspendThreads(first.Id(), false);
    ASSERT_TRUE(first.WaitExit(10s));

    HWND next = nullptr;
    ASSERT_TRUE(vktest::WaitFor([&] { return (next = MainWindowOf(second.Id())) && IsWindowVisible(next); }, 40s))
        << "nothing runs after the close";
    // The started line follows the window's showing.
    const std::vector<std::string> expected{"started", "exited", "started"};
    vktest::WaitFor([&] { return OwnEvents(copy.ListFile()) == expected; });
    EXPECT_EQ(OwnEvents(copy.ListFile()), expected);
    PostMessageW(next, WM_CLOSE, 0, 0);
    EXPECT_TRUE(second.WaitExit(10s));
}

// A close followed at once by a start, again and again: each time one watchdog runs after it.
TEST(OneWatchdog, ACloseFollowedAtOnceByAStartAlwaysLeavesOneRunning)
{
    Copy copy;
    constexpr int kTrials = 5;
    std::vector<vktest::ChildProcess> copies(kTrials + 1);
    HWND main = StartShown(copies[0], copy.Exe());
    ASSERT_NE(main, nullptr);
    for (int i = 1; i <= kTrials; ++i) {
        SCOPED_TRACE(i);
        PostMessageW(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(copies[i].Start(copy.Exe(), {}));
        ASSERT_TRUE(copies[i - 1].WaitExit(10s));
        ASSERT_TRUE(vktest::WaitFor([&] { return (main = MainWindowOf(copies[i].Id())) && IsWindowVisible(main); }, 40s))
            << "nothing runs after the close";
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kTrials; ++i)
        expected.insert(expected.end(), {"started", "exited"});
    expected.push_back("started");
    // The started line follows the window's showing.
    vktest::WaitFor([&] { return OwnEvents(copy.ListFile()) == expected; });
    EXPECT_EQ(OwnEvents(copy.ListFile()), expected);
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(copies[kTrials].WaitExit(10s));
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
