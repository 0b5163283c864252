// The tray icon on its own: what reaches the shell, and what its message window does with callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TraySupport.h"
#include "tests/support/TestSupport.h"
#include "tray/TrayIcon.h"
#include "util/Platform.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using tray::TrayIcon;
using vktest::ShellLog;

namespace {

// The shell's broadcast, registered by its documented name rather than taken from the product.
UINT TaskbarCreated()
{
    // RegisterWindowMessageW gives the same number for the same name throughout a session, so this
    // matches what the shell broadcasts.
    return ::RegisterWindowMessageW(L"TaskbarCreated");
}


// Plays the shell's part by sending a notice to the icon's window. SendMessageW returns after the
// window has handled it, so a test can check handlers and the log straight away.
LRESULT Callback(const TrayIcon& icon, UINT notice)
{
    return SendMessageW(icon.MessageWindow(), tray::kTrayCallbackMessage, 0, static_cast<LPARAM>(notice));
}

// Sets the application's title for one test.
class TitleScope {
public:
    // The old title is copied in the initialiser, before the body replaces it; the destructor
    // depends on that order.
    explicit TitleScope(std::wstring title) : saved_(vcl::Application->Title()) { vcl::Application->SetTitle(std::move(title)); }
    ~TitleScope() { vcl::Application->SetTitle(saved_); }

private:
    std::wstring saved_;
};

// Forces the record form for the components made while it lives: the wide one of the NT family,
// or the ANSI one of the old family.
class NotifyFormScope {
public:
    explicit NotifyFormScope(bool wide)
    {
        util::ForcePlatformFamily(wide ? util::PlatformFamily::NT : util::PlatformFamily::Win9x);
    }
    // An empty option lifts the forcing, so later components use the real platform again.
    ~NotifyFormScope() { util::ForcePlatformFamily(std::nullopt); }
};

// Holds key states for one test through the thread's keyboard state, as GetKeyState reads it.
class KeysScope {
public:
    // Adds the given keys to those already down. An empty list changes nothing, which the cases
    // without modifiers rely on.
    explicit KeysScope(std::vector<int> keys)
    {
        // The untouched table is kept apart from the changed copy, so the destructor restores
        // exactly what was there.
        GetKeyboardState(saved_);
        BYTE state[256];
        GetKeyboardState(state);
        for (int k : keys)
            state[k] = 0x80;
        SetKeyboardState(state);
    }
    ~KeysScope() { SetKeyboardState(saved_); }

private:
    BYTE saved_[256];
};

}  // namespace

TEST(TrayIcon, RecordIdentifiesTheMessageWindowAndShowsTheApplicationIcon)
{
    // Declared ahead of the icon, so it is destroyed after it and is still there for the delete
    // the icon sends as it goes.
    ShellLog log;
    TrayIcon icon(nullptr);
    EXPECT_EQ(log.All().size(), 0u) << "nothing is sent while the icon is not wanted";
    icon.SetVisible(true);
    ASSERT_EQ(log.Count(NIM_ADD), 1u);
    EXPECT_EQ(log.All().size(), 1u) << "the first show adds, with no modify ahead of the add";
    const vktest::Sent& add = log.Last();
    EXPECT_TRUE(add.wide);
    EXPECT_EQ(add.cbSize, tray::kIconDataWSize);
    EXPECT_EQ(add.hwnd, icon.MessageWindow());
    // The id is the window handle cut to 32 bits, so each icon's id follows from its own window.
    EXPECT_EQ(add.id, static_cast<UINT>(reinterpret_cast<UINT_PTR>(icon.MessageWindow())));
    // Written as a literal, so the test fails if the number behind kTrayCallbackMessage changes;
    // the Callback helper would simply follow such a change.
    EXPECT_EQ(add.callback, 0x401u);
    EXPECT_EQ(add.flags & (NIF_MESSAGE | NIF_ICON), UINT(NIF_MESSAGE | NIF_ICON));
    EXPECT_NE(add.icon, nullptr);
    EXPECT_EQ(add.colour, vktest::IconColour(vcl::Application->Icon()));
    // The default timeout is in the record from the first add, although no balloon has been asked
    // for.
    EXPECT_EQ(add.timeout, 3000u);
    EXPECT_EQ(icon.BalloonTimeout(), 3000);
    EXPECT_EQ(icon.AnimateInterval(), 1000u);
    EXPECT_TRUE(icon.RestoreDBClick);
}

