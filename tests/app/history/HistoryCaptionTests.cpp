// The journal window's captions in each language the program speaks, and none of them clipped at
// the screen's scale (the suite runs at 96, 144 and 192 DPI).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "app/JournalWindow.h"
#include "tests/app/history/HistorySupport.h"
#include "tests/support/TestSupport.h"
#include "util/Strings.h"
#include "util/UiText.h"

namespace {

// The text's width in the control's own font, '&' marks left out as the control draws them.
int TextWidth(HWND control, std::wstring text)
{
    // The text comes in by value, so the caller's expected caption keeps its marks. "&Open journal
    // file" is measured as "Open journal file"; in "[&O]" the brackets and the letter still count.
    std::erase(text, L'&');
    HDC dc = GetDC(control);
    // A common DC starts out with the system font, which would give the wrong width. The previous
    // font is selected back before the DC is released.
    const HGDIOBJ before = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, before);
    ReleaseDC(control, dc);
    return size.cx;
}

int ClientWidth(HWND control)
{
    RECT r{};
    GetClientRect(control, &r);
    // A client rectangle starts at 0,0, so its right edge is the width.
    return r.right;
}

// Every header's text fits its column, with the header's margins on both sides.
void ExpectHeadersFit(const vcl::TReportView& list, const char* name)
{
    HWND header = ListView_GetHeader(list.Handle());
    const std::vector<std::wstring> texts = vktest::Headers(list);
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        EXPECT_LE(TextWidth(header, texts[i]) + list.Scaled(12), ListView_GetColumnWidth(list.Handle(), i))
            << name << " column " << util::Narrow(texts[i]);
    }
}

// lines and counts hold the expected headers of LineList and CountList in column order. They are
// compared as whole vectors, so a missing, extra or swapped column fails too.
struct LanguageCase {
    util::UiLanguage language;
    std::wstring title, filter, button;
    std::vector<std::wstring> lines, counts;
};

TEST(HistoryCaptions, EveryCaptionIsInTheLanguageChosenAndFitsItsPlace)
{
    const LanguageCase cases[] = {
        {util::UiLanguage::Chinese, L"重启记录", L"筛选", L"打开记录文件[&O]",
         {L"时间", L"事件", L"程序", L"详情", L"图片"}, {L"程序", L"24 小时内重启", L"7 天内重启"}},
        {util::UiLanguage::English, L"Restart history", L"Filter", L"&Open journal file",
         {L"Time", L"Event", L"Program", L"Detail", L"Picture"}, {L"Program", L"Restarts, 24 h", L"Restarts, 7 days"}},
    };
    for (const LanguageCase& c : cases) {
        // Set before the form is built, and each pass builds a new form, so no caption is left
        // from the language before.
        util::UseUiLanguage(c.language);
        app::JournalWindow form(L"C:\\Tools\\VoktaCheck.log", [] { return vktest::At(12, 0, 0); });
        const std::string name = util::Narrow(c.title);
        EXPECT_EQ(form.Caption(), c.title + L" - C:\\Tools\\VoktaCheck.log") << name;
        EXPECT_EQ(form.FilterLabel->Caption(), c.filter) << name;
        EXPECT_EQ(form.OpenFileButton->Caption(), c.button) << name;
        EXPECT_EQ(vktest::Headers(*form.LineList), c.lines) << name;
        EXPECT_EQ(vktest::Headers(*form.CountList), c.counts) << name;

        // The width is taken from the expected caption; the equality checks above tie it to what
        // the form holds.
        EXPECT_LE(TextWidth(form.OpenFileButton->Handle(), c.button) + form.Scaled(8),
                  ClientWidth(form.OpenFileButton->Handle()))
            << name << ": the button's caption is clipped";
        EXPECT_LE(TextWidth(form.FilterLabel->Handle(), c.filter) + form.Scaled(4),
                  ClientWidth(form.FilterLabel->Handle()))
            << name << ": the label is clipped";
        ExpectHeadersFit(*form.LineList, name.c_str());
        ExpectHeadersFit(*form.CountList, name.c_str());
    }
    // The setting outlives the loop, whose last case is English. The checks above are EXPECTs, so
    // a failed one still reaches this reset.
    util::UseUiLanguage(util::UiLanguage::Chinese);
}

}  // namespace
