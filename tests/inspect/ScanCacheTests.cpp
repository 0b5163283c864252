// The scan cache finds what the per-window lookup finds, at one walk and one path query per
// process, and forgets its walk when told; the two ways of finding a path agree.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/inspect/InspectSupport.h"
#include "inspect/ScanCache.h"

namespace {

using util::FromUtf8;

using namespace vktest;

TEST(ScanCache, FindsTheSameWindowAsTheLookupPerWindow)
{
    TempDir dir;
    const std::string twice = CopyFixture(dir, "twice.exe");
    const std::string stacked = CopyFixture(dir, "stacked.exe");
    const std::string bare = CopyFixture(dir, "bare.exe");
    const std::string absent = CopyFixture(dir, "absent.exe");
    // Two instances: the later one is higher but shows only windows that do not qualify, so the
    // window found belongs to the lower instance.
    Fixture lower({"--window", "Lower", "--child", "Static", "x"}, twice);
    Fixture upper({"--window", "", "--child", "Static", "x", "--window", "NoChild"}, twice);
    Fixture stack({"--window", "Low", "--child", "Static", "x", "--window", "High", "--child", "Static", "x"}, stacked);
    Fixture plain({"--window", "", "--child", "Static", "x", "--window", "Childless"}, bare);
    ASSERT_TRUE(lower.Ready() && upper.Ready() && stack.Ready() && plain.Ready());

    const struct {
        const char* name;
        std::wstring path;
        HWND expected;
    } cases[] = {
        {"lower of two instances", FromUtf8(twice), lower.Window("Lower")},
        {"same path in other case", AsciiUpper(FromUtf8(twice)), lower.Window("Lower")},
        {"highest of two windows", FromUtf8(stacked), stack.Window("High")},
        {"no window qualifies", FromUtf8(bare), nullptr},
        {"not running", FromUtf8(absent), nullptr},
        {"placeholder", L"unknown", nullptr},
        {"empty path", L"", nullptr},
    };
    inspect::ScanCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inspect::FindProgramWindow(c.path), c.expected);
        EXPECT_EQ(inspect::FindProgramWindow(c.path, &cache), c.expected);
    }
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(stacked), L"Static", {}, &cache), L"x");
}

// Paths come from the image-name query, which takes no snapshot; only a process whose image name
// does not end with ".exe" (a screen saver) is looked up by a module snapshot, once per process
// while the cache lives, once per window without it.
TEST(ScanCache, TakesASnapshotOnlyWhereTheImageNameFailsAndOnlyOncePerProcess)
{
    TempDir dir;
    const std::string absent = CopyFixture(dir, "absent.exe");
    const std::string saver = CopyFixture(dir, "Saver.scr");
    Fixture many({"--window", "Many", "--child", "Static", "x", "--repeat", "20"});
    Fixture screen({"--window", "Saver", "--child", "Static", "x", "--repeat", "20"}, saver);
    ASSERT_TRUE(many.Ready() && screen.Ready());
    std::set<DWORD> withoutExeImage;
    for (HWND w : inspect::TopLevelWindows()) {
        DWORD id = 0;
        ::GetWindowThreadProcessId(w, &id);
        if (!inspect::EndsWithExe(inspect::GetProcessImagePath(id)))
            withoutExeImage.insert(id);
    }
    ASSERT_EQ(withoutExeImage.count(screen.Id()), 1u);
    ASSERT_EQ(withoutExeImage.count(many.Id()), 0u);

    std::uint64_t before = inspect::SnapshotsTaken();
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(absent)), nullptr);
    EXPECT_GE(inspect::SnapshotsTaken() - before, 20u) << L"the lookup without a cache visits every window";

    before = inspect::SnapshotsTaken();
    {
        inspect::ScanCache cache;
        for (int row = 0; row < 10; ++row) {
            EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(absent), &cache), nullptr);
            EXPECT_EQ(inspect::ReadControlText(FromUtf8(absent), L"Static", L"error", &cache), L"");
        }
        EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(many.Exe()), &cache), many.Window("Many"));
    }
    EXPECT_LE(inspect::SnapshotsTaken() - before, withoutExeImage.size());
    EXPECT_GE(inspect::SnapshotsTaken() - before, 1u) << L"the screen saver's path needs the module walk";
}

// Both ways of finding a process's path give the same path for every program a fixture runs:
// plain, with a long path, and (in the code page 936 suite) with a Chinese one.
TEST(ProcessPath, ImageNameAndModuleWalkAgree)
{
    TempDir dir;
    std::string deep = dir.Path();
    for (int level = 0; deep.size() < 200; ++level) {
        deep += "a rather long folder name " + std::to_string(level) + "\\";
        ASSERT_TRUE(::CreateDirectoryA(deep.c_str(), nullptr)) << deep;
    }
    const std::string longPath = deep + "watched with a long path.exe";
    ASSERT_TRUE(::CopyFileA(FixturePath().c_str(), longPath.c_str(), FALSE));
    Fixture plain({"--window", "Plain", "--child", "Static", "x"});
    Fixture longOne({"--window", "Long", "--child", "Static", "x"}, longPath);
    ASSERT_TRUE(plain.Ready() && longOne.Ready());

    for (const Fixture* f : {&plain, &longOne}) {
        SCOPED_TRACE(f->Exe());
        const std::wstring image = inspect::GetProcessImagePath(f->Id());
        EXPECT_TRUE(inspect::SamePath(image, FromUtf8(f->Exe()))) << image;
        EXPECT_EQ(inspect::GetModuleExePath(f->Id()), image);
        EXPECT_EQ(inspect::GetProcessExePath(f->Id()), image);
    }
    longOne.Process().Terminate();
    ASSERT_TRUE(longOne.Process().WaitExit());
    longOne.Process().Close();
    ::DeleteFileA(longPath.c_str());
    for (std::string folder = deep; folder.size() > dir.Path().size();) {
        folder.pop_back();
        ::RemoveDirectoryA(folder.c_str());
        folder.erase(folder.find_last_of('\\') + 1);
    }
}

// A window made after the walk is not seen through the cache until it forgets the walk; a lookup
// that is not handed the cache sees the system as it is.
TEST(ScanCache, ForgetDropsTheWalk)
{
    TempDir dir;
    const std::string late = CopyFixture(dir, "late.exe");
    inspect::ScanCache cache;
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(late), &cache), nullptr);
    Fixture program({"--window", "Late", "--child", "Static", "late"}, late);
    ASSERT_TRUE(program.Ready());
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(late), &cache), nullptr) << L"the walk is kept until forgotten";
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(late)), program.Window("Late"));
    cache.Forget();
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(late), &cache), program.Window("Late"));
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(late), L"Static", {}, &cache), L"late");
}

}  // namespace