// Showing an icon that is already shown sends nothing. Destruction sends a delete regardless of
// the state, so the count reaches 2 although the icon was hidden before the block ended.
TEST(TrayIcon, VisibleTwiceAddsOnceAndHidingThenDestroyingDeletesTwice)
{
    ShellLog log;
    {
        TrayIcon icon(nullptr);
        icon.SetVisible(true);
        icon.SetVisible(true);
        EXPECT_EQ(log.Count(NIM_ADD), 1u);
        icon.SetVisible(false);
        EXPECT_FALSE(icon.Visible());
        EXPECT_EQ(log.Count(NIM_DELETE), 1u);
        EXPECT_EQ(log.Count(NIM_MODIFY), 0u) << "showing and hiding send only the add and the delete";
    }
    EXPECT_EQ(log.Count(NIM_DELETE), 2u) << "destruction deletes again, whatever Visible says";
    EXPECT_EQ(log.Count(NIM_ADD), 1u);
}

TEST(TrayIcon, TipComesFromTheApplicationTitleCutTo127Units)
{
    struct Case {
        std::wstring title;
        std::wstring tip;
        bool hasTip;
    };
    // The cut is counted in UTF-16 units: 127 of the 200 are kept, which is all 120 letters and 7
    // of the 80 characters after them. The tip field holds 128 units with its terminating zero.
    const std::wstring longTitle = std::wstring(120, L'a') + std::wstring(80, L'\x4E2D');  // 200 units
    const Case cases[] = {
        {longTitle, longTitle.substr(0, 127), true},
        {L"", L"", false},
        {L"Watchdog", L"Watchdog", true},
    };
    for (const Case& c : cases) {
        TitleScope title(c.title);
        ShellLog log;
        TrayIcon icon(nullptr);
        icon.SetVisible(true);
        ASSERT_EQ(log.Count(NIM_ADD), 1u);
        EXPECT_EQ(log.Last().tip, c.tip) << c.title.size();
        // An empty title must also clear the flag, not just leave the text empty.
        EXPECT_EQ((log.Last().flags & NIF_TIP) != 0, c.hasTip) << c.title.size();
        EXPECT_EQ(icon.Hint(), L"") << "the tip shows the title, the Hint stays empty";
    }
}

TEST(TrayIcon, HintWritesSendOnlyChangesAndAnEmptyHintDropsTheTip)
{
    ShellLog log;
    TrayIcon icon(nullptr);
    // A hint set before the icon shows is only stored. It then travels with the add below and
    // takes precedence over the application's title.
    icon.SetHint(L"hidden");
    EXPECT_EQ(log.All().size(), 0u) << "while not visible the shell hears nothing";
    icon.SetVisible(true);
    EXPECT_EQ(log.Last().tip, L"hidden");
    log.Clear();

    icon.SetHint(L"hidden");
    EXPECT_EQ(log.All().size(), 0u) << "the same text sends nothing";

    icon.SetHint(L"Watching 3 programs");
    ASSERT_EQ(log.All().size(), 1u);
    EXPECT_EQ(log.Last().request, DWORD(NIM_MODIFY));
    EXPECT_EQ(log.Last().tip, L"Watching 3 programs");
    EXPECT_NE(log.Last().flags & NIF_TIP, 0u);

    // Clearing the hint still sends a modify, now without the tip flag. There is no return to the
    // application's title, which is used only when no hint has been set.
    icon.SetHint(L"");
    ASSERT_EQ(log.All().size(), 2u);
    EXPECT_EQ(log.Last().request, DWORD(NIM_MODIFY));
    EXPECT_EQ(log.Last().flags & NIF_TIP, 0u);
    EXPECT_EQ(icon.Hint(), L"");

    const std::wstring longHint(300, L'h');
    icon.SetHint(longHint);
    // Only the text in the record is cut, from 300 to 127 units.
    EXPECT_EQ(log.Last().tip.size(), 127u);
    EXPECT_EQ(icon.Hint(), longHint) << "the property keeps the whole text";
}

