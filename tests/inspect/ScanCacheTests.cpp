// The scan cache finds what the per-window lookup finds, at one walk and one module snapshot per
// process, and forgets its walk when paused.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/inspect/InspectSupport.h"
#include "inspect/ScanCache.h"

namespace {

using namespace vktest;

std::size_t ProcessesOwningTopLevelWindows()
{
    std::set<DWORD> owners;
    for (HWND w : inspect::TopLevelWindows()) {
        DWORD id = 0;
        ::GetWindowThreadProcessId(w, &id);
        owners.insert(id);
    }
    return owners.size();
}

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
        std::string path;
        HWND expected;
    } cases[] = {
        {"lower of two instances", twice, lower.Window("Lower")},
        {"same path in other case", AsciiUpper(twice), lower.Window("Lower")},
        {"highest of two windows", stacked, stack.Window("High")},
        {"no window qualifies", bare, nullptr},
        {"not running", absent, nullptr},
        {"placeholder", "unknown", nullptr},
        {"empty path", "", nullptr},
    };
    inspect::ScanCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND cached = inspect::FindProgramWindow(c.path);
        HWND perWindow = nullptr;
        {
            inspect::ScanCache::Pause pause;
            perWindow = inspect::FindProgramWindow(c.path);
        }
        EXPECT_EQ(perWindow, c.expected);
        EXPECT_EQ(cached, c.expected);
    }
    EXPECT_EQ(inspect::ReadControlText(stacked, "Static"), "x");
}

TEST(ScanCache, TakesOneSnapshotPerProcessForAllLookups)
{
    TempDir dir;
    const std::string absent = CopyFixture(dir, "absent.exe");
    Fixture many({"--window", "Many", "--child", "Static", "x", "--repeat", "20"});
    ASSERT_TRUE(many.Ready());
    const std::size_t windows = inspect::TopLevelWindows().size();
    const std::size_t processes = ProcessesOwningTopLevelWindows();
    ASSERT_LT(processes, windows);

    std::uint64_t before = inspect::SnapshotsTaken();
    EXPECT_EQ(inspect::FindProgramWindow(absent), nullptr);
    const std::uint64_t perWindow = inspect::SnapshotsTaken() - before;
    EXPECT_GE(perWindow, windows - 1) << "the lookup without a cache visits every window";

    before = inspect::SnapshotsTaken();
    {
        inspect::ScanCache cache;
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(inspect::FindProgramWindow(absent), nullptr);
        EXPECT_EQ(inspect::FindProgramWindow(many.Exe()), many.Window("Many"));
    }
    EXPECT_LE(inspect::SnapshotsTaken() - before, processes);
}

// A window made after the walk is not seen until the cache is paused; during the pause and after
// it, lookups see the system as it is.
TEST(ScanCache, PauseForgetsTheWalk)
{
    TempDir dir;
    const std::string late = CopyFixture(dir, "late.exe");
    inspect::ScanCache cache;
    ASSERT_EQ(inspect::ScanCache::Current(), &cache);
    EXPECT_EQ(inspect::FindProgramWindow(late), nullptr);
    Fixture program({"--window", "Late", "--child", "Static", "late"}, late);
    ASSERT_TRUE(program.Ready());
    EXPECT_EQ(inspect::FindProgramWindow(late), nullptr) << "the walk is kept while the cache lives";
    {
        inspect::ScanCache::Pause pause;
        EXPECT_EQ(inspect::ScanCache::Current(), nullptr);
        EXPECT_EQ(inspect::FindProgramWindow(late), program.Window("Late"));
    }
    EXPECT_EQ(inspect::ScanCache::Current(), &cache);
    EXPECT_EQ(inspect::ReadControlText(late, "Static"), "late");
}

TEST(ScanCache, ObjectsNestAndGiveBackTheOuterOne)
{
    EXPECT_EQ(inspect::ScanCache::Current(), nullptr);
    {
        inspect::ScanCache outer;
        {
            inspect::ScanCache inner;
            EXPECT_EQ(inspect::ScanCache::Current(), &inner);
        }
        EXPECT_EQ(inspect::ScanCache::Current(), &outer);
    }
    EXPECT_EQ(inspect::ScanCache::Current(), nullptr);
}

}  // namespace
