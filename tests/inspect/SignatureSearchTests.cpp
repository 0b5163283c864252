// The search for the control that shows a row's signature, on real fixture windows and a real
// message box: every control of the class, every qualifying window of the program, within bounds,
// and the first direct child's text when none shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "inspect/ScanCache.h"
#include "tests/inspect/InspectSupport.h"

namespace {

using util::FromUtf8;

using namespace vktest;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The fixture's message box, once it shows.
HWND WaitForMessageBox(const Fixture& fixture)
{
    HWND box = nullptr;
    vktest::WaitFor([&] {
        const std::vector<HWND> boxes = TopLevelWindowsOf(fixture.Id(), "#32770");
        box = boxes.empty() ? nullptr : boxes.front();
        return box != nullptr && ::IsWindowVisible(box);
    });
    return box;
}

bool RaiseAndWait(const Fixture& fixture, HWND window)
{
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return vktest::WaitFor([&] {
        const std::vector<HWND> mine = TopLevelWindowsOf(fixture.Id());
        return !mine.empty() && mine.front() == window;
    });
}

// count direct children of class Static showing text.
std::vector<std::string> Children(int count, const std::string& text)
{
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.insert(args.end(), {"--child", "Static", text});
    return args;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SearchCase {
    const char* name;
    std::vector<std::string> options;
    const char* signature;
    std::string read;  // with the signature
    std::string readWithout;
};

const int kBound = inspect::kMaxControlsPerWindow;

const SearchCase kSearchCases[] = {
    {"first direct child holds it", {"--window", "W", "--child", "Static", "Error first", "--panel", "Static",
                                     "Error deeper", "--child", "Static", "Error second"},
     "error", "Error first", "Error first"},
    {"second direct child holds it", {"--window", "W", "--child", "Static", "", "--child", "Static", "Runtime error 217"},
     "RUNTIME ERROR", "Runtime error 217", ""},
    {"control inside a panel", {"--window", "W", "--panel", "Static", "Error in the panel", "--child", "Static", "label"},
     "error", "Error in the panel", "label"},
    {"direct children before deeper ones",
     {"--window", "W", "--panel", "Static", "Error deep", "--child", "Static", "Error direct"}, "error", "Error direct",
     "Error direct"},
    {"lower window of the program", {"--window", "Low", "--child", "Static", "Error low", "--window", "High", "--child",
                                     "Static", "fine"},
     "error", "Error low", "fine"},
    {"window without a title is not looked into",
     {"--window", "Titled", "--child", "Static", "fine", "--window", "", "--child", "Static", "Error untitled"}, "error",
     "fine", "fine"},
    {"held by none: the first direct child", {"--window", "W", "--child", "Static", "label", "--panel", "Static", "other"},
     "error", "label", "label"},
    {"only across two controls", {"--window", "W", "--child", "Static", "Runtime", "--child", "Static", "error"},
     "runtime error", "Runtime", "Runtime"},
    {"other class holds it", {"--window", "W", "--child", "Static", "label", "--child", "Button", "Error"}, "error",
     "label", "label"},
    {"last control within the bound",
     Join(Join({"--window", "W"}, Children(kBound - 1, "filler")), {"--child", "Static", "Error at the bound"}),
     "error", "Error at the bound", "filler"},
    {"first control past the bound",
     Join(Join({"--window", "W"}, Children(kBound, "filler")), {"--child", "Static", "Error past the bound"}),
     "error", "filler", "filler"},
};

TEST(SignatureSearch, FindsTheControlThatShowsTheSignature)
{
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(c.name);
        Fixture fixture(c.options);
        ASSERT_TRUE(fixture.Ready());
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", FromUtf8(c.signature)), FromUtf8(c.read));
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), FromUtf8(c.readWithout));
        // Within a scan's pass the answer is the same.
        inspect::ScanCache cache;
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", FromUtf8(c.signature), &cache),
                  FromUtf8(c.read));
    }
}

// Rows of one pass that watch the same program share its walk (each window's children, the
// controls of a class under it); each still reads what it would read alone, whatever the order
// the rows come in and wherever an earlier row's walk stopped.
TEST(SignatureSearch, RowsOfOnePassReadWhatEachReadsAlone)
{
    // High is on top and has no direct Static: the text without a signature is empty there.
    Fixture fixture({"--window", "Low", "--child", "Button", "Error button", "--panel", "Static", "Error deep",
                     "--child", "Static", "calm", "--window", "High", "--panel", "Static", "Fault high", "--child",
                     "Edit", "edit text"});
    ASSERT_TRUE(fixture.Ready());
    const struct {
        const wchar_t* className;
        const wchar_t* signature;
        const wchar_t* read;
        const char* where;
    } rows[] = {
        {L"Static", L"fault", L"Fault high", "in High's panel"},
        {L"Static", L"error", L"Error deep", "in Low's panel, after Low's own Static"},
        {L"Button", L"error", L"Error button", "Low's own Button"},
        {L"Edit", L"absent", L"edit text", "none holds it: High's own Edit"},
        {L"Static", L"absent", L"", "none holds it: High has no Static of its own"},
        {L"Button", L"absent", L"", "none holds it: High has no Button"},
        {L"Static", L"calm", L"calm", "Low's own Static, below High's panel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("alone: ") + row.where);
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), row.className, row.signature), row.read);
    }
    {
        inspect::ScanCache cache;
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string("in order: ") + row.where);
            EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), row.className, row.signature, &cache), row.read);
        }
    }
    inspect::ScanCache cache;
    for (auto row = std::rbegin(rows); row != std::rend(rows); ++row) {
        SCOPED_TRACE(std::string("backwards: ") + row->where);
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), row->className, row->signature, &cache), row->read);
    }
}

