// Detect mode on real windows: the pointer is put over fixture windows and the real timer fills
// the fields; Enter, deactivation and the file dialog end the mode or leave it on.
#include <gtest/gtest.h>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "tests/app/edit/FormSupport.h"
#include "tests/app/engine/EngineSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

// Where the pointer goes: on the fixture's window "Target", or on its message box.
enum class Spot {
    PanelControl,  // the control inside the panel
    FirstChild,    // the window's first direct child
    FifthChild,    // its fifth direct child
    NoChild,       // a place of the client area where no child lies
    BoxText,       // the message box's text (its second Static)
    BoxIcon,       // the message box's icon (its first Static, without text)
};

POINT Center(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND NthChild(HWND parent, const char* cls, int n)
{
    HWND child = nullptr;
    for (int i = 0; i < n; ++i)
        child = FindWindowExA(parent, child, cls, nullptr);
    return child;
}

POINT SpotPoint(HWND top, HWND box, Spot spot)
{
    switch (spot) {
    case Spot::PanelControl: {
        HWND panel = FindWindowExA(top, nullptr, "VkFixturePanel", nullptr);
        return Center(GetWindow(panel, GW_CHILD));
    }
    case Spot::FirstChild:
        return Center(GetWindow(top, GW_CHILD));
    case Spot::FifthChild:
        return Center(NthChild(top, nullptr, 5));
    case Spot::BoxText:
        return Center(NthChild(box, "Static", 2));
    case Spot::BoxIcon:
        return Center(NthChild(box, "Static", 1));
    case Spot::NoChild:
        break;
    }
    // Children take x 10..290 of the client area; the right part stays free.
    POINT p{350, 200};
    ClientToScreen(top, &p);
    return p;
}

std::string ClassAt(POINT p)
{
    char name[256] = {};
    GetClassNameA(WindowFromPoint(p), name, sizeof name);
    return name;
}

enum class Box { None, Above, Below };

struct DetectCase {
    const char* name;
    std::vector<std::string> children;  // fixture options after --window Target
    Spot spot;
    std::string controlClass, signature, memo;
    bool readable = true;  // else the title says that the scan cannot read it
    Box box = Box::None;
};

const char kBoxText[] = "Access violation at address 00410000\\r\\nin module target.exe";

// The fixture's message box once it shows, moved aside: the main window stays on top of the
// screen's middle, and a box hidden under it could not be pointed at.
HWND MessageBoxOf(DWORD processId)
{
    HWND box = nullptr;
    vktest::WaitFor([&] {
        const std::vector<HWND> boxes = vktest::TopLevelWindowsOf(processId, "#32770");
        box = boxes.empty() ? nullptr : boxes.front();
        return box != nullptr && IsWindowVisible(box);
    });
    if (box)
        SetWindowPos(box, nullptr, 20, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return box;
}

class DetectAtPointer : public ShownFormTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(DetectAtPointer, FillsTheFieldsFromTheWindowUnderThePointer)
{
    const DetectCase& c = GetParam();
    std::vector<std::string> args{"--window", "Target"};
    args.insert(args.end(), c.children.begin(), c.children.end());
    if (c.box != Box::None)
        args.insert(args.end(), {"--message-box", kBoxText});
    vktest::Fixture fixture(args);
    ASSERT_TRUE(fixture.Ready());
    const HWND top = fixture.Window("Target");
    ASSERT_NE(top, nullptr);
    HWND box = nullptr;
    if (c.box != Box::None) {
        box = MessageBoxOf(fixture.Id());
        ASSERT_NE(box, nullptr);
    }
    if (c.box == Box::Below) {
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ASSERT_TRUE(vktest::WaitFor([&] { return vktest::TopLevelWindowsOf(fixture.Id()).front() == top; }));
    }
    ASSERT_TRUE(BringFormToFront());
    form->SignatureBox->SetCaption(L"stale");
    form->ProgramBox->SetHint(L"stale");

    const POINT spot = SpotPoint(top, box, c.spot);
    ASSERT_TRUE(PointAt(spot));
    Click(*form->DetectBox);
    ASSERT_TRUE(form->DetectBox->Checked());

    // The real timer ticks about once a second.
    ASSERT_TRUE(vktest::WaitFor([&] {
        return KeepPointerAt(spot) && util::Utf8(form->ClassBox->Caption()) == c.controlClass &&
               inspect::SamePath(form->ProgramBox->Caption(), util::FromUtf8(fixture.Exe()));
    })) << form->ClassBox->Caption() << " / " << form->ProgramBox->Caption() << " at " << spot.x << "," << spot.y
        << " over " << ClassAt(spot);
    EXPECT_EQ(util::Utf8(form->SignatureBox->Caption()), c.signature);
    // The text read, as a line of its own.
    EXPECT_EQ(form->Dog().LastText() + L"\r\n", util::FromUtf8(c.memo));
    EXPECT_EQ(form->ProgramBox->Count(), 1);
    EXPECT_EQ(form->ProgramBox->ItemIndex(), 0);
    EXPECT_EQ(form->ProgramBox->Hint(), form->ProgramBox->Caption());
    EXPECT_EQ(form->RowList->RowCount(), 0) << "detection adds no row";
    const std::wstring title = form->Caption();
    EXPECT_NE(title.find(c.readable ? L" 侦测状态" : L" 无法读取状态"), std::wstring::npos) << util::Utf8(title);

    // A row made from the fields reads what detect mode showed.
    if (!c.signature.empty()) {
        EXPECT_EQ(util::Utf8(inspect::ReadControlText(util::FromUtf8(fixture.Exe()), util::FromUtf8(c.controlClass), util::FromUtf8(c.signature))) + "\r\n", c.memo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Detect, DetectAtPointer,
    ::testing::Values(
        // The text comes from the control pointed at, wherever it lies.
        DetectCase{"ControlInAPanelShowsItsOwnText",
                   {"--panel", "Button", "in the panel", "--child", "Button", "direct\\r\\nsecond line"},
                   Spot::PanelControl, "Button", "in the panel", "in the panel\r\n"},
        DetectCase{"ControlInAPanelWithoutADirectChildOfItsClass",
                   {"--panel", "Button", "in the panel", "--child", "Static", "other"}, Spot::PanelControl,
                   "Button", "in the panel", "in the panel\r\n"},
        DetectCase{"FifthOfManyChildren",
                   {"--child", "Static", "zero", "--child", "Static", "one", "--child", "Static", "two", "--child",
                    "Static", "three", "--child", "Static", "Error four\\r\\nat 0041", "--child", "Static", "five",
                    "--child", "Static", "six", "--child", "Static", "seven"},
                   Spot::FifthChild, "Static", "Error four", "Error four\r\nat 0041\r\n"},
        // A top-level window is not a control the scan looks at: what it reads for the class shows.
        DetectCase{"PlaceWithoutAChildGivesTheTopLevelClass", {"--child", "Static", "text"}, Spot::NoChild,
                   "VkFixtureWindow", "", "\r\n", false},
        DetectCase{"OnlyTheFirstLineReachesTheSignature", {"--child", "Static", "Runtime error\\r\\nat 0041"},
                   Spot::FirstChild, "Static", "Runtime error", "Runtime error\r\nat 0041\r\n"},
        DetectCase{"TextThatBeginsWithALineBreakGivesNoSignature", {"--child", "Static", "\\r\\nError below"},
                   Spot::FirstChild, "Static", "", "\r\nError below\r\n"},
        DetectCase{"MessageBoxText", {"--child", "Static", "all fine"}, Spot::BoxText, "Static",
                   "Access violation at address 00410000",
                   "Access violation at address 00410000\r\nin module target.exe\r\n", true, Box::Above},
        DetectCase{"MessageBoxTextBelowTheMainWindow", {"--child", "Static", "all fine"}, Spot::BoxText, "Static",
                   "Access violation at address 00410000",
                   "Access violation at address 00410000\r\nin module target.exe\r\n", true, Box::Below},
        // The icon shows no text; the box above, its first Static is that icon.
        DetectCase{"MessageBoxIconCannotBeRead", {"--child", "Static", "all fine"}, Spot::BoxIcon, "Static", "",
                   "\r\n", false, Box::Above}),
    [](const ::testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

// Many programs break a message's lines with LF alone. The signature detect mode captures from
// the box, added as a row, must be one the minute's check finds: the program is restarted.
struct BoxBreakCase {
    const char* name;
    const char* text;  // the fixture's escapes
};

class DetectThenAdd : public ShownFormTest, public ::testing::WithParamInterface<BoxBreakCase> {};

TEST_P(DetectThenAdd, TheRowMadeFromAMessageBoxRestartsItsProgramAtSecondZero)
{
    WatchedProgram program;
    ChildProcess& first = program.Start("all fine", false, {"--message-box", GetParam().text});
    const HWND box = MessageBoxOf(first.Id());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(BringFormToFront());
    const POINT spot = SpotPoint(nullptr, box, Spot::BoxText);
    ASSERT_TRUE(PointAt(spot));
    Click(*form->DetectBox);
    ASSERT_TRUE(vktest::WaitFor([&] {
        return KeepPointerAt(spot) && form->SignatureBox->Caption() == L"Cannot find the file." &&
               inspect::SamePath(form->ProgramBox->Caption(), util::FromUtf8(program.Path()));
    })) << form->SignatureBox->Caption() << " over " << ClassAt(spot);
    Click(*form->DetectBox);
    form->Ticker->SetEnabled(false);
    form->ParamsBox->SetCaption(util::FromUtf8(program.RelaunchParams("calm")));
    Click(*form->AddButton);
    ASSERT_EQ(form->RowList->RowCount(), 1);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 2), "Cannot find the file.");
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 1), "Static");

    form->Dog().Clock = [] { return At(12, 31, 0); };
    form->Tick();

    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 0), "1");
    EXPECT_TRUE(program.WaitRelaunches(1));
    EXPECT_TRUE(WaitFor([&] { return !first.Running(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Detect, DetectThenAdd,
    ::testing::Values(BoxBreakCase{"LineFeedAlone", "Cannot find the file.  \\n\\nDo you want to create it?"},
                      BoxBreakCase{"CrLf", "Cannot find the file.\\r\\n\\r\\nDo you want to create it?"},
                      BoxBreakCase{"CrAlone", "Cannot find the file.\\rDo you want to create it?"}),
    [](const ::testing::TestParamInfo<BoxBreakCase>& info) { return std::string(info.param.name); });

using Detect = ShownFormTest;

// A program that draws its texts has no control under the pointer: detect mode gives the UI
// Automation element's type and text, and the row made from them restarts the program at second 0.
TEST_F(Detect, DrawnTextGivesItsElementAndTheRowMadeFromItRestartsTheProgram)
{
    CopiedProgram copy("drawn.exe", FixturePath("vkdrawn"));
    const std::string info = copy.File("info.txt");
    const auto options = [&](const char* text) {
        return std::vector<std::string>{"--nest", "3", "--text", "Text", text, "--info", info, "--timeout", "90000"};
    };
    ChildProcess first;
    ASSERT_TRUE(first.Start(copy.Path(), options("Runtime error 217\r\nat 00410000")));
    const std::string ready = "ready " + std::to_string(first.Id());
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(info).find(ready) != std::string::npos; }, 20s));
    const std::vector<HWND> windows = TopLevelWindowsOf(first.Id(), "VkDrawnWindow");
    ASSERT_EQ(windows.size(), 1u);
    // Aside from the main window, which stays on top of the screen's middle.
    SetWindowPos(windows[0], nullptr, 20, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(BringFormToFront());
    POINT spot{10, 10};  // on the first line the fixture paints
    ClientToScreen(windows[0], &spot);
    ASSERT_TRUE(PointAt(spot));
    Click(*form->DetectBox);
    ASSERT_TRUE(WaitFor([&] {
        return KeepPointerAt(spot) && form->ClassBox->Caption() == L"UIA:Text" &&
               inspect::SamePath(form->ProgramBox->Caption(), util::FromUtf8(copy.Path()));
    })) << form->ClassBox->Caption() << " / " << form->ProgramBox->Caption() << " over " << ClassAt(spot);
    EXPECT_EQ(form->SignatureBox->Caption(), L"Runtime error 217");
    EXPECT_EQ(form->Dog().LastText(), L"Runtime error 217\r\nat 00410000");
    EXPECT_NE(form->Caption().find(L" 侦测状态"), std::wstring::npos);

    Click(*form->DetectBox);
    form->Ticker->SetEnabled(false);
    std::string params;
    for (const std::string& a : options("all fine"))
        params += (params.empty() ? "" : " ") + QuoteArg(a);
    form->ParamsBox->SetCaption(util::FromUtf8(params));
    Click(*form->AddButton);
    ASSERT_EQ(form->RowList->RowCount(), 1);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 1), "UIA:Text");
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 2), "Runtime error 217");

    form->Dog().Clock = [] { return At(12, 31, 0); };
    form->Tick();
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 0), "1");
    EXPECT_TRUE(WaitFor([&] { return Starts(info).size() == 2; }, 20s)) << "relaunched once";
    EXPECT_TRUE(first.WaitExit(10s));
}

