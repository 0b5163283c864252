// Process queries on real processes: paths, check and kill mode, the 9x method, "unknown".
#include <gtest/gtest.h>

#include "inspect/CrashReports.h"
#include "tests/inspect/InspectSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;
using inspect::ProcessMode;

// Runs the process queries against real programs: a test starts fixture processes, often from a
// copy in its own temporary folder so that the path belongs to that test, waits until they are
// ready, and compares the answers with what it started. Kill mode is judged by what happens to the
// processes, not by a return value. Some tests replace what the code believes about the platform
// family or the session through scoped objects, so the order of declarations and the extra braces
// matter. The command line and system folder rules are checked from tables of strings, without
// starting a process.
std::string OwnExePath()
{
    char path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so a bare "Server.exe"
// comes back whole.
std::string FileNameOf(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1);
}

TEST(GetProcessPath, GivesTheExecutableOfARunningProcess)
{
    EXPECT_EQ(inspect::GetProcessPath(::GetCurrentProcessId()), OwnExePath());
    EXPECT_EQ(inspect::GetProcessExePath(::GetCurrentProcessId()), OwnExePath());

    Fixture fixture({"--window", "Path"});
    ASSERT_TRUE(fixture.Ready());
    // Compared with SamePath and not as strings, so a difference in spelling that still means the
    // same path does not fail the test.
    EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(fixture.Id()), fixture.Exe()))
        << inspect::GetProcessPath(fixture.Id());
    EXPECT_TRUE(inspect::SamePath(inspect::GetProcessImagePath(fixture.Id()), fixture.Exe()))
        << inspect::GetProcessImagePath(fixture.Id());
}

TEST(GetProcessPath, GivesUnknownForAProcessThatHasEnded)
{
    Fixture fixture({"--window", "Gone"});
    ASSERT_TRUE(fixture.Ready());
    // The id is kept in a variable because the process is closed before the queries below run.
    const DWORD id = fixture.Id();
    fixture.Process().Terminate();
    ASSERT_TRUE(fixture.Process().WaitExit());
    // Windows keeps a process object, and its id, as long as a handle to it is open. Our own
    // handle has to go first, or the queries could still find the ended process.
    fixture.Process().Close();

    // The system may let go of an ended process a moment after its last handle.
    EXPECT_TRUE(vktest::WaitFor([&] { return inspect::GetProcessPath(id) == "unknown"; }));
    EXPECT_EQ(inspect::GetProcessPath(id), "unknown");
    EXPECT_EQ(inspect::GetProcessPath9x(id), "unknown");
    EXPECT_EQ(inspect::GetProcessImagePath(id), "unknown");
}

// A program in a folder whose name holds a non-ASCII letter, so that both foldings can be seen.
class PathCase : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use exe_ and
    // *fixture_ without checking them again.
    void SetUp() override
    {
        exe_ = copy_.Path();
        ASSERT_FALSE(exe_.empty());
        // The program gets a title and a child control, which is what FindProgramWindow takes for
        // a program's window.
        fixture_.emplace(std::vector<std::string>{"--window", "Case", "--child", "Static", "case"}, exe_);
        ASSERT_TRUE(fixture_->Ready());
    }

    // Members are destroyed in reverse order, so the copy has to stay above fixture_: Windows does
    // not delete an executable that is still running.
    CopiedProgram copy_{"WatchÄ\\Server.exe"};
    std::string exe_;
    std::optional<Fixture> fixture_;  // ends before the copy goes
};

