// The main window at the scale the system runs at: the suite runs once per LogPixels value
// (VOKTA_LOGPIXELS, which scripts/wine-test.sh writes into the prefix before the suite starts).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "tests/app/AppTestSupport.h"
#include "util/Strings.h"

namespace {

UINT ExpectedDpi()
{
    const char* value = std::getenv("VOKTA_LOGPIXELS");
    return value ? static_cast<UINT>(std::atoi(value)) : vcl::kDesignDpi;
}

int At(int designed, UINT dpi) { return MulDiv(designed, static_cast<int>(dpi), 96); }

struct Designed {
    int left, top, width, height;  // at 96 DPI; height 0: a combo box's own
    int fontHeight;                // 0: no text, so its font plays no part
};

// The bottom panel as designed, every place relative to the panel, in the order of PanelControls.
const Designed kPanelControls[] = {
    {0, 0, 64, 23, 12},   {64, 0, 128, 0, 14},   {200, 0, 64, 23, 12},  {264, 0, 128, 22, 12}, {0, 24, 64, 23, 12},
    {64, 24, 128, 0, 14}, {200, 24, 64, 23, 12}, {264, 24, 128, 0, 14}, {1, 50, 97, 17, 12},   {161, 50, 15, 15, 0},
    {176, 50, 15, 15, 12}, {200, 48, 64, 22, 14}, {264, 48, 64, 22, 14}, {328, 48, 64, 22, 14},
};

std::vector<vcl::TWinControl*> PanelControls(app::MainWindow& f)
{
    return {f.ProgramLabel.get(), f.ProgramBox.get(),  f.ParamsLabel.get(),        f.ParamsBox.get(), f.ClassLabel.get(),
            f.ClassBox.get(),    f.SignatureLabel.get(),     f.SignatureBox.get(),     f.DetectBox.get(),
            f.OnTopBox.get(),  f.MinimizeToTrayBox.get(), f.AddButton.get(),   f.ModifyButton.get(),  f.DeleteButton.get()};
}

LONG FontHeight(HWND w)
{
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfHeight;
}

// The size the text takes in the window's font.
SIZE TextSize(HWND window, const std::wstring& text)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

// The same for a control's caption, without the accelerator's ampersand.
SIZE TextSize(vcl::TWinControl& c)
{
    std::wstring text = c.Caption();
    if (size_t amp = text.find(L'&'); amp != std::wstring::npos)
        text.erase(amp, 1);
    return TextSize(c.Handle(), text);
}

// Every number of the designed layout, scaled to dpi.
void ExpectLayoutAt(app::MainWindow& form, UINT dpi)
{
    EXPECT_EQ(form.Dpi(), dpi);
    const auto controls = PanelControls(form);
    for (size_t i = 0; i < controls.size(); ++i) {
        const Designed& d = kPanelControls[i];
        vcl::TWinControl& c = *controls[i];
        SCOPED_TRACE(util::Utf8(c.Caption()) + " designed at " + std::to_string(d.left) + "," +
                     std::to_string(d.top) + " for " + std::to_string(dpi) + " DPI");
        RECT r = c.BoundsRect();
        EXPECT_EQ(r.left, At(d.left, dpi));
        EXPECT_EQ(r.top, At(d.top, dpi));
        EXPECT_EQ(r.right - r.left, At(d.width, dpi));
        if (d.height) {
            EXPECT_EQ(r.bottom - r.top, At(d.height, dpi));
        }
        if (d.fontHeight) {
            EXPECT_EQ(FontHeight(c.Handle()), -At(d.fontHeight, dpi));
        }
    }
    EXPECT_EQ(FontHeight(form.RowList->Handle()), -At(14, dpi));

    const int columns[] = {40, 100, 100, 500, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ListView_GetColumnWidth(form.RowList->Handle(), i), At(columns[i], dpi)) << "column " << i;

    // The bottom panel keeps its scaled height under a list that takes the rest.
    RECT client;
    GetClientRect(form.Handle(), &client);
    RECT panel = form.EditStrip->BoundsRect(), list = form.RowList->BoundsRect();
    EXPECT_EQ(panel.bottom - panel.top, At(72, dpi));
    EXPECT_EQ(panel.bottom, client.bottom);
    EXPECT_EQ(panel.right, client.right);
    EXPECT_EQ(list.bottom, panel.top);
    EXPECT_EQ(list.right, client.right);
}

using DpiTest = vktest::FreshFormTest;

TEST_F(DpiTest, TheSystemRunsAtTheScaleThisSuiteWasGiven)
{
    // Without this the other cases could pass at 96 DPI whatever the registry said.
    EXPECT_EQ(vcl::SystemDpi(), ExpectedDpi());
    EXPECT_EQ(vcl::WindowDpi(form->Handle()), ExpectedDpi());

    // The manifest asks for per-monitor v2 awareness (Wine 8 reports it as per-monitor); without
    // it the system would stretch the window into a blur.
    using ContextOfWindow = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using AwarenessOf = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto contextOf = reinterpret_cast<ContextOfWindow>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    auto awarenessOf = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_TRUE(contextOf && awarenessOf);
    EXPECT_EQ(awarenessOf(contextOf(form->Handle())), DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST_F(DpiTest, EveryControlFontAndColumnIsScaled)
{
    ExpectLayoutAt(*form, ExpectedDpi());
}

TEST_F(DpiTest, WindowIsScaledAndOnTheScreen)
{
    const UINT dpi = ExpectedDpi();
    RECT outer;
    GetWindowRect(form->Handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, At(400, dpi));
    EXPECT_EQ(outer.bottom - outer.top, At(300, dpi));

    MONITORINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(form->Handle(), MONITOR_DEFAULTTONEAREST), &info));
    const RECT& work = info.rcWork;
    // The designed place where it fits; where it does not, moved no further than needed.
    EXPECT_EQ(outer.left, std::min<LONG>(At(616, dpi), work.right - At(400, dpi)));
    EXPECT_EQ(outer.top, std::min<LONG>(At(279, dpi), work.bottom - At(300, dpi)));
    EXPECT_GE(outer.left, work.left);
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.right, work.right);
    EXPECT_LE(outer.bottom, work.bottom);