TEST_F(Detect, EverySwitchOfTheBoxMovesTheFocusToTheSignature)
{
    form->ParamsBox->SetFocus();
    Click(*form->DetectBox);
    EXPECT_TRUE(form->DetectBox->Checked());
    EXPECT_TRUE(form->SignatureBox->Focused());

    form->ParamsBox->SetFocus();
    Click(*form->DetectBox);
    EXPECT_FALSE(form->DetectBox->Checked());
    EXPECT_TRUE(form->SignatureBox->Focused());
}

struct KeyCase {
    const char* name;
    bool detectOn;
    bool intoClassBox;  // else into the signature box
    wchar_t key;
    bool detectAfter;
    bool focusMovesToSignature;
    std::string textAfter;  // of the box typed into, which held "abc"
};

class KeyInEntryBox : public ShownFormTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyInEntryBox, EnterEndsDetectModeOnlyWhileItIsOn)
{
    const KeyCase& c = GetParam();
    vcl::TComboBox& box = c.intoClassBox ? *form->ClassBox : *form->SignatureBox;
    if (c.detectOn)
        Click(*form->DetectBox);
    form->ParamsBox->SetFocus();
    box.SetCaption(L"abc");
    SendMessageW(box.EditHandle(), EM_SETSEL, 3, 3);

