// The path rules that need no window: equality under the file system's case rule and the ".exe" ending.
#include <gtest/gtest.h>

#include "inspect/PathRules.h"

namespace {

struct PathPair {
    const char* a;
    const char* b;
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
    testing::Values(PathPair{"C:\\Server\\server.exe", "C:\\Server\\server.exe", true},
                    PathPair{"C:\\SERVER\\SERVER.EXE", "c:\\server\\server.exe", true},
                    PathPair{"C:\\Server\\server.exe", "C:\\Server\\server.exe ", false},  // length differs
                    PathPair{"C:\\Server\\server.exe", "C:\\Server\\server.ex", false},
                    PathPair{"", "", true},
                    PathPair{"", "unknown", false},
                    PathPair{"@[`{", "@[`{", true},
                    PathPair{"@", "`", false},  // 0x40 and 0x60 lie outside the letters
                    PathPair{"[", "{", false},
                    PathPair{"Z", "z", true},
                    // Every letter folds as the file system folds it; nothing else does.
                    PathPair{"C:\\Ärger.exe", "C:\\ärger.exe", true},
                    PathPair{"C:\\Ärger.exe", "c:\\ÄRGER.EXE", true},
                    PathPair{"C:\\Ärger.exe", "C:\\Arger.exe", false},
                    PathPair{"C:\\监控\\A.exe", "c:\\监控\\a.EXE", true},
                    PathPair{"C:\\监控\\a.exe", "C:\\监空\\a.exe", false},
                    PathPair{"C:\\프로그램\\앱.exe", "C:\\프로그램\\앱.exe", true},
                    PathPair{"C:\\프로그램\\앱.exe", "C:\\프로그램\\압.exe", false},
                    // A look-alike is another character, whatever a code page would make of it.
                    PathPair{"C:\\Ｐrogram\\app.exe", "C:\\Program\\app.exe", false},
                    PathPair{"C:\\Ｐrogram\\app.exe", "C:\\?rogram\\app.exe", false},
                    PathPair{"C:\\Ｐrogram\\app.exe", "C:\\ｐROGRAM\\APP.EXE", true},
                    // A composed "é" and "e" with a combining accent are two spellings.
                    PathPair{"C:\\caf\xC3\xA9.exe", "C:\\cafe\xCC\x81.exe", false}));

struct Ending {
    const char* path;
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
    testing::Values(Ending{"C:\\a\\prog.exe", true},
                    Ending{"C:\\a\\PROG.EXE", true},
                    Ending{"C:\\a\\prog.ExE", true},
                    Ending{".exe", true},
                    Ending{"exe", false},
                    Ending{"", false},
                    Ending{"C:\\a\\prog.scr", false},
                    Ending{"C:\\a\\prog.exe ", false},
                    Ending{"C:\\a\\prog.exe\\x", false},
                    Ending{"C:\\a\\progexe", false},
                    Ending{"C:\\监控\\监控.exe", true},
                    Ending{"C:\\프로그램\\앱.EXE", true},
                    // Full-width letters only look like the ending.
                    Ending{"C:\\a\\prog.ｅｘｅ", false},
                    Ending{"C:\\a\\prog．exe", false}));

}  // namespace
