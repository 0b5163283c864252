// What the journal window's suites share: its lists read back through the list views themselves.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "vcl/ReportView.h"

namespace vktest {

inline std::wstring Cell(const vcl::TReportView& list, int row, int column)
{
    return ListViewCell(list.Handle(), row, column);
}

inline std::vector<std::wstring> ColumnOf(const vcl::TReportView& list, int column)
{
    std::vector<std::wstring> texts;
    for (int row = 0; row < list.RowCount(); ++row)
        texts.push_back(Cell(list, row, column));
    return texts;
}

inline std::vector<std::wstring> Headers(const vcl::TReportView& list)
{
    std::vector<std::wstring> texts;
    HWND header = ListView_GetHeader(list.Handle());
    for (int i = 0; i < Header_GetItemCount(header); ++i) {
        wchar_t text[256] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        texts.push_back(text);
    }
    return texts;
}

}  // namespace vktest