// The balloon flag is state held by the component: ShowBalloon sets it, each later modify repeats
// it, and only a hide or timeout notice clears it. Both ending notices are run through the same
// steps.
TEST(TrayIcon, BalloonFlagStaysOnEveryModifyUntilTheShellSaysTheBalloonWent)
{
    for (UINT endNotice : {UINT(NIN_BALLOONHIDE), UINT(NIN_BALLOONTIMEOUT)}) {
        ShellLog log;
        TrayIcon icon(nullptr);
        std::vector<std::string> events;
        icon.OnBalloonHintShow = [&] { events.push_back("show"); };
        icon.OnBalloonHintHide = [&] { events.push_back("hide"); };
        icon.OnBalloonHintTimeout = [&] { events.push_back("timeout"); };
        icon.OnBalloonHintClick = [&] { events.push_back("click"); };

        icon.SetBalloonHint(L"Server restarted");
        ASSERT_EQ(log.Count(NIM_MODIFY), 1u) << "balloon texts are sent even while hidden";
        EXPECT_EQ(log.Last().info, L"Server restarted");
        EXPECT_EQ(log.Last().flags & NIF_INFO, 0u) << "the text alone shows no balloon";
        icon.SetBalloonTitle(std::wstring(100, L't'));
        // The title field holds 64 units with its terminating zero, so 63 of the 100 are sent
        // while the property keeps them all.
        EXPECT_EQ(log.Last().infoTitle, std::wstring(63, L't'));
        EXPECT_EQ(icon.BalloonTitle().size(), 100u);

        icon.SetVisible(true);
        icon.SetBalloonFlags(tray::TBalloonFlags::bfWarning);
        icon.ShowBalloon();
        EXPECT_NE(log.Last().flags & NIF_INFO, 0u);
        EXPECT_EQ(log.Last().infoFlags, DWORD(NIIF_WARNING));

        Callback(icon, NIN_BALLOONSHOW);
        Callback(icon, NIN_BALLOONUSERCLICK);
        // Changing the hint is just a way to cause a modify, so that the flags sent after the
        // notices can be seen.
        icon.SetHint(L"one");
        EXPECT_NE(log.Last().flags & NIF_INFO, 0u) << "a click on the balloon keeps it";
        EXPECT_EQ(log.Last().info, L"Server restarted");

        Callback(icon, endNotice);
        // The ending notice itself need not send anything; the cleared flag is read from the next
        // modify.
        icon.SetHint(L"two");
        EXPECT_EQ(log.Last().flags & NIF_INFO, 0u) << endNotice;
        const std::string last = endNotice == NIN_BALLOONHIDE ? "hide" : "timeout";
        // Each notice raises its own event once and in order, and the ending notice raises only
        // the one that belongs to it.
        EXPECT_EQ(events, (std::vector<std::string>{"show", "click", last}));
    }
}

// Setting the timeout only stores it and sends nothing. The new value reaches the shell with the
// next change, here a hint.
TEST(TrayIcon, BalloonTimeoutIsSentWithTheNextModifyOnly)
{
    ShellLog log;
    TrayIcon icon(nullptr);
    icon.SetVisible(true);
    log.Clear();
    icon.SetBalloonTimeout(5000);
    EXPECT_EQ(log.All().size(), 0u);
    EXPECT_EQ(icon.BalloonTimeout(), 5000);
    icon.SetHint(L"x");
    EXPECT_EQ(log.Last().timeout, 5000u);
}

