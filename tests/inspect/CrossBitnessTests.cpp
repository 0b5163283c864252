// A watchdog of one bitness on programs of the other: an x86 build on 64-bit programs (the way
// the 32-bit package mostly runs), an x64 build on 32-bit ones. The other build's fixtures come
// from VOKTA_OTHER_FIXTURES (tests/support/Process.h).
#include <gtest/gtest.h>

#include "app/Launch.h"
#include "inspect/UiaText.h"
#include "tests/inspect/InspectSupport.h"
#include "util/Strings.h"

namespace {

using util::FromUtf8;

using namespace vktest;
using inspect::ProcessMode;

constexpr bool kWe64 = sizeof(void*) == 8;

// Is the process one of the other bitness than this suite?
bool OtherBitness(HANDLE process)
{
    return RunsUnderWow64(process) != RunsUnderWow64();
}

bool OtherBitness(DWORD processId)
{
    const util::KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process && OtherBitness(process.get());
}

// The "cwd <pid> <folder>" line a fixture started with --cwd-log wrote, or empty.
std::string CwdLine(const std::string& log)
{
    const std::string text = ReadFileBytes(log);
    const size_t end = text.find("\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

class CrossBitness : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = OtherBitnessCannotRun(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_FALSE(OtherFixturePath().empty()) << OtherFixtureMissing();
        ASSERT_FALSE(exe_.empty());
    }

    CopiedProgram copy_{"Other\\Server.exe", OtherFixturePath()};
    const std::string& exe_ = copy_.Path();
};

TEST_F(CrossBitness, FindsReadsAndKillsAProgramOfTheOtherBitness)
{
    Fixture fixture({"--window", "Cross", "--child", "Edit", "ready", "--child", "Static", "Runtime error 217"}, exe_);
    ASSERT_TRUE(fixture.Ready());
    ASSERT_TRUE(OtherBitness(fixture.Process().Handle())) << "the other build's fixture runs with our bitness";

    // Each way of naming the program's executable, as the check and the scan ask it.
    const struct {
        const char* way;
        std::wstring path;
    } ways[] = {
        {"GetProcessPath", inspect::GetProcessPath(fixture.Id())},
        {"GetProcessImagePath", inspect::GetProcessImagePath(fixture.Id())},
        {"GetProcessExePath", inspect::GetProcessExePath(fixture.Id())},
        {"GetWindowExePath", inspect::GetWindowExePath(fixture.Window("Cross"))},
    };
    for (const auto& w : ways)
        EXPECT_TRUE(inspect::SamePath(w.path, FromUtf8(exe_))) << w.way << " gave " << w.path;

    EXPECT_TRUE(inspect::FindOrKillProcess(AsciiUpper(FromUtf8(exe_)), ProcessMode::Check));
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(exe_)), fixture.Window("Cross"));
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(exe_), L"Static"), L"Runtime error 217");
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(exe_), L"Edit"), L"ready");

    inspect::FindOrKillProcess(FromUtf8(exe_), ProcessMode::Kill);
    EXPECT_TRUE(fixture.Process().WaitExit());
    EXPECT_FALSE(inspect::FindOrKillProcess(FromUtf8(exe_), ProcessMode::Check));
}