TEST_F(PathCase, LettersFoldInAnyScriptAndNothingElseDoes)
{
    // Gives the program's path with its "Ä" exchanged, so "A" yields a folder named WatchA. The
    // length comes from the literal because the letter can take more than one byte.
    const auto with = [&](const std::string& letter) {
        std::string path = exe_;
        return path.replace(path.find("Ä"), std::string("Ä").size(), letter);
    };

    // The matching rows differ from the real path in letter case alone. The others hold a
    // look-alike or a substitute for the letter, a trailing space, the file name without its
    // folder, or nothing, and none of these may match.
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {exe_, true},
        {AsciiUpper(exe_), true},
        {with("ä"), true},
        {AsciiUpper(with("ä")), true},
        {with("A"), false},
        {with("Ａ"), false},  // full width
        {with("?"), false},
        {exe_ + " ", false},
        {FileNameOf(exe_), false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inspect::FindOrKillProcess(c.path, ProcessMode::Check), c.found) << c.path;
        // For a row that must not match, it is enough that the lookup gives something other than
        // the fixture's window.
        EXPECT_EQ(inspect::FindProgramWindow(c.path) == fixture_->Window("Case"), c.found) << c.path;
    }
    // Were this window null, a lookup that finds nothing would compare equal to it and the
    // matching rows would pass for the wrong reason.
    EXPECT_NE(fixture_->Window("Case"), nullptr);
}

TEST(FindOrKillProcess, ChecksAndKillsEveryInstance)
{
    TempDir dir;
    const std::string exe = CopyFixture(dir, "Twin.exe");
    ASSERT_FALSE(exe.empty());
    Fixture first({"--window", "Twin"}, exe);
    Fixture second({"--window", "Twin"}, exe);
    ASSERT_TRUE(first.Ready());
    ASSERT_TRUE(second.Ready());

    EXPECT_TRUE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
    EXPECT_TRUE(inspect::FindOrKillProcess(AsciiUpper(exe), ProcessMode::Check));

    // Killing by the upper-case spelling shows that kill mode matches paths as loosely as check
    // mode does. One call has to end both instances.
    inspect::FindOrKillProcess(AsciiUpper(exe), ProcessMode::Kill);
    EXPECT_TRUE(first.Process().WaitExit());
    EXPECT_TRUE(second.Process().WaitExit());
    EXPECT_EQ(first.Process().ExitCode(), 0u);
    EXPECT_EQ(second.Process().ExitCode(), 0u);
    // Asked only after both exits were waited for, since a process that is still ending could
    // count as running.
    EXPECT_FALSE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
}

TEST(FindOrKillProcess, KillModeLeavesOtherProgramsRunning)
{
    TempDir dir;
    const std::string target = CopyFixture(dir, "Target.exe");
    // The same program in the same folder under another file name, so only the last part of the
    // path tells the two apart.
    const std::string bystander = CopyFixture(dir, "Bystander.exe");
    Fixture victim({"--window", "Target"}, target);
    Fixture other({"--window", "Bystander"}, bystander);
    ASSERT_TRUE(victim.Ready());
    ASSERT_TRUE(other.Ready());

    inspect::FindOrKillProcess(target, ProcessMode::Kill);
    EXPECT_TRUE(victim.Process().WaitExit());
    // Looked at after the victim's exit, which gives a kill that wrongly reached the bystander
    // time to show.
    EXPECT_TRUE(other.Process().Running());
    EXPECT_TRUE(::IsWindow(other.Window("Bystander")));
}

TEST(FindOrKillProcess, OnlyProcessesOfOurOwnSessionCount)
{
    TempDir dir;
    const std::string exe = CopyFixture(dir, "Shared.exe");
    Fixture mine({"--window", "Mine"}, exe);
    Fixture theirs({"--window", "Theirs"}, exe);
    ASSERT_TRUE(mine.Ready());
    ASSERT_TRUE(theirs.Ready());
    // Both copies really run in our session. This object makes the session lookup place the second
    // one elsewhere, so the filter can be tested without a second logon.
    OtherSession elsewhere(theirs.Id());

    inspect::FindOrKillProcess(exe, ProcessMode::Kill);
    EXPECT_TRUE(mine.Process().WaitExit());
    // Proving that nothing happens costs the whole second on every successful run.
    EXPECT_FALSE(theirs.Process().WaitExit(1s)) << "another session's copy was killed";
    EXPECT_FALSE(inspect::FindOrKillProcess(exe, ProcessMode::Check))
        << "another session's copy counts as running";

    // Without the filter's lookup the same copy is seen again.
    inspect::ForceSessionLookup(nullptr);
    // The copy is still running, so the false result above came from the session filter and not
    // from a process that had ended.
    EXPECT_TRUE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
}

