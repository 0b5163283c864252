// The stand-in's waits, which keep dispatching, and its open-file dialog, driven as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/Dialogs.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Waits.h"

namespace {

// Checks both sides of the limit: a wait is over when the elapsed time equals its length, so 0x110
// passes and 0x111 does not.
TEST(Delay, OverAtTheTickCounterWrap)
{
    // Started 0x100 ms before the counter wraps, now 0x10 ms past it: 0x110 ms have gone.
    const DWORD start = 0xFFFFFF00u;
    EXPECT_FALSE(vcl::DelayOver(0x111, start, 0x10u));
    EXPECT_TRUE(vcl::DelayOver(0x110, start, 0x10u));
    EXPECT_TRUE(vcl::DelayOver(0, start, start));
    // A negative length must be over at once; read as unsigned it would be a wait of about 49
    // days.
    EXPECT_TRUE(vcl::DelayOver(-5, start, start));
    EXPECT_FALSE(vcl::DelayOver(1, start, start));
}

// Counts the WM_APP messages that reach it.
class AppMessageCounter : public vcl::TMessageWindow {
public:
    int count = 0;

protected:
    void WndProc(vcl::TMessage& message) override
    {
        if (message.Msg == WM_APP)
            ++count;
        // Counted messages still go on to the base class, so the window otherwise behaves as
        // usual.
        vcl::TMessageWindow::WndProc(message);
    }
};

TEST(Delay, ZeroOrNegativeMakesOnePassThatDispatches)
{
    for (int ms : {0, -10}) {
        AppMessageCounter window;
        // Both messages are queued before the wait begins, so a count of 2 shows that one pass
        // handles more than the first message waiting.
        PostMessageW(window.Handle(), WM_APP, 0, 0);
        PostMessageW(window.Handle(), WM_APP, 0, 0);
        auto begin = std::chrono::steady_clock::now();
        vcl::Delay(ms);
        auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_EQ(window.count, 2) << ms;
        // The limit is loose enough for a slow machine, yet catches a negative length taken as a
        // huge one.
        EXPECT_LT(took, std::chrono::milliseconds(500)) << ms;
    }
}

TEST(Delay, KeepsDispatchingAndLastsAboutHalf)
{
    int handled = 0;
    vcl::TTimer timer;
    // Timer ticks arrive through the message queue, so handled rises during the wait only if Delay
    // dispatches. At 50 ms there is room for many.
    timer.SetInterval(50);
    timer.SetOnTimer([&] { ++handled; });
    const long long expected = vktest::ExpectedWaitMs(2000);
    auto begin = std::chrono::steady_clock::now();
    vcl::Delay(2000);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    timer.SetEnabled(false);
    std::printf("Delay(2000) took %lld ms (expected about %lld), %d timer ticks handled inside\n",
                static_cast<long long>(took.count()), expected, handled);
    EXPECT_GT(handled, 0);
    // The count and the clock meet about halfway; without the countdown it would last the whole 2 s.
    EXPECT_GE(took.count(), expected * 3 / 4 - 100);
    // The margins scale with the expected time and add a fixed allowance: if 1000 ms were
    // expected, 650 to 1500 ms would pass.
    EXPECT_LE(took.count(), expected * 13 / 10 + 200);
    EXPECT_LT(took.count(), 2000);
}

TEST(SelectFile, ConfirmGivesTheChosenFullPath)
{
    vktest::TempDir dir;
    const std::string target = dir.File("picked.exe");
    vktest::WriteFileBytes(target, "MZ");
    std::string path;
    bool confirmed = false;
    {
        // Set up ahead of the call, which does not return until the dialog is answered, and gone
        // before the results are checked.
        vktest::FileDialogAnswer driver(target);
        confirmed = vcl::SelectFile(path, vcl::ExeFileFilter);
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(lstrcmpiA(path.c_str(), target.c_str()), 0) << path;
}

TEST(SelectFile, CancelLeavesPathAsItWas)
{
    // Tried with an empty path and with a folder, so a cancel that clears or fills the path is
    // noticed.
    for (std::string start : {std::string(), vktest::ExeFolder()}) {
        std::string path = start;
        bool confirmed = true;
        {
            vktest::FileDialogAnswer driver("");
            confirmed = vcl::SelectFile(path, vcl::ExeFileFilter);
        }
        EXPECT_FALSE(confirmed);
        EXPECT_EQ(path, start);
    }
}

}  // namespace