// The timer ticks are delivered by the message loop inside WaitFor. Each tick moves to the next
// frame and sends a modify, so the log of sent colours shows the sequence.
TEST(TrayIcon, AnimationRunsThroughTheFramesAndWrapsAnIndexPastTheEnd)
{
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    vcl::TImageList frames;
    for (COLORREF c : colours) {
        util::IconHandle image(vktest::SolidIcon(c));
        ASSERT_GE(frames.AddIcon(image.get()), 0);
    }
    ShellLog log;
    TrayIcon icon(nullptr);
    int ticks = 0;
    icon.OnAnimate = [&] { ++ticks; };
    icon.SetIcons(&frames);
    icon.SetAnimateInterval(20);
    icon.SetVisible(true);
    icon.SetAnimate(true);
    // Drops what was sent while setting up, so the first colour logged comes from a tick and not
    // from the starting frame.
    log.Clear();

    // The frames shown, one entry per change of image.
    auto shown = [&] {
        // Repeats of the same colour in a row are merged: red, red, green gives red, green. Extra
        // modifies that keep the image therefore don't disturb the sequence.
        std::vector<COLORREF> seen;
        for (const vktest::Sent& s : log.All()) {
            if (s.request == NIM_MODIFY && (seen.empty() || seen.back() != s.colour))
                seen.push_back(s.colour);
        }
        return seen;
    };
    ASSERT_TRUE(vktest::WaitFor([&] { return shown().size() >= 4; }));
    const std::vector<COLORREF> seen = shown();
    const std::vector<COLORREF> first4(seen.begin(), seen.begin() + 4);
    // The index starts at 0, so the first tick shows frame 1, followed by 2, then back to 0 and on
    // to 1. Four changes are needed to see the wrap and the step after it.
    EXPECT_EQ(first4, (std::vector<COLORREF>{colours[1], colours[2], colours[0], colours[1]}));
    // At least, not exactly, as further ticks may come before the wait notices the fourth change.
    EXPECT_GE(ticks, 4);

    // The list has frames 0 to 2, so 5 has no image. The animation still runs, and its next tick
    // must go to frame 0 instead of counting on from 5.
    icon.SetIconIndex(5);
    EXPECT_EQ(log.Last().icon, nullptr) << "an index outside the list shows no image";
    // Cleared before messages are pumped again, so the next colour logged is that of the first
    // tick after the bad index.
    log.Clear();
    ASSERT_TRUE(vktest::WaitFor([&] { return !shown().empty(); }));
    EXPECT_EQ(shown().front(), colours[0]);

    // Stopping copies the current frame into Icon. Comparing colours works whichever frame the
    // ticks had reached.
    icon.SetAnimate(false);
    EXPECT_EQ(vktest::IconColour(icon.Icon().Handle()), vktest::IconColour(icon.ShownIcon().Handle()))
        << "the frame on show becomes the icon when the animation stops";
}

// Follows where the image comes from: the list's frame while a list is set, then the component's
// own Icon, and the application's icon when that is empty. Taking the list away must send the new
// image at once, since each step reads the last record.
TEST(TrayIcon, AnEmptyIconFallsBackToTheApplicationIconWhenTheListGoes)
{
    vcl::TImageList frames;
    util::IconHandle red(vktest::SolidIcon(RGB(255, 0, 0)));
    util::IconHandle blue(vktest::SolidIcon(RGB(0, 0, 255)));
    frames.AddIcon(red.get());
    frames.AddIcon(blue.get());
    ShellLog log;
    TrayIcon icon(nullptr);
    icon.SetVisible(true);
    icon.SetIcons(&frames);
    // Index 1 is the blue icon, the second one added, which shows that the index counts from 0.
    icon.SetIconIndex(1);
    EXPECT_EQ(log.Last().colour, RGB(0, 0, 255));
    icon.SetIcons(nullptr);
    EXPECT_EQ(log.Last().colour, vktest::IconColour(vcl::Application->Icon()));

    vcl::TIcon green;
    green.Adopt(vktest::SolidIcon(RGB(0, 255, 0)));
    icon.SetIcon(green);
    EXPECT_EQ(log.Last().colour, RGB(0, 255, 0));
    // Setting a list and taking it away again must not overwrite the Icon assigned above, so green
    // comes back.
    icon.SetIcons(&frames);
    icon.SetIcons(nullptr);
    EXPECT_EQ(log.Last().colour, RGB(0, 255, 0)) << "an Icon of its own is kept";
}