TEST(GetProcessPath, The9xMethodIsUsedWhenThatFamilyIsForced)
{
    TempDir dir;
    const std::string exe = CopyFixture(dir, "Nine.exe");
    Fixture fixture({"--window", "Nine"}, exe);
    ASSERT_TRUE(fixture.Ready());
    // The comparison below means something only if the real family is NT, so the test stops here
    // on any other host.
    ASSERT_EQ(util::CurrentPlatformFamily(), util::PlatformFamily::NT);

    // On this NT-family host the process entry holds the bare file name, which tells the two
    // methods apart.
    {
        // The family stays forced until the closing brace, and the checks after the block rely on
        // its being restored there.
        ForcedFamily nine(util::PlatformFamily::Win9x);
        EXPECT_EQ(util::CurrentPlatformFamily(), util::PlatformFamily::Win9x);
        EXPECT_EQ(inspect::GetProcessPath(fixture.Id()), "Nine.exe");
        // With the 9x method a process is known by its bare name, so the bare name matches in any
        // case and the full path matches nothing. After the block the two answers are reversed.
        EXPECT_TRUE(inspect::FindOrKillProcess("nine.EXE", ProcessMode::Check));
        EXPECT_FALSE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
    }
    EXPECT_EQ(util::CurrentPlatformFamily(), util::PlatformFamily::NT);
    EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(fixture.Id()), exe));
    EXPECT_FALSE(inspect::FindOrKillProcess("Nine.exe", ProcessMode::Check));
    EXPECT_TRUE(inspect::FindOrKillProcess(exe, ProcessMode::Check));

    // Called directly, the 9x method gives the bare name even though the family is NT again.
    EXPECT_EQ(inspect::GetProcessPath9x(fixture.Id()), "Nine.exe");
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
    // Without this precondition the checks below would pass simply because no process reads as
    // "unknown".
    ASSERT_EQ(inspect::GetProcessPath(fixture.Id()), "unknown");

    // "unknown" is also the answer for a process whose path cannot be read. If it matched, a row
    // with that name would hit every such process, and kill mode would end them.
    EXPECT_FALSE(inspect::FindOrKillProcess("unknown", ProcessMode::Check));
    inspect::FindOrKillProcess("unknown", ProcessMode::Kill);
    EXPECT_TRUE(fixture.Process().Running());
    EXPECT_FALSE(inspect::FindOrKillProcess("UNKNOWN", ProcessMode::Check)) << "equal as paths, so the placeholder too";
}

