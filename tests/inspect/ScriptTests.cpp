// Programs in folders of any script and texts in any script, on real files, processes and
// windows, whatever the ANSI code page is (the suite runs under 1252 and under 936): each is
// known by its own characters, and a look-alike is another program.
#include <gtest/gtest.h>

#include "tests/inspect/InspectSupport.h"

namespace {

using namespace vktest;
using inspect::ProcessMode;

struct ScriptCase {
    const char* file;       // below the copy's folder
    const char* text;       // the control's text, in UTF-8
    const char* signature;  // part of it, in other case where the script has case
};

const ScriptCase kScriptCases[] = {
    {"감시 도구\\모니터.exe", "오류: 서버가 응답하지 않음 错误", "오류: 서버"},
    {"监控程序\\监控.exe", "错误：服务器没有响应 오류", "服务器没有响应"},
    {"Überwachung\\Wächter.exe", "Fehler: ÄNDERUNG 错误 오류", "fehler: änderung"},
    {"Ｐrogram\\ａpp.exe", "ＥＲＲＯＲ 217", "ｅｒｒｏｒ"},
};

TEST(AnyScript, AProgramIsFoundAndItsTextReadByItsOwnCharacters)
{
    for (const ScriptCase& c : kScriptCases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const std::string exe = CopyFixture(dir, c.file);
        ASSERT_FALSE(exe.empty());
        Fixture fixture({"--window", "Script", "--wide-child", "Static", FixtureEscaped(c.text)}, exe);
        ASSERT_TRUE(fixture.Ready());
        const HWND window = fixture.Window("Script");
        ASSERT_NE(window, nullptr);

        EXPECT_EQ(inspect::GetProcessPath(fixture.Id()), exe);
        EXPECT_EQ(inspect::GetProcessImagePath(fixture.Id()), exe);
        EXPECT_EQ(inspect::GetModuleExePath(fixture.Id()), exe);
        EXPECT_EQ(inspect::GetWindowExePath(window), exe);
        EXPECT_EQ(inspect::FindProgramWindow(exe), window);
        EXPECT_EQ(inspect::FindProgramWindow(AsciiUpper(exe)), window);
        EXPECT_TRUE(inspect::FindOrKillProcess(exe, ProcessMode::Check));
        EXPECT_EQ(inspect::ReadControlText(exe, "Static"), c.text);
        EXPECT_EQ(inspect::ReadControlText(exe, "Static", c.signature), c.text);
        EXPECT_EQ(inspect::ReadStoredText(FindWindowExW(window, nullptr, L"Static", nullptr)), c.text);

        inspect::FindOrKillProcess(exe, ProcessMode::Kill);
        EXPECT_TRUE(fixture.Process().WaitExit()) << "the kill did not end it";
    }
}

// Two programs whose paths differ in one character that a code page would spell alike: the
// full-width "Ｐ" (U+FF30) becomes "P" or "?" in the ANSI spelling of most code pages.
struct LookAlikeCase {
    const char* stopped;
    const char* left;
};

TEST(AnyScript, ALookAlikeFolderIsAnotherProgramForTheMatchAndTheKill)
{
    const LookAlikeCase cases[] = {
        {"Program\\app.exe", "Ｐrogram\\app.exe"},
        {"Ｐrogram\\app.exe", "Program\\app.exe"},
        {"Program\\app.exe", "Progrаm\\app.exe"},  // a Cyrillic "а"
    };
    for (const LookAlikeCase& c : cases) {
        SCOPED_TRACE(std::string(c.stopped) + " beside " + c.left);
        TempDir dir;
        const std::string stopped = CopyFixture(dir, c.stopped), left = CopyFixture(dir, c.left);
        ASSERT_FALSE(stopped.empty());
        ASSERT_FALSE(left.empty());
        Fixture stoppedRun({"--window", "Stopped", "--child", "Static", "stopped error"}, stopped);
        Fixture leftRun({"--window", "Left", "--child", "Static", "left error"}, left);
        ASSERT_TRUE(stoppedRun.Ready());
        ASSERT_TRUE(leftRun.Ready());

        EXPECT_EQ(inspect::GetProcessPath(stoppedRun.Id()), stopped);
        EXPECT_EQ(inspect::GetProcessPath(leftRun.Id()), left);
        EXPECT_EQ(inspect::FindProgramWindow(stopped), stoppedRun.Window("Stopped"));
        EXPECT_EQ(inspect::FindProgramWindow(left), leftRun.Window("Left"));
        EXPECT_EQ(inspect::ReadControlText(stopped, "Static", "error"), "stopped error");
        EXPECT_EQ(inspect::ReadControlText(left, "Static", "error"), "left error");

        inspect::FindOrKillProcess(stopped, ProcessMode::Kill);
        EXPECT_TRUE(stoppedRun.Process().WaitExit());
        EXPECT_TRUE(leftRun.Process().Running()) << "the look-alike was ended too";
        EXPECT_FALSE(inspect::FindOrKillProcess(stopped, ProcessMode::Check));
        EXPECT_TRUE(inspect::FindOrKillProcess(left, ProcessMode::Check));
        EXPECT_EQ(inspect::FindProgramWindow(stopped), nullptr);
    }
}

}  // namespace
