// Window queries on real windows of the fixture: which window qualifies, Z order, the control
// text, system commands, a hung program, the ".exe" rule and "unknown".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tests/inspect/InspectSupport.h"

namespace {

using util::FromUtf8;

using namespace vktest;
using inspect::ProcessMode;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A text of n bytes over several lines, so that a cut at the wrong place shows.
std::string LongText(std::size_t n)
{
    std::string text;
    for (std::size_t line = 0; text.size() < n; ++line)
        text += "line " + std::to_string(line) + " of the control text\r\n";
    return text.substr(0, n);
}

TEST(GetWindowExePath, GivesTheProgramOfTheWindow)
{
    Fixture fixture({"--window", "Owner", "--child", "Static", "x"});
    ASSERT_TRUE(fixture.Ready());
    const HWND window = fixture.Window("Owner");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(inspect::SamePath(inspect::GetWindowExePath(window), FromUtf8(fixture.Exe())))
        << inspect::GetWindowExePath(window);
    // A child is owned by the same process.
    EXPECT_TRUE(inspect::SamePath(inspect::GetWindowExePath(::FindWindowExA(window, nullptr, "Static", nullptr)),
                                  FromUtf8(fixture.Exe())));

    fixture.Process().Terminate();
    ASSERT_TRUE(fixture.Process().WaitExit());
    EXPECT_EQ(inspect::GetWindowExePath(window), L"unknown") << L"a window that has gone has no owner";
    EXPECT_EQ(inspect::GetWindowExePath(nullptr), L"unknown");
}

TEST(FindProgramWindow, NeedsATitleAndAChildAndTakesTheHighestInZOrder)
{
    // Made in this order, so the untitled window ends on top and "Lowest" at the bottom.
    Fixture fixture({"--window", "Lowest", "--child", "Static", "lowest",
                     "--window", "Middle",
                     "--window", "", "--child", "Static", "untitled"});
    ASSERT_TRUE(fixture.Ready());
    const std::vector<HWND> order = fixture.TopWindows();
    ASSERT_EQ(order.size(), 3u);
    ASSERT_EQ(WindowTitle(order[0]), "");
    ASSERT_EQ(WindowTitle(order[1]), "Middle");
    ASSERT_EQ(WindowTitle(order[2]), "Lowest");

    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), order[2]);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"lowest");
}

TEST(FindProgramWindow, FindsNoneWhenNoWindowQualifies)
{
    Fixture fixture({"--window", "", "--child", "Static", "untitled", "--window", "NoChild", "--repeat", "3"});
    ASSERT_TRUE(fixture.Ready());
    ASSERT_EQ(fixture.TopWindows().size(), 4u);
    ASSERT_EQ(fixture.Windows("NoChild").size(), 3u);
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), nullptr);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"");
}

TEST(FindProgramWindow, FollowsTheZOrderAsItChanges)
{
    Fixture fixture({"--window", "First", "--child", "Static", "first",
                     "--window", "Second", "--child", "Static", "second"});
    ASSERT_TRUE(fixture.Ready());
    const HWND first = fixture.Window("First");
    const HWND second = fixture.Window("Second");
    ASSERT_TRUE(first && second);

    for (const HWND raise : {first, second, first}) {
        ::SetWindowPos(raise, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ASSERT_TRUE(vktest::WaitFor([&] {
            const std::vector<HWND> order = fixture.TopWindows();
            return !order.empty() && order.front() == raise;
        }));
        EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), raise);
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), raise == first ? L"first" : L"second");
    }
}

TEST(FindProgramWindow, AHiddenWindowQualifies)
{
    Fixture fixture({"--hidden", "--window", "Hidden", "--child", "Static", "hidden"});
    ASSERT_TRUE(fixture.Ready());
    const HWND window = fixture.Window("Hidden");
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), window);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"hidden");
}