// The watchdog's own program named as a row's: it runs, but neither the kill nor a close request
// reaches it.
TEST(FindOrKillProcess, NeverEndsTheWatchdogItself)
{
    const std::string own = OwnExePath();
    EXPECT_TRUE(inspect::FindOrKillProcess(own, ProcessMode::Check));
    // If the kill did not leave out the calling process, the test run itself would end here.
    inspect::FindOrKillProcess(AsciiUpper(own), ProcessMode::Kill);
    EXPECT_TRUE(inspect::FindOrKillProcess(own, ProcessMode::Check)) << "still here, so not killed";

    // A window of ours with a title and a child is what a program's window is taken for.
    const HWND window = ::CreateWindowExA(0, "Static", "Own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ::CreateWindowExA(0, "Static", "child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window, nullptr, nullptr, nullptr);
    // The lookup does find our window, so its survival below is not due to the window being
    // overlooked.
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
    const std::string exe = CopyFixture(dir, "Long Folder Name\\Long Program Name.exe");
    ASSERT_FALSE(exe.empty());
    char shortName[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameA(exe.c_str(), shortName, MAX_PATH), 0u);
    const std::string shortPath = shortName;
    // SamePath compares spellings and so tells the two apart, while SameFile recognises one file
    // behind both. On a volume without short names both spellings are equal, and the test stops
    // here.
    ASSERT_FALSE(inspect::SamePath(shortPath, exe)) << "no short name here";
    EXPECT_TRUE(inspect::SameFile(shortPath, exe));
    // Cutting five characters removes "e.exe", which leaves "Long Program Nam" and makes "Long
    // Program NamX.exe", a file that was never copied.
    EXPECT_FALSE(inspect::SameFile(shortPath, exe.substr(0, exe.size() - 5) + "X.exe"));

    for (const bool startShort : {true, false}) {
        SCOPED_TRACE(startShort ? "started by its short name" : "started by its long name");
        Fixture fixture({"--window", "Spelled", "--child", "Static", "text"}, startShort ? shortPath : exe);
        ASSERT_TRUE(fixture.Ready());
        // The path is reported in its long spelling whichever name the program was started by.
        EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(fixture.Id()), exe)) << inspect::GetProcessPath(fixture.Id());
        for (const std::string& row : {exe, shortPath}) {
            SCOPED_TRACE(row);
            EXPECT_TRUE(inspect::FindOrKillProcess(row, ProcessMode::Check));
            EXPECT_EQ(inspect::FindProgramWindow(row), fixture.Window("Spelled"));
        }
        // The kill uses the spelling the program was not started by, the harder of the two cases.
        inspect::FindOrKillProcess(startShort ? exe : shortPath, ProcessMode::Kill);
        EXPECT_TRUE(fixture.Process().WaitExit());
    }
}

TEST(FindOrKillProcess, EmptyPathMatchesNothing)
{
    Fixture fixture({"--window", "Empty"});
    ASSERT_TRUE(fixture.Ready());
    EXPECT_FALSE(inspect::FindOrKillProcess("", ProcessMode::Check));
    // An empty path must not act as a wildcard, because in kill mode that would reach unrelated
    // programs.
    inspect::FindOrKillProcess("", ProcessMode::Kill);
    EXPECT_TRUE(fixture.Process().Running());
}

// A process's command line as the system keeps it: what the fixture itself was given.
TEST(ProcessCommandLine, IsWhatTheProcessWasStartedWith)
{
    // The child's text contains a space, so the comparison also covers an argument that needs
    // quoting.
    Fixture fixture({"--window", "Line", "--child", "Static", "two words"});
    ASSERT_TRUE(fixture.Ready());
    const std::string given = StartCommandLine(fixture);
    ASSERT_FALSE(given.empty());

    // Reading the command line asks for PROCESS_VM_READ on top of the query right. The temporary
    // that owns the handle lives to the end of the full expression, so the raw handle stays valid
    // during the call.
    const std::optional<std::wstring> line =
        inspect::ProcessCommandLine(inspect::OpenForQuery(fixture.Id(), PROCESS_VM_READ).get());

    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(util::Narrow(*line), given);
    // Id 0 is the system's idle process, which cannot be opened, so this covers the failed open:
    // no value, not an empty line.
    EXPECT_FALSE(inspect::ProcessCommandLine(inspect::OpenForQuery(0).get()).has_value());
}

