// The path rules that need no window: equality with ASCII-only folding and the ".exe" ending.
#include <gtest/gtest.h>

#include "inspect/PathRules.h"

namespace {

struct PathPair {
    const char* a;
    const char* b;
    bool same;
};

class SamePathCases : public testing::TestWithParam<PathPair> {};

TEST_P(SamePathCases, FoldsAsciiLettersOnly)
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
                    PathPair{"C:\\\xC4rger.exe", "C:\\\xE4rger.exe", false},  // non-ASCII case: exact
                    PathPair{"C:\\\xC4rger.exe", "c:\\\xC4RGER.EXE", true},
                    // A second byte of a double-byte character in "A".."Z" folds like any other.
                    PathPair{"C:\\\x81\x41.exe", "C:\\\x81\x61.exe", true},
                    PathPair{"C:\\\xBC\xE0.exe", "C:\\\xBC\xC0.exe", false}));

struct Ending {
    const char* path;
    UINT codePage;
    bool exe;
};

class EndsWithExeCases : public testing::TestWithParam<Ending> {};

TEST_P(EndsWithExeCases, NeedsExeOnACharacterBoundary)
{
    const Ending& c = GetParam();
    EXPECT_EQ(inspect::EndsWithExe(c.path, c.codePage), c.exe) << '"' << c.path << "\" in code page " << c.codePage;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndsWithExeCases,
    testing::Values(Ending{"C:\\a\\prog.exe", 1252, true},
                    Ending{"C:\\a\\PROG.EXE", 1252, true},
                    Ending{"C:\\a\\prog.ExE", 1252, true},
                    Ending{".exe", 1252, true},
                    Ending{"exe", 1252, false},
                    Ending{"", 1252, false},
                    Ending{"C:\\a\\prog.scr", 1252, false},
                    Ending{"C:\\a\\prog.exe ", 1252, false},
                    Ending{"C:\\a\\prog.exe\\x", 1252, false},
                    Ending{"C:\\a\\progexe", 1252, false},
                    // 0x81 starts a double-byte character in 936 only: there the dot is its
                    // second byte, and the ending does not count.
                    Ending{"C:\\\x81.exe", 1252, true},
                    Ending{"C:\\\x81.exe", 936, false},
                    Ending{"C:\\\x81\x40.exe", 936, true},
                    Ending{"C:\\\x81\x81.exe", 936, true},
                    Ending{"C:\\\x81\x81\x81.exe", 936, false},
                    Ending{"\x81.exe", 936, false},
                    Ending{"\xBC\xE0\xBF\xD8.exe", 936, true}));

}  // namespace
