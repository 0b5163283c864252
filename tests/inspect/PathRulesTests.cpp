// The path rules that need no window: equality under the file system's case rule and the ".exe" ending.
#include <gtest/gtest.h>

#include "inspect/PathRules.h"

namespace {

struct PathPair {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
};

class SamePathCases : public testing::TestWithParam<PathPair> {};

TEST_P(SamePathCases, FoldsCaseOnly)
{
    const PathPair& c = GetParam();
    EXPECT_EQ(inspect::SamePath(c.a, c.b), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
    EXPECT_EQ(inspect::SamePath(c.b, c.a), c.same) << "the comparison must be symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SamePathCases,
    testing::Values(PathPair{L"C:\\Server\\server.exe", L"C:\\Server\\server.exe", true},
                    PathPair{L"C:\\SERVER\\SERVER.EXE", L"c:\\server\\server.exe", true},
                    PathPair{L"C:\\Server\\server.exe", L"C:\\Server\\server.exe ", false},  // length differs
                    PathPair{L"C:\\Server\\server.exe", L"C:\\Server\\server.ex", false},
                    PathPair{L"", L"", true},
                    PathPair{L"", L"unknown", false},
                    PathPair{L"@[`{", L"@[`{", true},
                    PathPair{L"@", L"`", false},  // 0x40 and 0x60 lie outside the letters
                    PathPair{L"[", L"{", false},
                    PathPair{L"Z", L"z", true},
                    // Every letter folds as the file system folds it; nothing else does.
                    PathPair{L"C:\\Ärger.exe", L"C:\\ärger.exe", true},
                    PathPair{L"C:\\Ärger.exe", L"c:\\ÄRGER.EXE", true},
                    PathPair{L"C:\\Ärger.exe", L"C:\\Arger.exe", false},
                    PathPair{L"C:\\监控\\A.exe", L"c:\\监控\\a.EXE", true},
                    PathPair{L"C:\\监控\\a.exe", L"C:\\监空\\a.exe", false},
                    PathPair{L"C:\\프로그램\\앱.exe", L"C:\\프로그램\\앱.exe", true},
                    PathPair{L"C:\\프로그램\\앱.exe", L"C:\\프로그램\\압.exe", false},
                    // A look-alike is another character, whatever a code page would make of it.
                    PathPair{L"C:\\Ｐrogram\\app.exe", L"C:\\Program\\app.exe", false},
                    PathPair{L"C:\\Ｐrogram\\app.exe", L"C:\\?rogram\\app.exe", false},
                    PathPair{L"C:\\Ｐrogram\\app.exe", L"C:\\ｐROGRAM\\APP.EXE", true},
                    // A composed "é" and "e" with a combining accent are two spellings.
                    PathPair{L"C:\\caf\u00E9.exe", L"C:\\cafe\u0301.exe", false}));

struct Ending {
    const wchar_t* path;
    bool exe;
};

class EndsWithExeCases : public testing::TestWithParam<Ending> {};

TEST_P(EndsWithExeCases, NeedsExeInAnyCase)
{
    const Ending& c = GetParam();
    EXPECT_EQ(inspect::EndsWithExe(c.path), c.exe) << '"' << c.path << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndsWithExeCases,
    testing::Values(Ending{L"C:\\a\\prog.exe", true},
                    Ending{L"C:\\a\\PROG.EXE", true},
                    Ending{L"C:\\a\\prog.ExE", true},
                    Ending{L".exe", true},
                    Ending{L"exe", false},
                    Ending{L"", false},
                    Ending{L"C:\\a\\prog.scr", false},
                    Ending{L"C:\\a\\prog.exe ", false},
                    Ending{L"C:\\a\\prog.exe\\x", false},
                    Ending{L"C:\\a\\progexe", false},
                    Ending{L"C:\\监控\\监控.exe", true},
                    Ending{L"C:\\프로그램\\앱.EXE", true},
                    // Full-width letters only look like the ending.
                    Ending{L"C:\\a\\prog.ｅｘｅ", false},
                    Ending{L"C:\\a\\prog．exe", false}));

}  // namespace