// The standard message box puts its icon first: a Static with no text.
TEST(SignatureSearch, ReadsTheTextOfARealMessageBox)
{
    Fixture fixture({"--window", "Main", "--child", "Static", "all fine", "--message-box",
                     "Access violation at address 00410000\\r\\nin module watched.exe"});
    ASSERT_TRUE(fixture.Ready());
    const HWND box = WaitForMessageBox(fixture);
    ASSERT_NE(box, nullptr);
    const std::wstring text = L"Access violation at address 00410000\r\nin module watched.exe";

    ASSERT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), box) << L"the box shows above the main window";
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"") << L"its first Static is the icon";
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"access violation"), text);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"IN MODULE"), text);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"all fine"), L"all fine");

    // A click on the main window puts it above a box that no window owns.
    const HWND main = fixture.Window("Main");
    ASSERT_TRUE(RaiseAndWait(fixture, main));
    EXPECT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), main);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static"), L"all fine");
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"access violation"), text);
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"not shown"), L"all fine");
}

// Static and Button keep their text as the window's caption, so the caption stored with the window
// is their live text, read without a message; the search reads them so past the first control.
// An Edit keeps its own text: it is read by message and found, whatever its caption says.
TEST(SignatureSearch, TheStoredCaptionOfStaticAndButtonIsTheirLiveText)
{
    const char after[] = "Runtime error 217\r\nat 0040A1B2";
    const std::wstring afterText = L"Runtime error 217\r\nat 0040A1B2";
    Fixture fixture({"--window", "Low", "--child", "Static", "before", "--child", "Button", "before", "--child", "Edit",
                     "before", "--window", "High", "--child", "Static", "fine", "--child", "Button", "fine", "--child",
                     "Edit", "fine", "--retext", after});
    ASSERT_TRUE(fixture.Ready());
    const HWND low = fixture.Window("Low");
    ASSERT_NE(low, nullptr);
    ASSERT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), fixture.Window("High"));

    const wchar_t* const captionClasses[] = {L"Static", L"Button"};
    for (const wchar_t* cls : captionClasses) {
        SCOPED_TRACE(util::Utf8(cls));
        const HWND control = ::FindWindowExW(low, nullptr, cls, nullptr);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(inspect::ReadStoredText(control), L"before");
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), cls, L"error"), L"fine");
    }

    // The program changes its own controls' texts.
    ASSERT_TRUE(::PostMessageA(low, WM_APP + 2, 0, 0));
    const HWND edit = ::FindWindowExA(low, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(vktest::WaitFor([&] { return inspect::ReadWindowText(edit) == afterText; }));
    for (const wchar_t* cls : captionClasses) {
        SCOPED_TRACE(util::Utf8(cls));
        const HWND control = ::FindWindowExW(low, nullptr, cls, nullptr);
        EXPECT_EQ(inspect::ReadWindowText(control), afterText);
        EXPECT_EQ(inspect::ReadStoredText(control), afterText);
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), cls, L"RUNTIME ERROR"), afterText);
    }
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Edit", L"runtime error"), afterText);
    std::printf("an Edit's stored caption after typing: \"%s\"\n", util::Utf8(inspect::ReadStoredText(edit)).c_str());

    // A real message box: its text Static too.
    Fixture box({"--window", "Main", "--child", "Static", "all fine", "--message-box", "Access violation"});
    ASSERT_TRUE(box.Ready());
    const HWND dialog = WaitForMessageBox(box);
    ASSERT_NE(dialog, nullptr);
    HWND text = nullptr;
    for (HWND s = ::FindWindowExA(dialog, nullptr, "Static", nullptr); s;
         s = ::FindWindowExA(dialog, s, "Static", nullptr)) {
        if (inspect::ReadWindowText(s) == std::wstring(L"Access violation"))
            text = s;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(inspect::ReadStoredText(text), L"Access violation");
}

TEST(SignatureSearch, StaticAndButtonAreTheClassesWhoseTextIsTheCaption)
{
    const struct {
        const wchar_t* className;
        bool caption;
    } cases[] = {{L"Static", true},  {L"static", true},   {L"BUTTON", true},       {L"Button", true},
                 {L"Edit", false},   {L"StaticEx", false}, {L"Butto", false},       {L"RichEdit20A", false},
                 {L"#32770", false}, {L"", false},         {L"VkFixturePanel", false}};
    for (const auto& c : cases)
        EXPECT_EQ(inspect::TextIsCaption(c.className), c.caption) << c.className;
}