    Type(box, std::wstring(1, c.key));

    EXPECT_EQ(form->DetectBox->Checked(), c.detectAfter);
    EXPECT_EQ(form->SignatureBox->Focused(), c.focusMovesToSignature);
    EXPECT_EQ(form->ParamsBox->Focused(), !c.focusMovesToSignature);
    EXPECT_EQ(util::Utf8(box.Caption()), c.textAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Detect, KeyInEntryBox,
    ::testing::Values(KeyCase{"EnterInSignatureEndsTheMode", true, false, L'\r', false, true, "abc"},
                      KeyCase{"EnterInClassEndsTheMode", true, true, L'\r', false, true, "abc"},
                      KeyCase{"EnterWithTheModeOffChangesNothingHere", false, false, L'\r', false, false, "abc"},
                      KeyCase{"OtherKeyPassesOnWithTheModeOn", true, false, L'x', true, false, "abcx"},
                      KeyCase{"OtherKeyPassesOnWithTheModeOff", false, true, L'x', false, false, "abcx"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Enter as the keyboard gives it, through the message loop and its dialog keys, in either box.
TEST_F(Detect, EnterPressedInABoxEndsTheModeAndIsNotTyped)
{
    for (vcl::TComboBox* box : {form->ClassBox.get(), form->SignatureBox.get()}) {
        ASSERT_TRUE(BringFormToFront());
        Click(*form->DetectBox);
        ASSERT_TRUE(form->DetectBox->Checked());
        box->SetCaption(L"abc");
        ::SetFocus(box->EditHandle());
        vktest::PressKeyInLoop(VK_RETURN);
        EXPECT_FALSE(form->DetectBox->Checked()) << (box == form->ClassBox.get() ? "class" : "signature");
        EXPECT_TRUE(form->SignatureBox->Focused());
        EXPECT_EQ(box->Caption(), L"abc");
    }
}

TEST_F(Detect, EnterIsSwallowedOnlyWhileTheModeIsOn)
{
    // The key as the combo box would receive it after the handler.
    wchar_t key = L'\r';
    form->FieldKeyPressed(key);
    EXPECT_EQ(key, L'\r') << "mode off: Enter reaches the combo box";

    Click(*form->DetectBox);
    key = L'\r';
    form->FieldKeyPressed(key);
    EXPECT_EQ(key, L'\0');
    EXPECT_FALSE(form->DetectBox->Checked());
}

TEST_F(Detect, TurningToAnotherApplicationEndsTheMode)
{
    vktest::Fixture other({"--window", "Other", "--child", "Static", "x"});
    ASSERT_TRUE(other.Ready());
    ASSERT_TRUE(BringFormToFront());
    Click(*form->DetectBox);
    ASSERT_TRUE(form->DetectBox->Checked());

    SetForegroundWindow(other.Window("Other"));
    EXPECT_TRUE(vktest::WaitFor([&] { return !form->DetectBox->Checked(); }));
    // The switch of the foreground goes through the display server; it may pass through no
    // foreground at all on its way.
    EXPECT_TRUE(vktest::WaitFor([&] { return GetForegroundWindow() == other.Window("Other"); }))
        << "ending the mode must not take the activation back; the foreground is " << GetForegroundWindow();
    EXPECT_FALSE(form->DetectBox->Checked());
}

struct ActivateCase {
    const char* name;
    bool detectOn;
    WPARAM active;
    bool detectAfter;
    bool focusMovesToSignature;
};

class ActivateApp : public ShownFormTest, public ::testing::WithParamInterface<ActivateCase> {};

TEST_P(ActivateApp, OnlyDeactivationWithTheModeOnEndsItAndMovesTheFocus)
{
    const ActivateCase& c = GetParam();
    if (c.detectOn)
        Click(*form->DetectBox);
    form->ParamsBox->SetFocus();

    SendMessageW(form->Handle(), WM_ACTIVATEAPP, c.active, 0);

    EXPECT_EQ(form->DetectBox->Checked(), c.detectAfter);
    EXPECT_EQ(form->SignatureBox->Focused(), c.focusMovesToSignature);
    EXPECT_EQ(form->ParamsBox->Focused(), !c.focusMovesToSignature);
}

INSTANTIATE_TEST_SUITE_P(Detect, ActivateApp,
                         ::testing::Values(ActivateCase{"DeactivationWithTheModeOn", true, FALSE, false, true},
                                           ActivateCase{"DeactivationWithTheModeOff", false, FALSE, false, false},
                                           ActivateCase{"ActivationWithTheModeOn", true, TRUE, true, false}),
                         [](const ::testing::TestParamInfo<ActivateCase>& info) { return std::string(info.param.name); });

TEST_F(Detect, TheProgramsOwnFileDialogLeavesTheModeOn)
{
    Click(*form->DetectBox);
    FileDialogAnswer cancel("");
    SendMessageW(form->ProgramBox->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(cancel.Answered());
    SendMessageW(form->ProgramBox->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_TRUE(form->DetectBox->Checked());
}

// A tick asks each program for its path once, however many windows it passes: only the screen
// saver, whose image name does not end with ".exe", needs a module snapshot, and only one.
TEST_F(Detect, ATickTakesAtMostOneSnapshotPerProcess)
{
    vktest::TempDir dir;
    const std::string saver = dir.File("Saver.scr");
    ASSERT_TRUE(CopyFileA(vktest::FixturePath().c_str(), saver.c_str(), FALSE));
    vktest::Fixture target({"--window", "Target", "--child", "Static", "x"});
    ASSERT_TRUE(target.Ready());
    vktest::Fixture screen({"--window", "Saver", "--child", "Static", "x", "--repeat", "20"}, saver);
    ASSERT_TRUE(screen.Ready());
    // Beside the saver's windows, which lie above it in Z order and cover x 50..830.
    const HWND top = target.Window("Target");
    SetWindowPos(top, nullptr, 850, 620, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(BringFormToFront());
    // A place without a child: the top-level window's class, which the scan looks for in vain
    // in every window of the program.
    const POINT spot = SpotPoint(top, nullptr, Spot::NoChild);
    ASSERT_TRUE(PointAt(spot));
    Click(*form->DetectBox);

    const std::uint64_t before = inspect::SnapshotsTaken();
    form->Tick();
    const std::uint64_t taken = inspect::SnapshotsTaken() - before;

    ASSERT_EQ(form->ClassBox->Caption(), L"VkFixtureWindow") << "over " << ClassAt(spot);
    EXPECT_TRUE(inspect::SamePath(form->ProgramBox->Caption(), util::FromUtf8(target.Exe())));
    EXPECT_LE(taken, 1u);
}

// The desktop is no program's control: the title keeps its mode word there, and the fields
// are filled with nothing to watch.
TEST_F(Detect, TheDesktopKeepsTheModeWord)
{
    const POINT desktop{5, 1000};
    ASSERT_TRUE(PointAt(desktop));
    ASSERT_EQ(WindowFromPoint(desktop), GetDesktopWindow()) << "over " << ClassAt(desktop);
    Click(*form->DetectBox);
    form->Tick();
    EXPECT_NE(form->Caption().find(L" 侦测状态"), std::wstring::npos) << util::Utf8(form->Caption());
}

// The watchdog's own controls fill nothing, whatever they show: a row made from them would have
// the watchdog close and kill itself.
TEST_F(Detect, TheWatchdogsOwnWindowFillsNothing)
{
    form->ClassBox->SetCaption(L"stale");
    form->SignatureBox->SetCaption(L"stale");
    const struct {
        const char* name;
        HWND control;
        const char* text;
    } spots[] = {{"an edit showing a text", form->ParamsBox->Handle(), "Runtime error 217"},
                 {"an edit showing nothing", form->ParamsBox->Handle(), ""},
                 {"the list", form->RowList->Handle(), nullptr}};
    Click(*form->DetectBox);
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.name);
        if (spot.text)
            form->ParamsBox->SetCaption(util::FromUtf8(spot.text));
        const POINT p = Center(spot.control);
        ASSERT_TRUE(PointAt(p));
        ASSERT_EQ(WindowFromPoint(p), spot.control) << "over " << ClassAt(p);
        form->Tick();
        EXPECT_EQ(form->ClassBox->Caption(), L"stale");
        EXPECT_EQ(form->SignatureBox->Caption(), L"stale");
        EXPECT_NE(form->Caption().find(L" 侦测状态"), std::wstring::npos) << util::Utf8(form->Caption());
    }
}

TEST_F(Detect, ModeOnAtSecondZeroDetectsAndScansNothing)
{
    vktest::TempDir dir;
    const std::string log = dir.File("syscmd.log");
    vktest::Fixture fixture({"--window", "Target", "--child", "Static", "Runtime error 217", "--syscmd-log", log});
    ASSERT_TRUE(fixture.Ready());
    ASSERT_TRUE(BringFormToFront());
    // The relaunch the scan would make ends by itself.
    AddRow("Static", "error", fixture.Exe(), "--timeout 3000");
    const POINT p = SpotPoint(fixture.Window("Target"), nullptr, Spot::FirstChild);
    ASSERT_TRUE(PointAt(p));
    Click(*form->DetectBox);
    form->Dog().Clock = [] { return At(12, 30, 0); };

    form->Tick();

    EXPECT_EQ(form->SignatureBox->Caption(), L"Runtime error 217") << "the tick detected";
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 0), "0") << "and did not scan";
    EXPECT_EQ(vktest::ReadFileBytes(log), "") << "the program was not asked to close";
    EXPECT_TRUE(fixture.Process().Running());

    // The same tick with the mode off scans, so the row above was one the scan would restart.
    Click(*form->DetectBox);
    form->Tick();
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 0), "1");
    EXPECT_NE(vktest::ReadFileBytes(log).find(" F060 "), std::string::npos);
}

}  // namespace