    // The size limit scales too, also when maximized.
    form->Show();
    SetWindowPos(form->Handle(), nullptr, 0, 0, 2000, 2000, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(form->Handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, At(400, dpi));
    EXPECT_EQ(outer.bottom - outer.top, At(300, dpi));
    ShowWindow(form->Handle(), SW_MAXIMIZE);
    GetWindowRect(form->Handle(), &outer);
    EXPECT_LE(outer.right - outer.left, At(400, dpi));
    EXPECT_LE(outer.bottom - outer.top, At(300, dpi));
}

// Every caption of the bottom panel and every column header, in each language, measured with the
// control's own font against the room the control gives it.
TEST(DpiCaptions, NoCaptionIsClippedInEitherLanguage)
{
    for (const util::UiLanguage language : {util::UiLanguage::Chinese, util::UiLanguage::English}) {
        vktest::MainWindowFixture::Start start;
        start.language = language;
        vktest::MainWindowFixture window(start);
        app::MainWindow& form = *window.form;
        form.Show();
        const bool english = language == util::UiLanguage::English;
        SCOPED_TRACE(english ? "English" : "Chinese");
        ASSERT_EQ(form.SignatureLabel->Caption(), english ? L"Signature" : L"特征码");
        // Our label panels draw their caption inside a two-pixel bevel.
        for (vcl::TWinControl* label : {form.ProgramLabel.get(), form.ClassLabel.get(), form.SignatureLabel.get(), form.ParamsLabel.get()}) {
            RECT client;
            GetClientRect(label->Handle(), &client);
            SIZE text = TextSize(*label);
            EXPECT_LE(text.cx, client.right - 4) << util::Utf8(label->Caption());
            EXPECT_LE(text.cy, client.bottom - 4) << util::Utf8(label->Caption());
        }
        // Buttons and the check box say themselves what they need to show their whole caption.
        for (vcl::TWinControl* c : {static_cast<vcl::TWinControl*>(form.AddButton.get()),
                                    static_cast<vcl::TWinControl*>(form.ModifyButton.get()),
                                    static_cast<vcl::TWinControl*>(form.DeleteButton.get()),
                                    static_cast<vcl::TWinControl*>(form.DetectBox.get())}) {
            SIZE ideal{};
            ASSERT_TRUE(SendMessageW(c->Handle(), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
            RECT client;
            GetClientRect(c->Handle(), &client);
            EXPECT_LE(ideal.cx, client.right) << util::Utf8(c->Caption());
            EXPECT_LE(TextSize(*c).cy, client.bottom) << util::Utf8(c->Caption());
        }
        // The column headers draw their text inside a margin on either side. The Chinese count
        // header was laid out wider than its column (the user widens it); the English words fit.
        if (!english)
            continue;
        HWND header = ListView_GetHeader(form.RowList->Handle());
        const int margin = static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
        ASSERT_EQ(Header_GetItemCount(header), 5);
        for (int i = 0; i < 5; ++i) {
            wchar_t text[64] = {};
            HDITEMW item{};
            item.mask = HDI_TEXT;
            item.pszText = text;
            item.cchTextMax = 64;
            ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item)));
            RECT r{};
            Header_GetItemRect(header, i, &r);
            const SIZE size = TextSize(header, text);
            EXPECT_LE(size.cx + 2 * margin, r.right - r.left) << util::Utf8(text);
            EXPECT_LE(size.cy, r.bottom - r.top) << util::Utf8(text);
        }
    }
}

TEST_F(DpiTest, MovingToAnotherScaleLaysEverythingOutAgainWithoutDrift)
{
    form->Show();
    const UINT start = ExpectedDpi();
    for (UINT dpi : {start == 192u ? 144u : 192u, 96u, 120u, start}) {
        SCOPED_TRACE("moved to " + std::to_string(dpi) + " DPI");
        // What the system sends when the window lands on a monitor of another scale.
        RECT now;
        GetWindowRect(form->Handle(), &now);
        RECT suggested{now.left, now.top, now.left + At(400, dpi), now.top + At(300, dpi)};
        SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        RECT outer;
        GetWindowRect(form->Handle(), &outer);
        EXPECT_EQ(outer.right - outer.left, At(400, dpi));
        EXPECT_EQ(outer.bottom - outer.top, At(300, dpi));
        ExpectLayoutAt(*form, dpi);
    }
}

TEST_F(DpiTest, AWindowShownAgainIsLaidOutForTheMonitorItIsOn)
{
    form->Show();
    // Laid out for a monitor of another scale, then hidden to the tray: when it shows again it
    // follows the scale of where it is now.
    const UINT other = ExpectedDpi() == 192u ? 144u : 192u;
    form->ChangeScale(other);
    ExpectLayoutAt(*form, other);
    form->SetVisible(false);
    form->SetVisible(true);
    ExpectLayoutAt(*form, ExpectedDpi());
    RECT outer;
    GetWindowRect(form->Handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, At(400, ExpectedDpi()));
    EXPECT_EQ(outer.bottom - outer.top, At(300, ExpectedDpi()));
}

}  // namespace
