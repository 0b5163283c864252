// An elevated watchdog never runs what others wrote: who a file's or folder's permissions let
// write, and what the main window does when the list is writable by others.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ListGuard.h"
#include "app/WatchList.h"
#include "inspect/PathRules.h"
#include "res/TextIds.h"
#include "tests/app/ops/OpsSupport.h"
#include "util/UiText.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

constexpr const wchar_t* kSelf = L"S-1-5-21-1-2-3-1000";

// Who an SDDL string's permissions let write, other than administrators and self.
std::optional<std::wstring> Writer(const std::wstring& sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID self = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr) ||
        !ConvertStringSidToSidW(kSelf, &self)) {
        ADD_FAILURE() << "not SDDL: " << util::Utf8(sddl);
        return std::nullopt;
    }
    std::optional<std::wstring> writer = app::WriterBesidesAdministrators(descriptor, self);
    LocalFree(self);
    LocalFree(descriptor);
    return writer;
}

TEST(ListGuard, OnlyAdministratorsSystemAndSelfMayWrite)
{
    const std::wstring installer = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    const struct {
        const char* name;
        std::wstring sddl;
        std::optional<std::wstring> writer;
    } cases[] = {
        // Left to administrators.
        {"as Program Files has it", L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)", std::nullopt},
        {"owned by self, others read", L"O:" + std::wstring(kSelf) + L"D:(A;;FA;;;SY)(A;;FA;;;" + kSelf + L")(A;;0x1200a9;;;WD)",
         std::nullopt},
        {"TrustedInstaller", L"O:" + installer + L"D:(A;;FA;;;" + installer + L")(A;;FR;;;BU)", std::nullopt},
        {"a domain's admins", L"O:BAD:(A;;FA;;;S-1-5-21-7-8-9-512)(A;;FA;;;S-1-5-21-7-8-9-519)", std::nullopt},
        {"a grant only for what a folder holds", L"O:BAD:(A;OICIIO;FA;;;BU)(A;;FR;;;BU)", std::nullopt},
        {"creator owner", L"O:BAD:(A;OICIIO;FA;;;CO)(A;;FA;;;CO)", std::nullopt},
        {"owner rights of an administrators' file", L"O:BAD:(A;;FA;;;OW)", std::nullopt},
        {"attributes and extended attributes only", L"O:BAD:(A;;0x120189;;;BU)(A;;0x110;;;AU)", std::nullopt},
        {"writing denied first", L"O:BAD:(D;;0xd0156;;;BU)(A;;FA;;;BU)", std::nullopt},
        {"writing denied to everyone first", L"O:BAD:(D;;0xd0156;;;WD)(A;;FA;;;AU)", std::nullopt},
        {"nothing granted to anyone", L"O:BAD:P", std::nullopt},
        // Others can write.
        {"Users may modify", L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", L"S-1-5-32-545"},
        {"Authenticated Users may write", L"O:BAD:(A;;FW;;;AU)", L"S-1-5-11"},
        {"Everyone may append", L"O:BAD:(A;;0x4;;;WD)", L"S-1-1-0"},
        {"INTERACTIVE may delete", L"O:BAD:(A;;SD;;;IU)", L"S-1-5-4"},
        {"Users may delete what a folder holds", L"O:BAD:(A;;0x40;;;BU)", L"S-1-5-32-545"},
        {"Users may change the permissions", L"O:BAD:(A;;WD;;;BU)", L"S-1-5-32-545"},
        {"Users may take ownership", L"O:BAD:(A;;WO;;;BU)", L"S-1-5-32-545"},
        {"Users: generic write", L"O:BAD:(A;;GW;;;BU)", L"S-1-5-32-545"},
        {"Users: generic all", L"O:BAD:(A;;GA;;;BU)", L"S-1-5-32-545"},
        {"Power Users", L"O:BAD:(A;;FA;;;PU)", L"S-1-5-32-547"},
        {"another user", L"O:BAD:(A;OICI;FA;;;S-1-5-21-1-2-3-1001)", L"S-1-5-21-1-2-3-1001"},
        {"owned by another user", L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;SY)(A;;FA;;;BA)", L"S-1-5-21-1-2-3-1001"},
        {"a denial after the grant", L"O:BAD:(A;;FA;;;BU)(D;;FA;;;BU)", L"S-1-5-32-545"},
        {"a denial for another account", L"O:BAD:(D;;FA;;;IU)(A;;FA;;;BU)", L"S-1-5-32-545"},
        {"deleting left after writing is denied", L"O:BAD:(D;;FW;;;BU)(A;;FA;;;BU)", L"S-1-5-32-545"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::wstring> writer = Writer(c.sddl);
        EXPECT_EQ(writer.has_value(), c.writer.has_value());
        if (writer && c.writer) {
            EXPECT_EQ(*writer, *c.writer);
        }
    }
    // No permissions at all (as a FAT volume has) let everyone write. Wine reads the SDDL for
    // them, NO_ACCESS_CONTROL, as nothing granted, so the descriptor is made here.
    SECURITY_DESCRIPTOR open{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_EQ(app::WriterBesidesAdministrators(&open, nullptr), std::optional<std::wstring>(L"S-1-1-0"));
}

// Lets everyone write a file or folder, as a careless copy onto a shared folder would leave it.
void LetEveryoneWrite(const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;WD)",
                                                                     SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::string name = path;
    const DWORD error =
        SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
}

void RemoveListAndJournal()
{
    SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(SuiteListFile().c_str());
    DeleteFileA(MainWindowFixture::JournalFile().c_str());
}

// The row's menu as it pops up over the first row: whether Check now and Restart now can be chosen.
std::pair<bool, bool> RowActions(MainWindowFixture& dog)
{
    bool check = false, restart = false;
    MenuPeek peek([&] {
        check = dog->Menus->RowMenu->Enabled(app::kRowCheckNow);
        restart = dog->Menus->RowMenu->Enabled(app::kRowRestartNow);
    });
    dog->Menus->ShowRowMenu(0, POINT{10, 10});
    EXPECT_TRUE(peek.seen);
    return {check, restart};
}

// A watched program shows its signature. Elevated, with a list file that everyone may write, the
// watchdog says so in its title, tip, journal, event log and metrics and checks, stops and launches
// nothing, the row's menu included; with the list its own, or without administrator rights, it
// restarts as ever.
TEST(ListGuard, AnElevatedWatchdogRunsNothingOfAListOthersCanWrite)
{
    const struct {
        const char* name;
        bool elevated;
        bool everyoneWrites;
        bool halted;
    } cases[] = {
        {"elevated, the list writable by everyone", true, true, true},
        {"elevated, the list its own", true, false, false},
        {"not elevated, the list writable by everyone", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveListAndJournal();
        // No pictures: the files are the test's, and it removes only these two.
        TempDir metrics;
        WriteFileBytes(SuiteListFile(), "[Settings]\r\nEvidence=0\r\nMetrics=" + metrics.Path() + "\r\n[Item]\r\n");
        if (c.everyoneWrites) {
            ASSERT_NO_FATAL_FAILURE(LetEveryoneWrite(SuiteListFile()));
        }
        WatchedProgram program;
        ChildProcess& first = program.Start("Runtime Error 217");
        ElevationStandIn standIn(c.elevated);
        {
            std::vector<app::EventRecord> logged;
            MainWindowFixture::Start start;
            start.filesAsTheTestLeftThem = true;
            start.eventLog = [&logged](const app::EventRecord& r) { logged.push_back(r); };
            MainWindowFixture dog(start);
            dog.AddRow("Static", "Runtime Error", program.Path(), program.RelaunchParams("calm"));
            dog->Show();

            dog.TickAt(At(12, 0, 0));

            const std::wstring unsafe = util::UiText(IDS_LIST_UNSAFE);
            EXPECT_EQ(dog->Caption().find(unsafe) != std::wstring::npos, c.halted) << util::Utf8(dog->Caption());
            EXPECT_EQ(dog->Tray->Hint().find(unsafe) != std::wstring::npos, c.halted);
            // The metrics read a halted watchdog as paused: nothing is watched.
            const std::string text = ReadFileBytes(metrics.File("voktacheck.prom"));
            EXPECT_NE(text.find(std::string("\nvoktacheck_paused ") + (c.halted ? "1" : "0") + "\n"), std::string::npos)
                << text;
            const auto [check, restart] = RowActions(dog);
            EXPECT_EQ(check, !c.halted);
            EXPECT_EQ(restart, !c.halted);
            if (c.halted) {
                const JournalEntry* line = dog.Last("unsafe-list");
                ASSERT_NE(line, nullptr);
                EXPECT_TRUE(inspect::SamePath(util::FromUtf8(line->program), util::FromUtf8(SuiteListFile()))) << line->program;
                EXPECT_EQ(line->detail, "writable by Everyone");
                // The event log has it as an error of the list file's, with the journal's columns.
                ASSERT_FALSE(logged.empty());
                EXPECT_EQ(logged.back().Strings[1], L"unsafe-list");
                EXPECT_EQ(logged.back().Id, 401);
                EXPECT_EQ(logged.back().Level, app::EventLevel::Error);
                EXPECT_EQ(app::Utf8(logged.back().Strings[3]), line->detail);
                // Nor does the row's menu reach the supervision.
                dog->Menus->CheckNowClick(0);
                dog->Menus->RestartNowClick(0);
                dog.Settle();
                EXPECT_EQ(dog.Events(), std::vector<std::string>{"unsafe-list"});
                EXPECT_TRUE(first.Running());
                EXPECT_TRUE(program.Relaunches().empty());
            } else {
                EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "closed", "launched"}));
                EXPECT_TRUE(first.WaitExit(10s));
            }
        }
        RemoveListAndJournal();
    }
}