TEST(ReadControlText, ReadsTheFirstDirectChildOfTheClass)
{
    TempDir dir;
    const struct {
        const char* className;
        std::size_t length;  // of the text the control holds
    } lengths[] = {{"VkText0", 0}, {"VkText1", 1}, {"VkText2047", 2047}, {"VkText2048", 2048},
                   {"VkText2049", 2049}, {"VkText5000", 5000}};

    std::vector<std::string> args = {
        "--window", "Reader",
        "--panel", "VkDeep", "only in a panel",
        "--panel", "VkTwin", "in the panel",
        "--child", "VkTwin", "first direct",
        "--child", "VkTwin", "second direct",
        "--child", "Static", "one\r\ntwo\r\nthree",
    };
    for (const auto& l : lengths) {
        const std::string file = dir.File(std::string(l.className) + ".txt");
        vktest::WriteFileBytes(file, LongText(l.length));
        args.insert(args.end(), {"--child-file", l.className, file});
    }
    Fixture fixture(args);
    ASSERT_TRUE(fixture.Ready());

    for (const auto& l : lengths) {
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), FromUtf8(l.className)),
                  FromUtf8(LongText(std::min<std::size_t>(l.length, 2048))))
            << l.className;
    }
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"one\r\ntwo\r\nthree");
    EXPECT_EQ(inspect::ReadControlText(AsciiUpper(FromUtf8(fixture.Exe())), L"static"), L"one\r\ntwo\r\nthree");
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"VkDeep"), L"") << L"controls inside a panel are not searched";
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"VkTwin"), L"first direct");
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"VkMissing"), L"");
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L""), L"");
    EXPECT_EQ(inspect::ReadControlText(L"", L"Static"), L"");
}

TEST(SendProgramCommand, DeliversTheCommandToTheProgramWindow)
{
    const struct {
        bool ignoreClose;
        UINT command;
        const char* logged;
    } cases[] = {{false, SC_MINIMIZE, "F020 Cmd"}, {false, SC_CLOSE, "F060 Cmd"}, {true, SC_CLOSE, "F060 Cmd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logged) + (c.ignoreClose ? " ignored" : ""));
        TempDir dir;
        const std::string log = dir.File("syscmd.txt");
        std::vector<std::string> args = {"--window", "Cmd", "--child", "Static", "c", "--syscmd-log", log};
        if (c.ignoreClose)
            args.push_back("--ignore-close");
        Fixture fixture(args);
        ASSERT_TRUE(fixture.Ready());
        const HWND window = fixture.Window("Cmd");

        inspect::SendProgramCommand(FromUtf8(fixture.Exe()), c.command);
        // The message is sent, not posted: it has been handled when the call returns.
        EXPECT_NE(vktest::ReadFileBytes(log).find(std::to_string(fixture.Id()) + " " + c.logged), std::string::npos)
            << vktest::ReadFileBytes(log);
        if (c.command == SC_MINIMIZE) {
            EXPECT_TRUE(::IsIconic(window));
        } else if (c.ignoreClose) {
            EXPECT_TRUE(::IsWindow(window));
            EXPECT_TRUE(fixture.Process().Running());
        } else {
            EXPECT_FALSE(::IsWindow(window));
            EXPECT_TRUE(fixture.Process().WaitExit());
            EXPECT_EQ(fixture.Process().ExitCode(), 0u);
        }
    }
}

TEST(SendProgramCommand, SendsNothingWithoutAQualifyingWindow)
{
    TempDir dir;
    const std::string log = dir.File("syscmd.txt");
    Fixture fixture({"--window", "NoChild", "--syscmd-log", log});
    ASSERT_TRUE(fixture.Ready());
    inspect::SendProgramCommand(FromUtf8(fixture.Exe()), SC_CLOSE);
    inspect::SendProgramCommand(L"", SC_CLOSE);
    EXPECT_EQ(vktest::ReadFileBytes(log), "");
    EXPECT_TRUE(fixture.Process().Running());
}

// A program whose thread has stopped answering: the calls that message it give up within the
// bound, the others do not wait on it at all.
TEST(HungProgram, MessagesGiveUpWithinTheBound)
{
    Fixture fixture({"--window", "Hung", "--child", "Static", "never read", "--hang"});
    ASSERT_TRUE(fixture.Ready());
    // A watched program that hangs must not hold the scan for more than a few seconds.
    const long long bound = 3000;
    const long long slack = 2000;  // two shared cores under Wine

    auto start = Clock::now();
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), fixture.Window("Hung"));
    const long long findMs = MsSince(start);
    EXPECT_LT(findMs, slack);

    start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"");
    const long long firstReadMs = MsSince(start);
    EXPECT_LT(firstReadMs, bound + slack);

    start = Clock::now();
    inspect::SendProgramCommand(FromUtf8(fixture.Exe()), SC_CLOSE);
    const long long commandMs = MsSince(start);
    EXPECT_LT(commandMs, bound + slack);
    EXPECT_TRUE(fixture.Process().Running());

    // Once the system takes the window for hung, the calls give up without waiting out the bound.
    ASSERT_TRUE(vktest::WaitFor([&] { return ::IsHungAppWindow(fixture.Window("Hung")) != FALSE; }, 15s));
    start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"");
    const long long laterReadMs = MsSince(start);
    EXPECT_LT(laterReadMs, bound / 2);

    std::printf("hung program: find %lld ms, first read %lld ms, close command %lld ms, later read %lld ms "
                "(bound %lld ms)\n",
                findMs, firstReadMs, commandMs, laterReadMs, bound);
    RecordProperty("first_read_ms", static_cast<int>(firstReadMs));
    RecordProperty("later_read_ms", static_cast<int>(laterReadMs));
}

