#include "vcl/ReportView.h"

namespace vcl {

TReportView::TReportView(TWinControl* parent, int left, int top, int width, int height,
                         const std::vector<TListColumn>& columns)
{
    CreateSystem({WC_LISTVIEWW, {},
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                  WS_EX_CLIENTEDGE, left, top, width, height, parent});
    ListView_SetExtendedListViewStyle(Handle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    AddListColumns(Handle(), columns, Dpi());
}

void TReportView::ChangeScale(UINT dpi)
{
    const UINT old = Dpi();
    TWinControl::ChangeScale(dpi);
    ScaleListColumns(Handle(), old, dpi);
}

int TReportView::RowCount() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

void TReportView::SetRowCount(int count)
{
    // Every row may show another line now: drawn again, the selection gone with what it showed.
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(Handle(), LVM_SETITEMCOUNT, count, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

int TReportView::Selected() const
{
    return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TReportView::SetSelected(int row)
{
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0)
        ListView_SetItemState(Handle(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void TReportView::WndProc(TMessage& message)
{
    if (message.Msg != CN_NOTIFY) {
        TWinControl::WndProc(message);
        return;
    }
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(message.LParam)->item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            const std::wstring text = CellText ? CellText(item.iItem, item.iSubItem) : std::wstring();
            lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        }
        return;
    }
    case NM_DBLCLK: {
        const int row = reinterpret_cast<const NMITEMACTIVATE*>(message.LParam)->iItem;
        if (row >= 0 && OnActivate)
            OnActivate(row);
        return;
    }
    case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN*>(message.LParam)->wVKey == VK_RETURN && Selected() >= 0 && OnActivate)
            OnActivate(Selected());
        return;
    }
}

}  // namespace vcl
