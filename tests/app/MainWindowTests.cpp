/*
 * Checks the main window from outside: the tests read position, text, font and style back from the
 * live window handles and feed it keys, clicks and messages as Windows would. Each test reaches
 * the window through the fixture's form member and then compares what the controls report with
 * literal expectations, often held in a table of cases. Time is controlled by swapping the clock
 * function and calling Tick directly; one test lets the real timer run instead. Rows of a table
 * share the same form, so state left by one row is carried into the next unless the loop sets it
 * again.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"
#include "util/Strings.h"

namespace {

class MainWindowTest : public vktest::FreshFormTest {
protected:
    void TickAt(WORD h, WORD m, WORD s, WORD ms)
    {
        // The lambda copies the four numbers, so the clock still works after TickAt returns and
        // stays fixed at that moment until the next call replaces it.
        form->Dog().Clock = [=] { return vktest::At(h, m, s, ms); };
        form->Tick();
    }
};

// Asks the control itself which font it uses and returns the face name. When out is given, the
// whole LOGFONTW is copied there too, so a caller may pass an uninitialised one.
std::wstring FontFace(HWND w, LOGFONTW* out = nullptr)
{
    // Zeroed first: a control still on the system font answers WM_GETFONT with null, GetObjectW
    // then fills nothing, and the name comes back empty.
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    if (out)
        *out = lf;
    return lf.lfFaceName;
}

TEST_F(MainWindowTest, ControlsSitWhereDesignedWithTheirTexts)
{
    struct Expect {
        vcl::TWinControl* control;
        // Left, top, right and bottom edges within the parent, not a width and height: {200, 0,
        // 264, 23} is 64 wide and 23 high. A bottom of 0 skips the check of that edge.
        RECT bounds;
        const wchar_t* text;
        int fontHeight;  // 0: the form's font
    };
    const Expect cases[] = {
        {form->ProgramLabel.get(), {0, 0, 64, 23}, L"被监控程序", 12},
        {form->ProgramBox.get(), {64, 0, 192, 0}, L"", 14},
        {form->ParamsLabel.get(), {200, 0, 264, 23}, L"运行参数", 12},
        {form->ParamsBox.get(), {264, 0, 392, 22}, L"", 12},
        {form->ClassLabel.get(), {0, 24, 64, 47}, L"控件名称", 12},
        {form->ClassBox.get(), {64, 24, 192, 0}, L"", 14},
        {form->SignatureLabel.get(), {200, 24, 264, 47}, L"特征码", 12},
        {form->SignatureBox.get(), {264, 24, 392, 0}, L"", 14},
        {form->DetectBox.get(), {1, 50, 98, 67}, L"自动侦测", 12},
        {form->OnTopBox.get(), {161, 50, 176, 65}, L"", 0},
        {form->MinimizeToTrayBox.get(), {176, 50, 191, 65}, L"", 0},
        {form->AddButton.get(), {200, 48, 264, 70}, L"增加[&A]", 14},
        {form->ModifyButton.get(), {264, 48, 328, 70}, L"修改[&M]", 14},
        {form->DeleteButton.get(), {328, 48, 392, 70}, L"删除[&D]", 14},
    };
    for (const Expect& c : cases) {
        // Several entries have an empty text, so the corner is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(util::Utf8(c.text) + " at " + std::to_string(c.bounds.left) + "," +
                     std::to_string(c.bounds.top));
        EXPECT_EQ(c.control->Parent(), form->EditStrip.get());
        RECT r = c.control->BoundsRect();
        EXPECT_EQ(r.left, c.bounds.left);
        EXPECT_EQ(r.top, c.bounds.top);
        EXPECT_EQ(r.right, c.bounds.right);
        if (c.bounds.bottom) {  // a combo box's height is its edit's
            EXPECT_EQ(r.bottom, c.bounds.bottom);
        }
        EXPECT_EQ(c.control->Caption(), c.text);
        if (c.fontHeight) {
            LOGFONTW lf;
            EXPECT_EQ(FontFace(c.control->Handle(), &lf), L"宋体");
            // A negative lfHeight asks for character height, a positive one for cell height, so a
            // size of 12 is stored as -12.
            EXPECT_EQ(lf.lfHeight, -c.fontHeight);
            EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
        }
    }
    EXPECT_EQ(form->OnTopBox->Hint(), L"置顶显示");
    EXPECT_EQ(form->MinimizeToTrayBox->Hint(), L"最小化运行");
    EXPECT_EQ(form->ProgramLabel->Font().Color, RGB(255, 0, 0));
    EXPECT_FALSE(form->DetectBox->Checked());
    EXPECT_FALSE(form->MinimizeToTrayBox->Checked());
    EXPECT_TRUE(form->OnTopBox->Checked());
    EXPECT_TRUE(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongW(form->ProgramBox->Handle(), GWL_STYLE) & CBS_DROPDOWNLIST);
    // The low two style bits hold the combo box kind as a number, CBS_DROPDOWN being 2 and
    // CBS_DROPDOWNLIST 3, so both bits are compared at once.
    EXPECT_EQ(GetWindowLongW(form->ClassBox->Handle(), GWL_STYLE) & 3, CBS_DROPDOWN);

    RECT outer;
    GetWindowRect(form->Handle(), &outer);
    EXPECT_EQ(outer.left, 616);
    EXPECT_EQ(outer.top, 279);
    // The window rectangle includes frame and caption, so 400 by 300 is the outer size and the
    // client area is smaller.
    EXPECT_EQ(outer.right - outer.left, 400);
    EXPECT_EQ(outer.bottom - outer.top, 300);
}

TEST_F(MainWindowTest, ListHasItsColumnsAndSettings)
{
    HWND list = form->RowList->Handle();
    const std::pair<const wchar_t*, int> columns[] = {
        {L"重启次数", 40}, {L"控件名称", 100}, {L"特征码", 100}, {L"被监控程序", 500}, {L"运行参数", 100}};
    // The bound must match the number of entries in columns; the index is also the column's
    // position in the list.
    for (int i = 0; i < 5; ++i) {
        wchar_t text[64] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = text;
        col.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&col)));
        EXPECT_STREQ(text, columns[i].first);
        EXPECT_EQ(col.cx, columns[i].second);
    }
    // List view extended styles are kept by the control itself and are read by this message, not
    // from GWL_EXSTYLE.
    DWORD ex = static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    for (DWORD bit : {LVS_EX_CHECKBOXES, LVS_EX_GRIDLINES, LVS_EX_FULLROWSELECT, LVS_EX_TRACKSELECT})
        EXPECT_TRUE(ex & bit) << std::hex << bit;
    LONG style = GetWindowLongW(list, GWL_STYLE);
    // The view type is a number within the mask, not a flag of its own, so it is masked and
    // compared.
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_SHOWSELALWAYS);
    EXPECT_FALSE(style & (LVS_EDITLABELS | LVS_SORTASCENDING | LVS_SORTDESCENDING));
}

TEST_F(MainWindowTest, TabAndShiftTabVisitTheFieldsInOrder)
{
    form->Show();
    // The first entry must be the control focused at the start of each round, since the steps are
    // counted from index 0.
    const std::vector<vcl::TWinControl*> order = {
        form->ProgramBox.get(), form->ClassBox.get(),     form->SignatureBox.get(), form->AddButton.get(),
        form->ModifyButton.get(), form->DetectBox.get(),  form->MinimizeToTrayBox.get(), form->OnTopBox.get(),
        form->DeleteButton.get(), form->ParamsBox.get(),  form->RowList.get()};
    for (const bool back : {false, true}) {
        form->ProgramBox->SetFocus();
        const int n = static_cast<int>(order.size());
        for (int step = 1; step <= n; ++step) {
            // Wraps in both directions. With 11 controls, the first step back gives -1 % 11 = -1,
            // then 10, the list; step 11 gives 0 either way, back at the start. Adding n is needed
            // because % keeps the sign in C++.
            vcl::TWinControl* next = order[static_cast<size_t>(((back ? -step : step) % n + n) % n)];
            vktest::PressKeyInLoop(VK_TAB, back);
            EXPECT_TRUE(next->Focused()) << (back ? "Shift+Tab to " : "Tab to ") << util::Utf8(next->Caption());
        }
    }
    // A control without its tab stop is passed over.
    form->MinimizeToTrayBox->SetTabStop(false);
    form->DetectBox->SetFocus();
    vktest::PressKeyInLoop(VK_TAB);
    EXPECT_TRUE(form->OnTopBox->Focused());
}

TEST_F(MainWindowTest, AltAndTheMarkedLetterClicksItsButton)
{
    form->Show();
    int added = 0, modified = 0, deleted = 0;
    // Assigning OnClick replaces the handler the button had, so a key press here only counts and
    // leaves the rows alone.
    form->AddButton->OnClick = [&] { ++added; };
    form->ModifyButton->OnClick = [&] { ++modified; };
    form->DeleteButton->OnClick = [&] { ++deleted; };
    const struct {
        wchar_t letter;
        // The counters are never reset, so each row holds running totals. The letters mix cases to
        // show that case does not matter, and x, which no button marks, must leave the totals as
        // they were.
        std::vector<int> counts;  // Add, Modify, Delete after the key
    } cases[] = {{L'a', {1, 0, 0}}, {L'M', {1, 1, 0}}, {L'd', {1, 1, 1}}, {L'x', {1, 1, 1}}};
    for (const auto& c : cases) {
        form->ParamsBox->SetFocus();
        vktest::PressAltInLoop(c.letter);
        EXPECT_EQ((std::vector<int>{added, modified, deleted}), c.counts) << static_cast<char>(c.letter);
    }
}

// The window has its title before the first tick (it shows whole), and each tick writes it anew.
TEST_F(MainWindowTest, TitleShowsClockAndModeBeforeTheFirstTickAndAtEachTick)
{
    const std::wstring first = form->Caption();
    // Eight characters of time, a space and four of mode make 13. The assertion stops the test
    // before substr and the indexing touch a shorter string. The real time is unknown here, so
    // only the colons and the mode are compared.
    ASSERT_EQ(first.size(), 13u) << util::Utf8(first);
    EXPECT_EQ(first.substr(8), L" 监控状态");
    EXPECT_EQ(first[2], L':');
    EXPECT_EQ(first[5], L':');
    const struct {
        WORD h, m, s, ms;
        bool detect;
        const wchar_t* title;
        // Milliseconds left until the next full second, which keeps ticks aligned with the clock:
        // at 250 ms past, 1000 - 250 = 750; at 999 past, 1; exactly on the second, a full 1000.
        UINT interval;
    } cases[] = {
        {7, 3, 5, 0, false, L"07:03:05 监控状态", 1000},
        {12, 0, 0, 250, false, L"12:00:00 监控状态", 750},
        {23, 59, 59, 999, true, L"23:59:59 侦测状态", 1},
        {0, 0, 9, 1, true, L"00:00:09 侦测状态", 999},
    };
    for (const auto& c : cases) {
        // Set without the click handler: only the mode word is under test here.
        SendMessageW(form->DetectBox->Handle(), BM_SETCHECK, c.detect ? BST_CHECKED : BST_UNCHECKED, 0);
        TickAt(c.h, c.m, c.s, c.ms);
        EXPECT_EQ(form->Caption(), c.title);
        EXPECT_EQ(form->Ticker->Interval(), c.interval);
    }
}

TEST_F(MainWindowTest, TheRealTimerRealignsAndWritesTheTitle)
{
    // The window was made with its title: the timer's tick writes the next second.
    const std::wstring made = form->Caption();
    form->Ticker->SetEnabled(true);
    // Waits for a change of title rather than a fixed time, and gives up after five seconds.
    ASSERT_TRUE(vktest::WaitFor([&] { return form->Caption() != made; }, std::chrono::seconds(5)));
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::wstring title = form->Caption();
    ASSERT_EQ(title.size(), 13u);
    EXPECT_EQ(title.substr(8), L" 监控状态");
    EXPECT_EQ(title[2], L':');
    EXPECT_LE(form->Ticker->Interval(), 1000u);
    EXPECT_GE(form->Ticker->Interval(), 1u);
    // Stops the timer so that no further tick arrives while the test ends.
    form->Ticker->SetEnabled(false);
}

TEST_F(MainWindowTest, SizeIsLimitedEvenWhenMaximized)
{
    form->Show();
    auto size = [&] {
        RECT r;
        GetWindowRect(form->Handle(), &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    };
    SetWindowPos(form->Handle(), nullptr, 0, 0, 700, 600, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_LE(size().cx, 400);
    EXPECT_LE(size().cy, 300);
    ShowWindow(form->Handle(), SW_MAXIMIZE);
    EXPECT_LE(size().cx, 400);
    EXPECT_LE(size().cy, 300);
    // Leaves the maximized state first, so the resize below acts on an ordinary window.
    ShowWindow(form->Handle(), SW_RESTORE);

    // Smaller is allowed: the list shrinks and the bottom panel keeps its height.
    SetWindowPos(form->Handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    // The frame takes part of the 300 by 200, so the layout is compared with the client area
    // actually obtained.
    GetClientRect(form->Handle(), &client);
    RECT panel = form->EditStrip->BoundsRect();
    EXPECT_EQ(panel.bottom - panel.top, 72);
    EXPECT_EQ(panel.bottom, client.bottom);
    RECT list = form->RowList->BoundsRect();
    // The list must end exactly where the 72 pixel panel begins, with neither gap nor overlap.
    EXPECT_EQ(list.bottom, client.bottom - 72);
    EXPECT_EQ(list.right, client.right);
}

TEST_F(MainWindowTest, OnTopFollowsItsBox)
{
    auto topmost = [&] { return (GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    // BM_CLICK acts like a user's click and notifies the parent, whereas BM_SETCHECK would only
    // change the mark. The box starts checked, so the first click clears it.
    SendMessageW(form->OnTopBox->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(form->OnTopBox->Checked());
    EXPECT_FALSE(topmost());
    SendMessageW(form->OnTopBox->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(topmost());
}

TEST_F(MainWindowTest, TurningToAnotherApplicationEndsDetectMode)
{
    const struct {
        bool ticked;
        WPARAM active;
        bool after;
    } cases[] = {{true, 0, false}, {true, 1, true}, {false, 0, false}};
    for (const auto& c : cases) {
        SendMessageW(form->DetectBox->Handle(), BM_SETCHECK, c.ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageW(form->Handle(), WM_ACTIVATEAPP, c.active, 0);
        EXPECT_EQ(form->DetectBox->Checked(), c.after) << c.ticked << " " << c.active;
    }
}

}  // namespace
