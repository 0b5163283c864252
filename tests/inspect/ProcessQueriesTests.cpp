// Process queries on real processes: paths, check and kill mode, the 9x method, "unknown".
#include <gtest/gtest.h>

#include "inspect/CrashReports.h"
#include "tests/inspect/InspectSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;
using inspect::ProcessMode;

using util::FromUtf8;

std::wstring OwnExePath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

std::wstring FileNameOf(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

TEST(GetProcessPath, GivesTheExecutableOfARunningProcess)
{
    EXPECT_EQ(inspect::GetProcessPath(::GetCurrentProcessId()), OwnExePath());
    EXPECT_EQ(inspect::GetProcessExePath(::GetCurrentProcessId()), OwnExePath());

    Fixture fixture({"--window", "Path"});
    ASSERT_TRUE(fixture.Ready());
    EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(fixture.Id()), FromUtf8(fixture.Exe())))
        << inspect::GetProcessPath(fixture.Id());
    EXPECT_TRUE(inspect::SamePath(inspect::GetProcessImagePath(fixture.Id()), FromUtf8(fixture.Exe())))
        << inspect::GetProcessImagePath(fixture.Id());
}

TEST(GetProcessPath, GivesUnknownForAProcessThatHasEnded)
{
    Fixture fixture({"--window", "Gone"});
    ASSERT_TRUE(fixture.Ready());
    const DWORD id = fixture.Id();
    fixture.Process().Terminate();
    ASSERT_TRUE(fixture.Process().WaitExit());
    fixture.Process().Close();

    // The system may let go of an ended process a moment after its last handle.
    EXPECT_TRUE(vktest::WaitFor([&] { return inspect::GetProcessPath(id) == L"unknown"; }));
    EXPECT_EQ(inspect::GetProcessPath(id), L"unknown");
    EXPECT_EQ(inspect::GetProcessPath9x(id), L"unknown");
    EXPECT_EQ(inspect::GetProcessImagePath(id), L"unknown");
}

// A program in a folder whose name holds a non-ASCII letter, so that both foldings can be seen.
class PathCase : public testing::Test {
protected:
    void SetUp() override
    {
        exe_ = FromUtf8(copy_.Path());
        ASSERT_FALSE(exe_.empty());
        fixture_.emplace(std::vector<std::string>{"--window", "Case", "--child", "Static", "case"}, copy_.Path());
        ASSERT_TRUE(fixture_->Ready());
    }

    CopiedProgram copy_{"WatchÄ\\Server.exe"};
    std::wstring exe_;
    std::optional<Fixture> fixture_;  // ends before the copy goes
};

TEST_F(PathCase, LettersFoldInAnyScriptAndNothingElseDoes)
{
    const auto with = [&](const std::wstring& letter) {
        std::wstring path = exe_;
        return path.replace(path.find(L"Ä"), std::wstring(L"Ä").size(), letter);
    };

    const struct {
        std::wstring path;
        bool found;
    } cases[] = {
        {exe_, true},
        {AsciiUpper(exe_), true},
        {with(L"ä"), true},
        {AsciiUpper(with(L"ä")), true},
        {with(L"A"), false},
        {with(L"Ａ"), false},  // full width
        {with(L"?"), false},
        {exe_ + L" ", false},
        {FileNameOf(exe_), false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inspect::FindOrKillProcess(c.path, ProcessMode::Check), c.found) << c.path;
        EXPECT_EQ(inspect::FindProgramWindow(c.path) == fixture_->Window("Case"), c.found) << c.path;
    }
    EXPECT_NE(fixture_->Window("Case"), nullptr);
}

TEST(FindOrKillProcess, ChecksAndKillsEveryInstance)
{
    TempDir dir;
    const std::string file = CopyFixture(dir, "Twin.exe");
    const std::wstring exe = FromUtf8(file);
    ASSERT_FALSE(exe.empty());
    Fixture first({"--window", "Twin"}, file);
    Fixture second({"--window", "Twin"}, file);
    ASSERT_TRUE(first.Ready());
    ASSERT_TRUE(second.Ready());

    EXPECT_TRUE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
    EXPECT_TRUE(inspect::FindOrKillProcess(AsciiUpper(exe), ProcessMode::Check));

    inspect::FindOrKillProcess(AsciiUpper(exe), ProcessMode::Kill);
    EXPECT_TRUE(first.Process().WaitExit());
    EXPECT_TRUE(second.Process().WaitExit());
    EXPECT_EQ(first.Process().ExitCode(), 0u);
    EXPECT_EQ(second.Process().ExitCode(), 0u);
    EXPECT_FALSE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
}