// The image-name query names the executable of any process we may open; the module walk only
// of one it can read: a 32-bit process cannot walk a 64-bit one, and under Wine 8 a 64-bit
// process's snapshot of a 32-bit one holds no executable either (Windows lists it). Where the walk
// answers both agree; where it cannot, its failure never makes the path "unknown".
TEST_F(CrossBitness, ImageNameAndModuleWalkAgreeWhereTheWalkCanWork)
{
    Fixture same({"--window", "Same"});
    Fixture other({"--window", "Other"}, exe_);
    ASSERT_TRUE(same.Ready());
    ASSERT_TRUE(other.Ready());

    const struct {
        const char* name;
        const Fixture& fixture;
        bool walkMustWork;
    } cases[] = {
        {"same bitness", same, true},
        {"other bitness", other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring image = inspect::GetProcessImagePath(c.fixture.Id());
        const std::wstring walk = inspect::GetModuleExePath(c.fixture.Id());
        EXPECT_TRUE(inspect::SamePath(image, FromUtf8(c.fixture.Exe()))) << image;
        if (c.walkMustWork || !inspect::IsUnknown(walk)) {
            EXPECT_TRUE(inspect::SamePath(walk, image)) << walk << L" / " << image;
        }
        EXPECT_TRUE(inspect::SamePath(inspect::GetProcessExePath(c.fixture.Id()), image));
        EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(c.fixture.Id()), image));
    }
}

// A restart launches the program in its own folder, whichever its bitness.
TEST_F(CrossBitness, RelaunchesAProgramOfTheOtherBitnessInItsFolder)
{
    const std::string cwdLog = copy_.File("cwd.txt");
    const std::string params = "--window Relaunched --child Static calm --cwd-log " + QuoteArg(cwdLog);
    const app::LaunchResult launched = app::LaunchProgram(nullptr, FromUtf8(exe_), FromUtf8(params), SW_SHOWNOACTIVATE);
    ASSERT_TRUE(launched.Started);
    ASSERT_NE(launched.ProcessId, 0u);
    EXPECT_TRUE(OtherBitness(launched.ProcessId));

    std::string line;
    EXPECT_TRUE(WaitFor([&] { return !(line = CwdLine(cwdLog)).empty(); }));
    EXPECT_TRUE(inspect::SamePath(FromUtf8(line), L"cwd " + std::to_wstring(launched.ProcessId) + L" " + app::ProgramFolder(FromUtf8(exe_))))
        << line;
    EXPECT_TRUE(WaitFor([&] { return inspect::FindProgramWindow(FromUtf8(exe_)) != nullptr; }));
    EXPECT_TRUE(inspect::FindOrKillProcess(FromUtf8(exe_), ProcessMode::Check));
}

// A copy of a program in the system's folders, removed again when the object goes.
class SystemCopy {
public:
    SystemCopy(std::string path, const std::string& builtPath) : path_(std::move(path))
    {
        if (!::CopyFileA(builtPath.c_str(), path_.c_str(), FALSE))
            path_.clear();
    }
    ~SystemCopy()
    {
        if (path_.empty())
            return;
        inspect::FindOrKillProcess(FromUtf8(NamedPath()), ProcessMode::Kill);
        WaitFor([&] { return ::DeleteFileA(path_.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND; });
    }
    SystemCopy(const SystemCopy&) = delete;
    SystemCopy& operator=(const SystemCopy&) = delete;

    const std::string& Path() const noexcept { return path_; }
    // As a row would name it and as the system reports it: System32 for the 64-bit copy.
    std::string NamedPath() const { return named_.empty() ? path_ : named_; }
    void SetNamedPath(std::string named) { named_ = std::move(named); }

private:
    std::string path_;
    std::string named_;
};

std::string WindowsFolder()
{
    char folder[MAX_PATH] = {};
    const UINT n = ::GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder, n);
}

std::string SystemFolder()
{
    char folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, n);
}

std::string Wow64Folder()
{
    char folder[MAX_PATH] = {};
    const UINT n = ::GetSystemWow64DirectoryA(folder, MAX_PATH);
    return std::string(folder, n);
}