TEST(HungProgram, AHangRequestedLaterIsBoundedToo)
{
    Fixture fixture({"--window", "Later", "--child", "Static", "answered"});
    ASSERT_TRUE(fixture.Ready());
    ASSERT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"answered");

    ::PostMessageA(fixture.Window("Later"), WM_APP + 1, 0, 0);
    const auto start = Clock::now();
    // The first read may still be answered if it wins the race with the posted message.
    vktest::WaitFor([&] { return inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static").empty(); },
              std::chrono::milliseconds(9000));
    const auto again = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"");
    EXPECT_LT(MsSince(again), 3000 + 2000);
    EXPECT_LT(MsSince(start), 4 * 3000 + 2000);
}

// A program whose executable does not end with ".exe" is never found by its windows, and a
// path that cannot be found stands for nothing.
class ScrProgram : public testing::Test {
protected:
    void SetUp() override
    {
        scr_ = CopyFixture(dir_, "Saver.scr");
        ASSERT_FALSE(scr_.empty());
        log_ = dir_.File("syscmd.txt");
        fixture_.emplace(std::vector<std::string>{"--window", "Saver", "--child", "Static", "saver", "--syscmd-log", log_},
                         scr_);
        ASSERT_TRUE(fixture_->Ready());
        window_ = fixture_->Window("Saver");
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { fixture_.reset(); }

    TempDir dir_;
    std::string scr_;
    std::string log_;
    std::optional<Fixture> fixture_;
    HWND window_ = nullptr;
};

TEST_F(ScrProgram, IsNeverFoundByItsWindows)
{
    EXPECT_EQ(inspect::GetWindowExePath(window_), L"unknown");
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(scr_)), nullptr);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(scr_), L"Static"), L"");
    // The running check and the kill take a process's path from the same query, so they agree:
    // no program of that path runs, and none is killed.
    EXPECT_EQ(inspect::GetProcessPath(fixture_->Id()), L"unknown");
    EXPECT_FALSE(inspect::FindOrKillProcess(FromUtf8(scr_), ProcessMode::Check));
    inspect::FindOrKillProcess(FromUtf8(scr_), ProcessMode::Kill);
    EXPECT_TRUE(fixture_->Process().Running());
}

TEST_F(ScrProgram, UnknownMatchesNoWindow)
{
    // The window's path reads "unknown"; as a watched path that must still find nothing.
    ASSERT_EQ(inspect::GetWindowExePath(window_), L"unknown");
    EXPECT_EQ(inspect::FindProgramWindow(L"unknown"), nullptr);
    EXPECT_EQ(inspect::FindProgramWindow(L"Unknown"), nullptr);
    EXPECT_EQ(inspect::ReadControlText(L"unknown", L"Static"), L"");
    inspect::SendProgramCommand(L"unknown", SC_CLOSE);
    EXPECT_EQ(vktest::ReadFileBytes(log_), "");
    EXPECT_TRUE(::IsWindow(window_));
}

}  // namespace