TEST(FindOrKillProcess, KillModeLeavesOtherProgramsRunning)
{
    TempDir dir;
    const std::string target = CopyFixture(dir, "Target.exe");
    const std::string bystander = CopyFixture(dir, "Bystander.exe");
    Fixture victim({"--window", "Target"}, target);
    Fixture other({"--window", "Bystander"}, bystander);
    ASSERT_TRUE(victim.Ready());
    ASSERT_TRUE(other.Ready());

    inspect::FindOrKillProcess(FromUtf8(target), ProcessMode::Kill);
    EXPECT_TRUE(victim.Process().WaitExit());
    EXPECT_TRUE(other.Process().Running());
    EXPECT_TRUE(::IsWindow(other.Window("Bystander")));
}

TEST(FindOrKillProcess, OnlyProcessesOfOurOwnSessionCount)
{
    TempDir dir;
    const std::string file = CopyFixture(dir, "Shared.exe");
    const std::wstring exe = FromUtf8(file);
    Fixture mine({"--window", "Mine"}, file);
    Fixture theirs({"--window", "Theirs"}, file);
    ASSERT_TRUE(mine.Ready());
    ASSERT_TRUE(theirs.Ready());
    OtherSession elsewhere(theirs.Id());

    inspect::FindOrKillProcess(exe, ProcessMode::Kill);
    EXPECT_TRUE(mine.Process().WaitExit());
    EXPECT_FALSE(theirs.Process().WaitExit(1s)) << "another session's copy was killed";
    EXPECT_FALSE(inspect::FindOrKillProcess(exe, ProcessMode::Check))
        << "another session's copy counts as running";

    // Without the filter's lookup the same copy is seen again.
    inspect::ForceSessionLookup(nullptr);
    EXPECT_TRUE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
}

TEST(GetProcessPath, The9xMethodIsUsedWhenThatFamilyIsForced)
{
    TempDir dir;
    const std::string file = CopyFixture(dir, "Nine.exe");
    const std::wstring exe = FromUtf8(file);
    Fixture fixture({"--window", "Nine"}, file);
    ASSERT_TRUE(fixture.Ready());
    ASSERT_EQ(util::CurrentPlatformFamily(), util::PlatformFamily::NT);

    // On this NT-family host the process entry holds the bare file name, which tells the two
    // methods apart.
    {
        ForcedFamily nine(util::PlatformFamily::Win9x);
        EXPECT_EQ(util::CurrentPlatformFamily(), util::PlatformFamily::Win9x);
        EXPECT_EQ(inspect::GetProcessPath(fixture.Id()), L"Nine.exe");
        EXPECT_TRUE(inspect::FindOrKillProcess(L"nine.EXE", ProcessMode::Check));
        EXPECT_FALSE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
    }
    EXPECT_EQ(util::CurrentPlatformFamily(), util::PlatformFamily::NT);
    EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(fixture.Id()), exe));
    EXPECT_FALSE(inspect::FindOrKillProcess(L"Nine.exe", ProcessMode::Check));
    EXPECT_TRUE(inspect::FindOrKillProcess(exe, ProcessMode::Check));

    EXPECT_EQ(inspect::GetProcessPath9x(fixture.Id()), L"Nine.exe");
}

TEST(FindOrKillProcess, UnknownMatchesNoProcessEvenOneWhosePathReadsSo)
{
    // Every process path can be read on this host; with the 9x method a program started from a
    // file named "unknown" reads exactly so.
    TempDir dir;
    const std::string exe = CopyFixture(dir, "unknown");
    Fixture fixture({"--window", "Unknown"}, exe);
    ASSERT_TRUE(fixture.Ready());
    ForcedFamily nine(util::PlatformFamily::Win9x);
    ASSERT_EQ(inspect::GetProcessPath(fixture.Id()), L"unknown");

    EXPECT_FALSE(inspect::FindOrKillProcess(L"unknown", ProcessMode::Check));
    inspect::FindOrKillProcess(L"unknown", ProcessMode::Kill);
    EXPECT_TRUE(fixture.Process().Running());
    EXPECT_FALSE(inspect::FindOrKillProcess(L"UNKNOWN", ProcessMode::Check)) << "equal as paths, so the placeholder too";
}

