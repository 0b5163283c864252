// Hiding the program to its icon and bringing it back, with the application's real main form.
#include <gtest/gtest.h>

#include "TraySupport.h"
#include "tests/support/TestSupport.h"
#include "tray/TrayIcon.h"
#include "vcl/Forms.h"

using tray::TrayIcon;
using vktest::ShellLog;

namespace {

// Every test shares the one main form and application window, so both are reset before and after
// each test. A TrayIcon made on the form lives only inside its test.
class MinimizeToTray : public ::testing::Test {
protected:
    void SetUp() override { vktest::ResetWindows(); }
    void TearDown() override
    {
        // The startup test ends on a case that leaves this false, which would otherwise carry over
        // to later tests.
        vcl::Application->ShowMainForm = true;
        vktest::ResetWindows();
    }

    vcl::TForm& form = vktest::MainForm();
    HWND app = vcl::Application->Handle();

    // Minimising can leave a window with its visible style, so both states are asked.
    bool FormShown() const { return IsWindowVisible(form.Handle()) && !IsIconic(form.Handle()); }
    // Sends the command a click on the minimise button gives. The returned value tells whether the
    // component answered it (1) or passed it on to the window (0).
    LRESULT Minimize() { return SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }
};

}  // namespace

TEST_F(MinimizeToTray, MinimizingHidesFormAndTaskbarButtonOnlyWhenSwitchedOn)
{
    for (bool toTray : {true, false}) {
        vktest::ResetWindows();
        ShellLog log;
        TrayIcon icon(&form);
        icon.MinimizeToTray = toTray;
        Minimize();
        // The form disappears in both cases, so this wait cannot tell them apart. The state of the
        // application window, which carries the taskbar button, does that below.
        EXPECT_TRUE(vktest::WaitFor([&] { return !IsWindowVisible(form.Handle()); })) << toTray;
        if (toTray) {
            EXPECT_FALSE(IsWindowVisible(app)) << "the taskbar button goes with the application window";
            EXPECT_TRUE(icon.Visible());
            EXPECT_EQ(log.Count(NIM_ADD), 1u);
        } else {
            EXPECT_TRUE(IsWindowVisible(app));
            EXPECT_TRUE(IsIconic(app)) << "an ordinary minimise";
            EXPECT_FALSE(icon.Visible());
            EXPECT_EQ(log.All().size(), 0u) << "the icon is left alone";
        }
    }
}

// A double click with any of the three buttons restores the program. Each turn starts from reset
// windows and a new icon, so the count of one event holds for each button by itself.
TEST_F(MinimizeToTray, DoubleClickOnTheIconBringsTheHiddenFormBack)
{
    for (UINT notice : {UINT(WM_LBUTTONDBLCLK), UINT(WM_RBUTTONDBLCLK), UINT(WM_MBUTTONDBLCLK)}) {
        vktest::ResetWindows();
        TrayIcon icon(&form);
        icon.MinimizeToTray = true;
        int dblClicks = 0;
        icon.OnDblClick = [&] { ++dblClicks; };
        Minimize();
        ASSERT_TRUE(vktest::WaitFor([&] { return !IsWindowVisible(form.Handle()) && !IsWindowVisible(app); }));

        SendMessageW(icon.MessageWindow(), tray::kTrayCallbackMessage, 0, notice);
        EXPECT_TRUE(vktest::WaitFor([&] { return FormShown() && IsWindowVisible(app) && !IsIconic(app); }))
            << notice;
        // Activation may settle on the application window or on the form, and either counts as the
        // program being in front.
        EXPECT_TRUE(vktest::WaitFor([&] {
            HWND fg = GetForegroundWindow();
            return fg == app || fg == form.Handle();
        })) << "the program comes to the foreground";
        EXPECT_EQ(dblClicks, 1);
    }
}

TEST_F(MinimizeToTray, WithoutRestoreOnDoubleClickOnlyTheEventComes)
{
    TrayIcon icon(&form);
    icon.RestoreDBClick = false;
    int dblClicks = 0;
    icon.OnDblClick = [&] { ++dblClicks; };
    // Hides directly, without a minimise command, so MinimizeToTray can keep its default here.
    icon.HideToTray();
    ASSERT_FALSE(IsWindowVisible(form.Handle()));
    EXPECT_TRUE(icon.Visible()) << "hiding to the tray shows the icon";
    SendMessageW(icon.MessageWindow(), tray::kTrayCallbackMessage, 0, WM_LBUTTONDBLCLK);
    // The condition never holds, so this pumps messages for 200 ms. A restore that came late
    // through the message queue would show up before the check that the form is still hidden.
    vktest::WaitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    EXPECT_EQ(dblClicks, 1);
}