// The title's clock, "HH:MM:SS ...", as seconds of the day; -1 before the first tick.
int TitleSeconds(HWND window)
{
    const std::string title = WindowTitle(window);
    if (title.size() < 8 || title[2] != ':' || title[5] != ':')
        return -1;
    return std::atoi(title.substr(0, 2).c_str()) * 3600 + std::atoi(title.substr(3, 2).c_str()) * 60 +
           std::atoi(title.substr(6, 2).c_str());
}

// The real program, elevated as Wine runs every program, copied into a folder everyone may write,
// watching a program that shows its signature: it says so in its title and journal, and the scan
// at second 0 of the next minute restarts nothing.
TEST(ListGuard, TheRealProgramInAFolderEveryoneCanWriteWatchesNothing)
{
    CopiedProgram copy("VoktaCheck.exe", ProgramPath());
    ASSERT_FALSE(copy.Path().empty());
    const std::string folder = copy.Path().substr(0, copy.Path().find_last_of('\\'));
    ASSERT_NO_FATAL_FAILURE(LetEveryoneWrite(folder));
    WatchedProgram program;
    ChildProcess& first = program.Start("Runtime Error 217");
    const std::string list = vktest::ListFileOf(copy.Path());
    WriteFileBytes(list, "[Settings]\r\nEvidence=0\r\n[Item]\r\nItem001=" +
                             vktest::RowValue("Static", "error", program.Path(), program.RelaunchParams("calm")) +
                             "\r\n");
    const std::string journal = vktest::JournalFileOf(list);
    ChildProcess dog;
    ASSERT_TRUE(dog.Start(copy.Path(), {}));

    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(journal).find("\tunsafe-list\t") != std::string::npos; }, 30s));
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<HWND> windows = TopLevelWindowsOf(dog.Id(), "VoktaForm");
        window = windows.empty() ? nullptr : windows.front();
        return window && TitleSeconds(window) >= 0;
    }));
    const std::string title = WindowTitle(window);
    EXPECT_TRUE(title.find("List writable by others") != std::string::npos ||
                title.find(util::Utf8(L"\u5217\u8868\u53ef\u88ab\u4ed6\u4eba\u4fee\u6539")) != std::string::npos)
        << title;
    // The ticks come in order: once the title shows a minute later, second 0 has had its scan.
    const int shown = TitleSeconds(window);
    ASSERT_TRUE(WaitFor([&] { return (TitleSeconds(window) - shown + 86400) % 86400 >= 61 - shown % 60; }, 90s));
    std::vector<std::string> events;
    for (const JournalEntry& e : ParseJournal(ReadFileBytes(journal)))
        events.push_back(e.event);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "unsafe-list"}));
    const JournalEntry unsafe = ParseJournal(ReadFileBytes(journal)).at(1);
    EXPECT_TRUE(inspect::SamePath(util::FromUtf8(unsafe.program), util::FromUtf8(folder))) << unsafe.program;
    EXPECT_EQ(unsafe.detail, "writable by Everyone");
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(program.Relaunches().empty());
    dog.Terminate();
    EXPECT_TRUE(dog.WaitExit());
}

}  // namespace
