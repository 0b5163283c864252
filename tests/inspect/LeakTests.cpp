// Every way out of the process and window queries gives back the handles it opened: the paths
// that succeed, a process that has ended by the time it is opened, a window that has gone by the
// time it is asked, and a cached walk whose program ended after the walk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/inspect/InspectSupport.h"
#include "tests/support/OwnHandles.h"
#include "inspect/ScanCache.h"

namespace {

using util::FromUtf8;

using namespace vktest;
using inspect::ProcessMode;

// Enough calls that a handle left behind by each shows far above any noise.
constexpr int kCalls = 25;

// Handles this process gains over kCalls calls of op, after one call to settle what is made once.
long long HandlesGained(const std::function<void()>& op)
{
    op();
    const std::uint64_t before = OwnHandleCount();
    for (int i = 0; i < kCalls; ++i)
        op();
    return static_cast<long long>(OwnHandleCount()) - static_cast<long long>(before);
}

// The probe itself: a call that keeps one handle open must show as exactly one handle a call,
// or a count that reads nothing would pass every check below.
TEST(Leaks, TheProbeSeesEveryHandleKept)
{
    std::vector<util::KernelHandle> kept;
    const long long gained = HandlesGained([&] { kept.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr)); });
    EXPECT_EQ(gained, kCalls);
    kept.clear();
    EXPECT_EQ(HandlesGained([] { util::KernelHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)); }), 0);
}

// One running program, and one that ran and has ended: its id and window no longer exist.
class Scene {
public:
    Scene()
        : livePath_(CopyFixture(dir_, "live.exe")),
          endedPath_(CopyFixture(dir_, "ended.exe")),
          live_({"--window", "Live", "--child", "Static", "live text"}, livePath_)
    {
        Fixture ended({"--window", "Ended", "--child", "Static", "x"}, endedPath_);
        if (!ended.Ready())
            return;
        endedId_ = ended.Id();
        endedWindow_ = ended.Window("Ended");
        ended.Process().Terminate();
        ended.Process().WaitExit();
        ended.Process().Close();
        // Whoever else held the process (the system does, for a moment) must let go of it too.
        gone_ = vktest::WaitFor([&] {
            return !util::KernelHandle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, endedId_));
        });
    }

    bool Ready() const { return live_.Ready() && gone_ && endedWindow_ && !::IsWindow(endedWindow_); }

    std::wstring livePath() const { return FromUtf8(livePath_); }
    std::wstring endedPath() const { return FromUtf8(endedPath_); }
    DWORD liveId() const { return live_.Id(); }
    HWND liveWindow() const { return live_.Window("Live"); }
    DWORD endedId() const { return endedId_; }
    HWND endedWindow() const { return endedWindow_; }

private:
    TempDir dir_;
    std::string livePath_;
    std::string endedPath_;
    Fixture live_;
    DWORD endedId_ = 0;
    HWND endedWindow_ = nullptr;
    bool gone_ = false;
};

struct Case {
    const char* name;
    // The query, and whether it gave what it should.
    std::function<bool(const Scene&)> query;
};

TEST(Leaks, EveryQueryGivesBackItsHandlesOnEveryWayOut)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    const std::wstring unknown(inspect::kUnknownPath);
    const Case cases[] = {
        {"path of a running process",
         [](const Scene& s) { return inspect::SamePath(inspect::GetProcessPath(s.liveId()), s.livePath()); }},
        {"path of an ended process",
         [&](const Scene& s) { return inspect::GetProcessPath(s.endedId()) == unknown; }},
        {"9x path of an ended process",
         [&](const Scene& s) { return inspect::GetProcessPath9x(s.endedId()) == unknown; }},
        {"image path of a running process",
         [](const Scene& s) { return inspect::SamePath(inspect::GetProcessImagePath(s.liveId()), s.livePath()); }},
        {"image path of an ended process",
         [&](const Scene& s) { return inspect::GetProcessImagePath(s.endedId()) == unknown; }},
        {"module path of a running process",
         [](const Scene& s) { return inspect::SamePath(inspect::GetProcessExePath(s.liveId()), s.livePath()); }},
        {"module path of an ended process",
         [&](const Scene& s) { return inspect::GetProcessExePath(s.endedId()) == unknown; }},
        {"path of a live window",
         [](const Scene& s) { return inspect::SamePath(inspect::GetWindowExePath(s.liveWindow()), s.livePath()); }},
        {"path of a window that has gone",
         [&](const Scene& s) { return inspect::GetWindowExePath(s.endedWindow()) == unknown; }},
        {"check for a running program",
         [](const Scene& s) { return inspect::FindOrKillProcess(s.livePath(), ProcessMode::Check); }},
        {"check for an ended program",
         [](const Scene& s) { return !inspect::FindOrKillProcess(s.endedPath(), ProcessMode::Check); }},
        {"kill of an ended program", [](const Scene& s) {
             inspect::FindOrKillProcess(s.endedPath(), ProcessMode::Kill);
             return inspect::FindOrKillProcess(s.livePath(), ProcessMode::Check);
         }},
        {"text of a running program",
         [](const Scene& s) { return inspect::ReadControlText(s.livePath(), L"Static") == L"live text"; }},
        {"text of an ended program",
         [](const Scene& s) { return inspect::ReadControlText(s.endedPath(), L"Static").empty(); }},
        {"command to an ended program", [](const Scene& s) {
             inspect::SendProgramCommand(s.endedPath(), SC_MINIMIZE);
             return inspect::FindProgramWindow(s.endedPath()) == nullptr;
         }},
        // Last: the live window stays minimized.
        {"command to a running program", [](const Scene& s) {
             inspect::SendProgramCommand(s.livePath(), SC_MINIMIZE);
             return ::IsIconic(s.liveWindow()) != FALSE;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.query(scene));
        EXPECT_EQ(HandlesGained([&] { c.query(scene); }), 0);
    }
    // The 9x method walks the process snapshot, which must be closed whether the walk stops early
    // (a match) or runs to the end (no match).
    ForcedFamily family(util::PlatformFamily::Win9x);
    EXPECT_EQ(HandlesGained([&] { inspect::GetProcessPath(scene.liveId()); }), 0);
    EXPECT_EQ(HandlesGained([&] { inspect::FindOrKillProcess(scene.livePath(), ProcessMode::Check); }), 0);
}

// The walk is remembered; the program ends after it, so its window is gone when it is asked.
TEST(Leaks, WindowThatWentAfterTheWalkGivesNothingAndLeavesNoHandle)
{
    TempDir dir;
    const std::string path = CopyFixture(dir, "goes.exe");
    Fixture program({"--window", "Goes", "--child", "Static", "text"}, path);
    ASSERT_TRUE(program.Ready());

    inspect::ScanCache cache;
    const HWND window = inspect::FindProgramWindow(FromUtf8(path), &cache);
    ASSERT_EQ(window, program.Window("Goes"));
    program.Process().Terminate();
    ASSERT_TRUE(program.Process().WaitExit());
    ASSERT_FALSE(::IsWindow(window));

    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(path), &cache), nullptr);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(path), L"Static", {}, &cache), L"");
    EXPECT_EQ(HandlesGained([&] {
                  inspect::ReadControlText(FromUtf8(path), L"Static", {}, &cache);
                  inspect::SendProgramCommand(FromUtf8(path), SC_MINIMIZE);
              }),
              0);
}

}  // namespace