TEST_F(MinimizeToTray, OwnerMinimiseWithAHandlerIsAnsweredAndGoesToTheTray)
{
    ShellLog log;
    TrayIcon icon(&form);
    icon.MinimizeToTray = true;
    int handled = 0;
    icon.OnMinimizeToTray = [&] { ++handled; };
    // The result 1 means the command was answered by the component and did not reach the window's
    // usual minimising, which is why the application window is hidden but not iconic.
    EXPECT_EQ(Minimize(), 1);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    EXPECT_FALSE(IsWindowVisible(app));
    EXPECT_FALSE(IsIconic(app)) << "the window was hidden, not minimised";
    EXPECT_EQ(log.Count(NIM_ADD), 1u);

    // Switched off, the command goes on to the window as usual.
    vktest::ResetWindows();
    icon.MinimizeToTray = false;
    EXPECT_EQ(Minimize(), 0);
    // The count stays at 1 from the first minimise: with the switch off the handler is not called,
    // even though it is still assigned.
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(IsIconic(app));
}

// The icon hooks into the owner's message handling. Once the inner block ends, the same command
// must be handled by the form alone, with no call into the destroyed component or its handler.
TEST_F(MinimizeToTray, DestructionGivesTheOwnerItsOwnHandlingBack)
{
    int handled = 0;
    {
        TrayIcon icon(&form);
        icon.MinimizeToTray = true;
        icon.OnMinimizeToTray = [&] { ++handled; };
    }
    EXPECT_EQ(Minimize(), 0);
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(IsIconic(app)) << "minimised as usual, not hidden to a tray that is gone";
    EXPECT_TRUE(IsWindowVisible(app));
}

TEST_F(MinimizeToTray, OnlyThePlainRestoreCommandShowsTheMainForm)
{
    TrayIcon icon(&form);
    form.SetVisible(false);
    // The system uses the low four bits of a WM_SYSCOMMAND value itself, so this is still a
    // restore command to Windows. The form must nevertheless stay hidden, and only the exact
    // SC_RESTORE shows it.
    SendMessageW(app, WM_SYSCOMMAND, SC_RESTORE | 2, 0);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    SendMessageW(app, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
}

TEST_F(MinimizeToTray, StartupDecidesWhetherTheMainFormShows)
{
    struct Case {
        bool startupToTray;
        int handlerSays;  // -1: no handler, else the value it sets
        bool shows;
    };
    // StartupToTray sets the default and the handler has the last word. With {true, 1, true} the
    // handler is offered false, sets true, and the form shows; with {false, 0, false} it is
    // offered true and turns that down.
    const Case cases[] = {
        {false, -1, true},
        {true, -1, false},
        {true, 1, true},
        {false, 0, false},
    };
    for (const Case& c : cases) {
        vktest::ResetWindows();
        vcl::Application->ShowMainForm = true;
        ShellLog log;
        TrayIcon icon(&form);
        icon.StartupToTray = c.startupToTray;
        bool offered = false;
        if (c.handlerSays >= 0) {
            // The argument arrives holding the default, the opposite of StartupToTray, and goes
            // back holding the decision. It is recorded before it is overwritten.
            icon.OnStartup = [&](bool& show) {
                offered = show;
                show = c.handlerSays != 0;
            };
        }
        // Must come after the switches and the handler are set, as it is the call that applies
        // them.
        icon.Loaded();
        EXPECT_EQ(vcl::Application->ShowMainForm, c.shows) << c.startupToTray << c.handlerSays;
        EXPECT_EQ(IsWindowVisible(form.Handle()) != FALSE, c.shows) << c.startupToTray << c.handlerSays;
        if (c.handlerSays >= 0) {
            EXPECT_EQ(offered, !c.startupToTray);
        }
        EXPECT_EQ(log.Count(NIM_MODIFY), 1u) << "loading always ends with a modify";
    }
}

TEST_F(MinimizeToTray, WithoutAnOwnerTheMainFormIsLeftAlone)
{
    // With no owner there is no form to act on, so hiding to the tray still shows the icon but
    // leaves the application's main form as it was.
    TrayIcon icon(nullptr);
    icon.DisplayMainForm(false);
    EXPECT_TRUE(FormShown());
    icon.MinimizeToTray = true;
    icon.HideToTray();
    EXPECT_TRUE(FormShown());
    EXPECT_TRUE(icon.Visible());
}