// The notice gives only the button and its direction; the modifier keys come from the thread's
// keyboard state and the position from the cursor. A press or release adds its own button to the
// shift state, so a right release with Alt reads alt+right, while a move adds no button.
TEST(TrayIcon, MouseNoticesReportButtonKeysAndPointer)
{
    struct Case {
        UINT notice;
        std::vector<int> keys;
        std::string expected;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, {VK_CONTROL}, "down left ctrl+left"},
        {WM_LBUTTONDOWN, {}, "down left left"},
        {WM_RBUTTONDOWN, {VK_SHIFT}, "down right shift+right"},
        {WM_RBUTTONUP, {VK_MENU}, "up right alt+right"},
        {WM_MBUTTONDOWN, {}, "down middle middle"},
        {WM_MBUTTONUP, {VK_SHIFT, VK_CONTROL}, "up middle shift+ctrl+middle"},
        {WM_MOUSEMOVE, {VK_SHIFT}, "move shift"},
    };
    auto shiftText = [](tray::TShiftState s) {
        std::string t;
        // The fixed order of this table decides the text, so Shift and Ctrl read shift+ctrl
        // whatever order the case lists them in.
        const std::pair<tray::TShiftFlag, const char*> names[] = {{tray::ssShift, "shift"}, {tray::ssAlt, "alt"},
                                                                  {tray::ssCtrl, "ctrl"},   {tray::ssLeft, "left"},
                                                                  {tray::ssRight, "right"}, {tray::ssMiddle, "middle"}};
        for (auto [flag, name] : names) {
            if (!(s & flag))
                continue;
            if (!t.empty())
                t += '+';
            t += name;
        }
        return t;
    };
    // Indexed by the value of TMouseButton, so the names must stay in the order of that
    // enumeration.
    const char* buttonNames[] = {"left", "right", "middle"};
    ASSERT_TRUE(SetCursorPos(321, 234));
    POINT at{};
    // The position is read back until it has taken effect, as the handlers are expected to report
    // exactly this point.
    ASSERT_TRUE(vktest::WaitFor([&] { return GetCursorPos(&at) && at.x == 321 && at.y == 234; }));

    TrayIcon icon(nullptr);
    std::string got;
    POINT where{};
    icon.OnMouseDown = [&](tray::TMouseButton b, tray::TShiftState s, int x, int y) {
        got = "down " + std::string(buttonNames[int(b)]) + " " + shiftText(s);
        where = {x, y};
    };
    icon.OnMouseUp = [&](tray::TMouseButton b, tray::TShiftState s, int x, int y) {
        got = "up " + std::string(buttonNames[int(b)]) + " " + shiftText(s);
        where = {x, y};
    };
    icon.OnMouseMove = [&](tray::TShiftState s, int x, int y) {
        got = "move " + shiftText(s);
        where = {x, y};
    };
    for (const Case& c : cases) {
        // Lives for one turn of the loop, so the keys of one case are released before the next
        // begins.
        KeysScope keys(c.keys);
        // Text and position are reset, so a notice that raises no event fails instead of passing
        // on the previous case's values.
        got.clear();
        where = {};
        Callback(icon, c.notice);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(where.x, 321) << c.expected;
        EXPECT_EQ(where.y, 234) << c.expected;
    }
}

// One press gives one click, raised before the release event. The shared list records the order
// across handlers, which separate counters could not show.
TEST(TrayIcon, ClickComesOncePerPressBetweenTheMenuAndTheRelease)
{
    TrayIcon icon(nullptr);
    std::vector<std::string> order;
    icon.OnMouseDown = [&](tray::TMouseButton, tray::TShiftState, int, int) { order.push_back("down"); };
    icon.OnMouseUp = [&](tray::TMouseButton, tray::TShiftState, int, int) { order.push_back("up"); };
    icon.OnDblClick = [&] { order.push_back("dblclick"); };

    // Without OnClick the press stays pending, and the click comes with the next release.
    Callback(icon, WM_LBUTTONDOWN);
    // Assigned between press and release on purpose: the click still owed for that press now has a
    // handler to go to.
    icon.OnClick = [&] { order.push_back("click"); };
    Callback(icon, WM_LBUTTONUP);
    // A double click arrives as press, release, double click, release.
    Callback(icon, WM_LBUTTONDOWN);
    Callback(icon, WM_LBUTTONUP);
    // The double click raises its own event and leaves no click owed, so the release after it
    // gives only up.
    Callback(icon, WM_LBUTTONDBLCLK);
    Callback(icon, WM_LBUTTONUP);
    // The first three entries belong to the press made without OnClick, the other five to the
    // double click sequence.
    EXPECT_EQ(order, (std::vector<std::string>{"down", "click", "up", "down", "click", "up", "dblclick", "up"}));
}