// A row that names System32 means the 64-bit program there, as Explorer and a 64-bit watchdog
// start it; a 32-bit watchdog must not be handed the 32-bit namesake of SysWOW64 instead.
TEST(SystemFolder, TheRowsProgramIsLaunchedWhateverOurBitness)
{
    const std::string own = FixturePath("vkprobe");
    if (const std::string why = OtherBitnessCannotRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::string other = OtherFixturePath("vkprobe");
    ASSERT_FALSE(other.empty()) << OtherFixtureMissing("vkprobe");
    const std::string name = "\\vkprobe" + std::to_string(::GetCurrentProcessId()) + ".exe";
    const std::string system32 = SystemFolder() + name;
    const std::string syswow64 = Wow64Folder() + name;

    // A 32-bit process reaches the real System32 only through its alias Sysnative.
    SystemCopy native(RunsUnderWow64() ? WindowsFolder() + "\\Sysnative" + name : system32, kWe64 ? own : other);
    native.SetNamedPath(system32);
    SystemCopy wow(syswow64, kWe64 ? other : own);
    ASSERT_FALSE(native.Path().empty()) << "cannot write " << system32;
    ASSERT_FALSE(wow.Path().empty()) << "cannot write " << syswow64;

    const struct {
        std::string row;
        bool runs64;
    } cases[] = {
        {system32, true},
        {util::Utf8(AsciiUpper(FromUtf8(system32))), true},
        {syswow64, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const app::LaunchResult launched = app::LaunchProgram(nullptr, FromUtf8(c.row), L"", SW_SHOWNOACTIVATE);
        ASSERT_TRUE(launched.Started) << std::string(launched.Error.begin(), launched.Error.end());
        const util::KernelHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, launched.ProcessId));
        ASSERT_TRUE(process);
        EXPECT_EQ(!RunsUnderWow64(process.get()), c.runs64);

        // The watchdog knows the started program for the row's.
        EXPECT_TRUE(WaitFor([&] { return inspect::FindOrKillProcess(FromUtf8(c.row), ProcessMode::Check); }));
        EXPECT_TRUE(inspect::SamePath(inspect::GetProcessPath(launched.ProcessId), FromUtf8(c.row)))
            << inspect::GetProcessPath(launched.ProcessId);
        inspect::FindOrKillProcess(FromUtf8(c.row), ProcessMode::Kill);
        EXPECT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    }
}

// A command line of the other bitness (a crash reporter's, say): a 64-bit watchdog reads every
// process's; a 32-bit one reads a 64-bit process's only where the system's own query has it, and
// otherwise gets none, never a wrong one.
TEST_F(CrossBitness, ACommandLineIsReadExactlyOrNotAtAll)
{
    Fixture fixture({"--window", "Line", "--child", "Static", "two words"}, exe_);
    ASSERT_TRUE(fixture.Ready());
    const std::string given = StartCommandLine(fixture);
    ASSERT_FALSE(given.empty());

    const std::optional<std::wstring> line = inspect::ProcessCommandLine(inspect::OpenForQuery(fixture.Id(), PROCESS_VM_READ).get());

    if (kWe64) {
        ASSERT_TRUE(line.has_value());
    }
    if (line) {
        EXPECT_EQ(util::Utf8(*line), given);
    }
}

// UI Automation across bitness: a read of what a program of the other bitness draws, as
// nested elements of its provider.
TEST(CrossBitnessDrawn, ReadsTheTextsAProgramOfTheOtherBitnessDraws)
{
    if (const std::string why = OtherBitnessCannotRun(); !why.empty())
        GTEST_SKIP() << why;
    const std::string built = OtherFixturePath("vkdrawn");
    ASSERT_FALSE(built.empty()) << OtherFixtureMissing("vkdrawn");
    CopiedProgram copy("Other\\Drawn.exe", built);
    Fixture fixture({"--nest", "3", "--text", "Text", "Runtime error 217"}, copy.Path());
    ASSERT_TRUE(fixture.Ready());
    ASSERT_TRUE(OtherBitness(fixture.Process().Handle())) << "the other build's fixture runs with our bitness";
    const inspect::UiaRead read = inspect::ReadUiaText(FromUtf8(copy.Path()), L"UIA:Text", L"error 217");
    EXPECT_TRUE(read.Answered);
    EXPECT_EQ(read.Text, L"Runtime error 217");
}

}  // namespace