// Past the first control, a hung program's Statics are looked at without a message: a row whose
// signature none of them shows costs no wait. One that shows it is asked, and the wait ends the row.
TEST(SignatureSearch, AHungProgramsCaptionsCostNoWait)
{
    Fixture fixture(Join(Join({"--window", "Low"}, Children(3, "x")),
                         {"--panel", "Static", "Runtime error", "--window", "High", "--child", "Edit", "x", "--hang"}));
    ASSERT_TRUE(fixture.Ready());
    ASSERT_EQ(inspect::FindProgramWindow(FromUtf8(fixture.Exe())), fixture.Window("High")) << L"it has no Static";

    auto start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"access violation"), L"");
    EXPECT_LT(MsSince(start), static_cast<long long>(inspect::kMessageTimeoutMs) / 2);
    start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"runtime error"), L"");
    EXPECT_GE(MsSince(start), static_cast<long long>(inspect::kMessageTimeoutMs) / 2) << L"confirmed by message";
}

// A program whose thread stopped answering: a row waits once at most, however many windows and
// controls it would read, and the other rows of the pass do not wait on the same control again.
TEST(SignatureSearch, AHungProgramHoldsARowOnceAndThePassNoMore)
{
    // It stops answering at "ready", so the system does not yet take it for hung: each read would
    // wait out the whole bound.
    Fixture fixture(Join(Join(Join({"--window", "One"}, Children(3, "x")), Join({"--window", "Two"}, Children(3, "x"))),
                         {"--hang"}));
    ASSERT_TRUE(fixture.Ready());
    const long long slack = 2000;  // two shared cores under Wine; a second wait would exceed it

    inspect::ScanCache cache;
    auto start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"error", &cache), L"");
    const long long firstRow = MsSince(start);
    EXPECT_LT(firstRow, inspect::kMessageTimeoutMs + slack) << L"six controls, one wait";

    start = Clock::now();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"error " + std::to_wstring(row), &cache), L"");
    const long long laterRows = MsSince(start);
    EXPECT_LT(laterRows, slack);
    std::printf("hung program: first row %lld ms, five more rows %lld ms (bound %u ms)\n", firstRow, laterRows,
                inspect::kMessageTimeoutMs);
}

// A thread that did not answer once is not asked again in the pass, whatever window of it a row
// reads next (another class) or the hang check asks; the next pass asks it again.
TEST(SignatureSearch, AThreadThatDidNotAnswerIsNotAskedAgainInThePass)
{
    Fixture fixture({"--window", "W", "--child", "Static", "x", "--child", "Edit", "x", "--hang"});
    ASSERT_TRUE(fixture.Ready());
    const long long slack = 2000;  // two shared cores under Wine; a second wait would exceed it
    inspect::ScanCache cache;
    auto start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"error", &cache), L"");
    EXPECT_GE(MsSince(start), static_cast<long long>(inspect::kMessageTimeoutMs) / 2) << L"the first read waits";

    start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Edit", L"error", &cache), L"");
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Edit", {}, &cache), L"");
    EXPECT_FALSE(cache.Answers(fixture.Window("W")));
    EXPECT_LT(MsSince(start), slack) << "asked again in the pass";

    cache.Forget();
    start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Edit", L"error", &cache), L"");
    EXPECT_GE(MsSince(start), static_cast<long long>(inspect::kMessageTimeoutMs) / 2) << L"the next pass asks again";
}

// Controls that each answer slowly (2 s, under the message bound) hold one row 5 s in all, not
// the 8 s its four controls would take.
TEST(SignatureSearch, ARowsReadingStopsAfterItsTime)
{
    Fixture fixture(Join(Join({"--window", "W"}, {"--child", "Edit", "a", "--child", "Edit", "b", "--child", "Edit", "c",
                                                  "--child", "Edit", "d"}),
                         {"--slow", "2000"}));
    ASSERT_TRUE(fixture.Ready());
    inspect::ScanCache cache;
    const auto start = Clock::now();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Edit", L"error", &cache), L"a");
    const long long spent = MsSince(start);
    EXPECT_GE(spent, static_cast<long long>(inspect::kMaxReadMsPerRow) - 200);
    EXPECT_LT(spent, static_cast<long long>(inspect::kMaxReadMsPerRow) + 1500) << L"the row read past its time";
}

// The scan's cache sends each control one WM_GETTEXT per pass: a text changed after the first
// read shows only after a pause (a restart's waits) or in the next pass.
TEST(SignatureSearch, EachControlIsReadOncePerPass)
{
    Fixture fixture({"--window", "W", "--child", "Static", "calm"});
    ASSERT_TRUE(fixture.Ready());
    const HWND label = ::FindWindowExA(fixture.Window("W"), nullptr, "Static", nullptr);
    ASSERT_NE(label, nullptr);

    inspect::ScanCache cache;
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"error", &cache), L"calm");
    ASSERT_TRUE(::SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Runtime error")));
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"error", &cache), L"calm");
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"error"), L"Runtime error");
    cache.Forget();
    EXPECT_EQ(inspect::ReadControlText(FromUtf8(fixture.Exe()), L"Static", L"error", &cache), L"Runtime error");
}

}  // namespace