// The watchdog's own program named as a row's: it runs, but neither the kill nor a close request
// reaches it.
TEST(FindOrKillProcess, NeverEndsTheWatchdogItself)
{
    const std::wstring own = OwnExePath();
    EXPECT_TRUE(inspect::FindOrKillProcess(own, ProcessMode::Check));
    inspect::FindOrKillProcess(AsciiUpper(own), ProcessMode::Kill);
    EXPECT_TRUE(inspect::FindOrKillProcess(own, ProcessMode::Check)) << "still here, so not killed";

    // A window of ours with a title and a child is what a program's window is taken for.
    const HWND window = ::CreateWindowExA(0, "Static", "Own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ::CreateWindowExA(0, "Static", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
    ASSERT_NE(inspect::FindProgramWindow(own), nullptr);
    inspect::SendProgramCommand(own, SC_CLOSE);
    EXPECT_TRUE(::IsWindow(window)) << "the close request reached our own window";
    ::DestroyWindow(window);
}

// A program started by its short (8.3) name and named in full, and the other way round: the
// running check, the kill and the window match all see one program.
TEST(FindOrKillProcess, ShortAndLongSpellingsOfAProgramMeet)
{
    TempDir dir;
    const std::wstring exe = FromUtf8(CopyFixture(dir, "Long Folder Name\\Long Program Name.exe"));
    ASSERT_FALSE(exe.empty());
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameW(exe.c_str(), shortName, MAX_PATH), 0u);
    const std::wstring shortPath = shortName;
    ASSERT_FALSE(inspect::SamePath(shortPath, exe)) << "no short name here";
    EXPECT_TRUE(inspect::SameFile(shortPath, exe));
    EXPECT_FALSE(inspect::SameFile(shortPath, exe.substr(0, exe.size() - 5) + L"X.exe"));

    for (const bool startShort : {true, false}) {
        SCOPED_TRACE(startShort ? "started by its short name" : "started by its long name");
        Fixture fixture({"--window", "Spelled", "--child", "Static", "text"}, util::Utf8(startShort ? shortPath : exe));
        ASSERT_TRUE(fixture.Ready());
        EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(fixture.Id()), exe)) << inspect::GetProcessPath(fixture.Id());
        for (const std::wstring& row : {exe, shortPath}) {
            SCOPED_TRACE(util::Utf8(row));
            EXPECT_TRUE(inspect::FindOrKillProcess(row, ProcessMode::Check));
            EXPECT_EQ(inspect::FindProgramWindow(row), fixture.Window("Spelled"));
        }
        inspect::FindOrKillProcess(startShort ? exe : shortPath, ProcessMode::Kill);
        EXPECT_TRUE(fixture.Process().WaitExit());
    }
}

TEST(FindOrKillProcess, EmptyPathMatchesNothing)
{
    Fixture fixture({"--window", "Empty"});
    ASSERT_TRUE(fixture.Ready());
    EXPECT_FALSE(inspect::FindOrKillProcess(L"", ProcessMode::Check));
    inspect::FindOrKillProcess(L"", ProcessMode::Kill);
    EXPECT_TRUE(fixture.Process().Running());
}

// A process's command line as the system keeps it: what the fixture itself was given.
TEST(ProcessCommandLine, IsWhatTheProcessWasStartedWith)
{
    Fixture fixture({"--window", "Line", "--child", "Static", "two words"});
    ASSERT_TRUE(fixture.Ready());
    const std::string given = StartCommandLine(fixture);
    ASSERT_FALSE(given.empty());

    const std::optional<std::wstring> line =
        inspect::ProcessCommandLine(inspect::OpenForQuery(fixture.Id(), PROCESS_VM_READ).get());

    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(util::Utf8(*line), given);
    EXPECT_FALSE(inspect::ProcessCommandLine(inspect::OpenForQuery(0).get()).has_value());
}