// The process a reporter names, from its command line: only a reporter's own switch followed by
// a whole number counts, only for that reporter's file name, and never in a hang report.
TEST(ReportedProcess, ComesFromTheReportersOwnSwitch)
{
    // WerFault takes -p in either case, but not /p, and a line with /h or -pss in any case names
    // nobody even when -p follows. For winedbg only --auto counts. The number must be whole, above
    // 0 and within a DWORD: 99999999999 exceeds 4294967295 and is refused. In the last row the "-p
    // 55" inside the quoted program path is skipped, and 4242 is found.
    const struct {
        const char* image;
        const wchar_t* line;
        std::optional<DWORD> reported;
    } cases[] = {
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 4242 -s 1108)", 4242},
        {"werfault.exe", LR"("C:\Windows\system32\WerFault.exe" -u -p 4242 -s 1108)", 4242},
        {"WERFAULT.EXE", LR"(werfault.exe /h /shared Global\{5a1} /t 31 /p 777)", std::nullopt},
        {"WerFault.exe", LR"(WerFault.exe /H /shared Global\{5a1} -p 777)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -P 12 -s 3)", 12},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -pss -s 560 -p 4242 -ip 4242)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 4242 -s 1108 -PSS)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -s 1108)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p x12 -s 3)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 0 -s 3)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe -u -p 99999999999 -s 3)", std::nullopt},
        {"WerFault.exe", LR"(C:\Windows\system32\WerFault.exe --auto 4242 88)", std::nullopt},
        {"winedbg.exe", LR"(winedbg --auto 4242 88)", 4242},
        {"winedbg.exe", LR"(C:\windows\system32\winedbg.exe --auto 36 112)", 36},
        {"winedbg.exe", LR"(winedbg -p 4242)", std::nullopt},
        {"winedbg.exe", LR"(winedbg 4242)", std::nullopt},
        {"notepad.exe", LR"(notepad.exe -p 4242)", std::nullopt},
        {"WerFault.exe", LR"("C:\odd -p 55\WerFault.exe" -u -p 4242)", 4242},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(util::Narrow(c.line));
        EXPECT_EQ(inspect::ReportedProcess(c.image, c.line), c.reported);
    }
}

// Only the system's own reporter counts: its file name in the system folder or, on 64-bit
// Windows, in the 32-bit twin; a copy anywhere else is any program.
TEST(IsSystemReporter, OnlyInTheSystemFolders)
{
    const char* const system = R"(C:\Windows\system32)";
    const char* const twin = R"(C:\Windows\SysWOW64)";
    // Folder and file name must each match in full, apart from letter case. A subfolder,
    // "system32x", a doubled extension, a network path or a bare name is refused.
    const struct {
        const char* path;
        // Empty where there is no 32-bit folder; the SysWOW64 path that counts with a twin is then
        // refused. In the rows below, twin means the constant above, not this field.
        const char* twin;
        bool reporter;
    } cases[] = {
        {R"(C:\Windows\system32\WerFault.exe)", twin, true},
        {R"(c:\windows\SYSTEM32\werfault.EXE)", twin, true},
        {R"(C:\Windows\SysWOW64\WerFault.exe)", twin, true},
        {R"(C:\Windows\system32\winedbg.exe)", twin, true},
        {R"(C:\Windows\SysWOW64\winedbg.exe)", twin, true},
        {R"(C:\Windows\SysWOW64\WerFault.exe)", "", false},
        {R"(C:\Users\eve\WerFault.exe)", twin, false},
        {R"(C:\Users\eve\winedbg.exe)", twin, false},
        {R"(C:\Windows\system32\sub\WerFault.exe)", twin, false},
        {R"(C:\Windows\system32x\WerFault.exe)", twin, false},
        {R"(C:\Windows\system32\WerFault.exe.exe)", twin, false},
        {R"(C:\Windows\system32\notepad.exe)", twin, false},
        {R"(C:\Windows\system32\WerFaultSecure.exe)", twin, false},
        {R"(\\server\Windows\system32\WerFault.exe)", twin, false},
        {"WerFault.exe", twin, false},
        {"unknown", twin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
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
    // Both values are dereferenced below, so a failed query has to stop the test here.
    ASSERT_TRUE(a && b);
    // 60u << 20 is 62,914,560 bytes, 4 MiB less than 64 MiB, which leaves room for ordinary
    // differences between two runs of the same program.
    EXPECT_GE(*b, *a + (60u << 20)) << *a << " / " << *b;
    EXPECT_FALSE(inspect::ProcessPrivateBytes(inspect::OpenForQuery(0).get()).has_value());
}

}  // namespace