// The handlers can be assigned, but none of the notices sent here calls them. Code that relies on
// these events would wait in vain.
TEST(TrayIcon, EnterAndExitAreNeverRaised)
{
    TrayIcon icon(nullptr);
    int raised = 0;
    icon.OnMouseEnter = [&] { ++raised; };
    icon.OnMouseExit = [&] { ++raised; };
    for (UINT notice : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP), UINT(0x406), UINT(0x407)})
        Callback(icon, notice);
    EXPECT_EQ(raised, 0);
}

// The shell broadcasts this message when it has made a new taskbar, which starts without the icons
// added before. The icon's window must be a top-level one, since message-only windows receive no
// broadcasts.
TEST(TrayIcon, TaskbarCreatedAddsTheIconAgainOnlyWhileVisible)
{
    ShellLog log;
    TrayIcon icon(nullptr);
    // The shell's own way: a broadcast to every top-level window.
    SendNotifyMessageW(HWND_BROADCAST, TaskbarCreated(), 0, 0);
    // Absence can't be waited for, so messages are pumped for a fixed 200 ms before the count is
    // taken.
    vktest::WaitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(log.Count(NIM_ADD), 0u);

    icon.SetVisible(true);
    // Removes the add made by SetVisible, so the one counted next can only be the answer to the
    // broadcast.
    log.Clear();
    SendNotifyMessageW(HWND_BROADCAST, TaskbarCreated(), 0, 0);
    EXPECT_TRUE(vktest::WaitFor([&] { return log.Count(NIM_ADD) == 1; }));
}

// Whether an elevated program hears the shell cannot be seen here (Wine has no integrity levels);
// what can be seen is that the system took the component's word for both messages.
TEST(TrayIcon, ShellMessagesAreLetThroughFromProcessesWithFewerRights)
{
    TrayIcon icon(nullptr);
    EXPECT_TRUE(icon.ShellMessagesAllowed());
}

// Deleting the icon at the end of a session leaves Visible true. The component still wants its
// icon, so a later TaskbarCreated brings it back.
TEST(TrayIcon, EndOfSessionRemovesTheIconAndKeepsItWanted)
{
    ShellLog log;
    TrayIcon icon(nullptr);
    icon.SetVisible(true);
    log.Clear();
    // The answer 1 agrees to the end of the session; 0 would hold it up.
    EXPECT_EQ(SendMessageW(icon.MessageWindow(), WM_QUERYENDSESSION, 0, 0), 1);
    // A zero wParam says that the session goes on after all; the icon is removed only when it is
    // nonzero.
    SendMessageW(icon.MessageWindow(), WM_ENDSESSION, 0, 0);
    EXPECT_EQ(log.All().size(), 0u) << "a cancelled end of session changes nothing";
    SendMessageW(icon.MessageWindow(), WM_ENDSESSION, 1, 0);
    EXPECT_EQ(log.Count(NIM_DELETE), 1u);
    EXPECT_TRUE(icon.Visible());
    SendNotifyMessageW(HWND_BROADCAST, TaskbarCreated(), 0, 0);
    EXPECT_TRUE(vktest::WaitFor([&] { return log.Count(NIM_ADD) == 1; }));
}

// The default handling of WM_CLOSE destroys a window, so the icon's window must take the message
// itself. The broadcast then shows that the window still does its work and doesn't merely exist.
TEST(TrayIcon, TheIconWindowOutlastsACloseSentToIt)
{
    ShellLog log;
    TrayIcon icon(nullptr);
    icon.SetVisible(true);
    const HWND window = icon.MessageWindow();
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window)) << "a close sent to every top-level window must not take the icon away";
    log.Clear();
    SendNotifyMessageW(HWND_BROADCAST, TaskbarCreated(), 0, 0);
    EXPECT_TRUE(vktest::WaitFor([&] { return log.Count(NIM_ADD) == 1; }));
}