// The process a reporter names, from its command line: only a reporter's own switch followed by
// a whole number counts, only for that reporter's file name, and never in a hang report.
TEST(ReportedProcess, ComesFromTheReportersOwnSwitch)
{
    const struct {
        const wchar_t* image;
        const wchar_t* line;
        std::optional<DWORD> reported;
    } cases[] = {
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 4242 -s 1108)", 4242},
        {L"werfault.exe", LR"("C:\Windows\system32\WerFault.exe" -u -p 4242 -s 1108)", 4242},
        {L"WERFAULT.EXE", LR"(werfault.exe /h /shared Global\{5a1} /t 31 /p 777)", std::nullopt},
        {L"WerFault.exe", LR"(WerFault.exe /H /shared Global\{5a1} -p 777)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -P 12 -s 3)", 12},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -pss -s 560 -p 4242 -ip 4242)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 4242 -s 1108 -PSS)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -s 1108)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p x12 -s 3)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 0 -s 3)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 99999999999 -s 3)", std::nullopt},
        {L"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe --auto 4242 88)", std::nullopt},
        {L"winedbg.exe", LR"(winedbg --auto 4242 88)", 4242},
        {L"winedbg.exe", LR"(C:\windows\system32\winedbg.exe --auto 36 112)", 36},
        {L"winedbg.exe", LR"(winedbg -p 4242)", std::nullopt},
        {L"winedbg.exe", LR"(winedbg 4242)", std::nullopt},
        {L"notepad.exe", LR"(notepad.exe -p 4242)", std::nullopt},
        {L"WerFault.exe", LR"("C:\odd -p 55\WerFault.exe" -u -p 4242)", 4242},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(util::Utf8(c.line));
        EXPECT_EQ(inspect::ReportedProcess(c.image, c.line), c.reported);
    }
}

// Only the system's own reporter counts: its file name in the system folder or, on 64-bit
// Windows, in the 32-bit twin; a copy anywhere else is any program.
TEST(IsSystemReporter, OnlyInTheSystemFolders)
{
    const wchar_t* const system = LR"(C:\Windows\system32)";
    const wchar_t* const twin = LR"(C:\Windows\SysWOW64)";
    const struct {
        const wchar_t* path;
        const wchar_t* twin;
        bool reporter;
    } cases[] = {
        {LR"(C:\Windows\system32\WerFault.exe)", twin, true},
        {LR"(c:\windows\SYSTEM32\werfault.EXE)", twin, true},
        {LR"(C:\Windows\SysWOW64\WerFault.exe)", twin, true},
        {LR"(C:\Windows\system32\winedbg.exe)", twin, true},
        {LR"(C:\Windows\SysWOW64\winedbg.exe)", twin, true},
        {LR"(C:\Windows\SysWOW64\WerFault.exe)", L"", false},
        {LR"(C:\Users\eve\WerFault.exe)", twin, false},
        {LR"(C:\Users\eve\winedbg.exe)", twin, false},
        {LR"(C:\Windows\system32\sub\WerFault.exe)", twin, false},
        {LR"(C:\Windows\system32x\WerFault.exe)", twin, false},
        {LR"(C:\Windows\system32\WerFault.exe.exe)", twin, false},
        {LR"(C:\Windows\system32\notepad.exe)", twin, false},
        {LR"(C:\Windows\system32\WerFaultSecure.exe)", twin, false},
        {LR"(\\server\Windows\system32\WerFault.exe)", twin, false},
        {L"WerFault.exe", twin, false},
        {L"unknown", twin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(util::Utf8(c.path));
        EXPECT_EQ(inspect::IsSystemReporter(c.path, system, c.twin), c.reporter);
    }
}

// A process's private memory grows with what it commits and touches.
TEST(ProcessPrivateBytes, GrowsWithWhatTheProcessHolds)
{
    Fixture small({"--window", "Small"});
    Fixture large({"--window", "Large", "--allocate", "64"});
    ASSERT_TRUE(small.Ready() && large.Ready());
    const std::optional<std::uint64_t> a = inspect::ProcessPrivateBytes(inspect::OpenForQuery(small.Id()).get());
    const std::optional<std::uint64_t> b = inspect::ProcessPrivateBytes(inspect::OpenForQuery(large.Id()).get());
    ASSERT_TRUE(a && b);
    EXPECT_GE(*b, *a + (60u << 20)) << *a << " / " << *b;
    EXPECT_FALSE(inspect::ProcessPrivateBytes(inspect::OpenForQuery(0).get()).has_value());
}

}  // namespace