// Goes through the same texts, limits and flags as the wide record, this time as bytes. An icon
// must not mix the two forms, so each record sent while showing it is checked.
TEST(TrayIcon, OutsideTheNtFamilyEveryWriteGoesToTheAnsiRecord)
{
    // Comes before the icon because the form is settled when the component is made. Being declared
    // first, it is also undone last, after the icon has sent its final delete.
    NotifyFormScope ansi(false);
    TitleScope title(std::wstring(200, L'w'));
    ShellLog log;
    TrayIcon icon(nullptr);
    icon.SetVisible(true);
    ASSERT_EQ(log.Count(NIM_ADD), 1u);
    for (const vktest::Sent& s : log.All()) {
        EXPECT_FALSE(s.wide);
        EXPECT_EQ(s.cbSize, tray::kIconDataASize);
    }
    // Of the 200 letters 127 remain, the same limit as in the wide record, here one byte each.
    EXPECT_EQ(log.Last().tipBytes, std::string(127, 'w'));
    EXPECT_NE(log.Last().flags & NIF_TIP, 0u);
    EXPECT_NE(log.Last().icon, nullptr);

    icon.SetBalloonTitle(std::wstring(100, L'b'));
    EXPECT_EQ(log.Last().infoTitleBytes, std::string(63, 'b'));
    icon.SetBalloonTimeout(7000);
    // Setting the timeout sends nothing by itself; this call carries the 7000 to the shell along
    // with the balloon flag.
    icon.ShowBalloon();
    EXPECT_FALSE(log.Last().wide);
    EXPECT_EQ(log.Last().timeout, 7000u);
    EXPECT_NE(log.Last().flags & NIF_INFO, 0u);
    icon.SetHint(L"ansi hint");
    EXPECT_EQ(log.Last().tipBytes, "ansi hint");
    // The hint's modify repeats the balloon flag, as in the wide form, until the timeout notice
    // below.
    EXPECT_NE(log.Last().flags & NIF_INFO, 0u);
    Callback(icon, NIN_BALLOONTIMEOUT);
    icon.SetHint(L"");
    // The ended balloon and the empty hint each clear their own flag, so one record shows both
    // gone.
    EXPECT_EQ(log.Last().flags & (NIF_INFO | NIF_TIP), 0u);
}

// Sends the release of the right button and lets the real menu run. The menu is declared before
// the icon that points to it, so it outlives the icon.
TEST(TrayIcon, RightReleasePopsTheMenuUpForTheOwner)
{
    vcl::TPopupMenu menu;
    int chosen = 0;
    menu.Add(L"Restore", [&] { ++chosen; });
    vcl::TForm& owner = vktest::MainForm();
    TrayIcon icon(&owner);
    icon.SetPopupMenu(&menu);

    // The menu runs its own loop: a timer inside it picks the first item with the keyboard.
    bool menuSeen = false;
    vcl::TTimer picker;
    // The ticks reach the handler because the menu's modal loop dispatches timer messages too. The
    // timer has to be running before the notice is sent, as that call doesn't return while the
    // menu is open.
    picker.SetInterval(50);
    picker.SetOnTimer([&] {
        // #32768 is the window class Windows uses for popup menus.
        HWND popup = FindWindowW(L"#32768", nullptr);
        // The flag lets the keys be posted once only; later ticks could otherwise send them again
        // while the menu is closing.
        if (popup && IsWindowVisible(popup) && !menuSeen) {
            menuSeen = true;
            // Down highlights the first item and Return chooses it, which also closes the menu and
            // ends its loop.
            PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
        }
    });
    Callback(icon, WM_RBUTTONUP);
    // Checked apart from the choice, so a menu that never appeared can be told from one whose item
    // was not run.
    EXPECT_TRUE(menuSeen);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(menu.AutoPopup);
    // The menu names the icon's owner, not the icon, as the component it was opened for.
    EXPECT_EQ(menu.PopupComponent, &owner);
}
