#include "vcl/ReportView.h"

#include <windowsx.h>

namespace vcl {

namespace {

// The check box images of a list with LVS_EX_CHECKBOXES: 1 clear, 2 ticked.
constexpr UINT kBoxClear = 1, kBoxTicked = 2;

// The columns, their widths scaled to dpi.
void AddListColumns(HWND list, const std::vector<TListColumn>& columns, UINT dpi)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPWSTR>(columns[i].Caption.c_str());
        col.cx = ScaleToDpi(columns[i].Width, dpi);
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }
}

// Scales the columns' widths now (the user may have dragged one) from one DPI to another.
void ScaleListColumns(HWND list, UINT from, UINT to)
{
    HWND header = ListView_GetHeader(list);
    const int columns = header ? Header_GetItemCount(header) : 0;
    for (int i = 0; i < columns; ++i) {
        int width = ListView_GetColumnWidth(list, i);
        ListView_SetColumnWidth(list, i, MulDiv(width, static_cast<int>(to), static_cast<int>(from)));
    }
}

}  // namespace

TReportView::TReportView(TWinControl* parent, int left, int top, int width, int height,
                         const std::vector<TListColumn>& columns, DWORD extendedStyle)
{
    CreateSystem({WC_LISTVIEWW, {},
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                  WS_EX_CLIENTEDGE, left, top, width, height, parent});
    ListView_SetExtendedListViewStyle(Handle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | extendedStyle);
    // The boxes are the model's too: the list asks for them as it asks for the texts.
    if (extendedStyle & LVS_EX_CHECKBOXES)
        ListView_SetCallbackMask(Handle(), LVIS_STATEIMAGEMASK);
    AddListColumns(Handle(), columns, Dpi());
}

void TReportView::ChangeScale(UINT dpi)
{
    // The user may have dragged a column: its width now is what scales.
    const UINT old = Dpi();
    TWinControl::ChangeScale(dpi);
    ScaleListColumns(Handle(), old, dpi);
}

int TReportView::RowCount() const { return static_cast<int>(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

void TReportView::SetRowCount(int count)
{
    // Every row may show another line now: drawn again, the selection gone with what it showed.
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    chosen_ = -1;
    SendMessageW(Handle(), LVM_SETITEMCOUNT, count, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TReportView::AddRow()
{
    SendMessageW(Handle(), LVM_SETITEMCOUNT, RowCount() + 1, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

void TReportView::DeleteRow(int row)
{
    SendMessageW(Handle(), LVM_DELETEITEM, row, 0);
    if (chosen_ == row)
        chosen_ = -1;
    else if (chosen_ > row)
        --chosen_;
}

void TReportView::RedrawRow(int row) { ListView_RedrawItems(Handle(), row, row); }

int TReportView::Selected() const
{
    return static_cast<int>(SendMessageW(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TReportView::SetSelected(int row)
{
    ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0)
        ListView_SetItemState(Handle(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ChooseSelected();
}

void TReportView::ChooseSelected() { chosen_ = Selected(); }

int TReportView::CheckBoxAt(POINT point) const
{
    if (!(ListView_GetExtendedListViewStyle(Handle()) & LVS_EX_CHECKBOXES))
        return -1;
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int row = ListView_SubItemHitTest(Handle(), &hit);
    return row >= 0 && hit.iSubItem == 0 && (hit.flags & LVHT_ONITEMSTATEICON) ? row : -1;
}

void TReportView::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_NOTIFY:
        Notified(message);
        return;
    case WM_GETDLGCODE:
        // Enter opens the selected row: the dialog keys leave it to the list.
        TWinControl::WndProc(message);
        if (OnActivate && AsksForEnter(message))
            message.Result |= DLGC_WANTMESSAGE;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A box is ticked in the model, which the list then shows; the list is not to tick a copy
        // of its own.
        if (const int row = CheckBoxAt({GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)}); row >= 0) {
            SetFocus();
            if (OnCheckClick)
                OnCheckClick(row);
            return;
        }
        break;
    case WM_SETCURSOR:
        // Rows that hot tracking selects show that they can be clicked.
        if (LOWORD(message.LParam) == HTCLIENT && reinterpret_cast<HWND>(message.WParam) == Handle() &&
            (ListView_GetExtendedListViewStyle(Handle()) & LVS_EX_TRACKSELECT)) {
            ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
            message.Result = TRUE;
            return;
        }
        break;
    case WM_KEYDOWN:
        switch (message.WParam) {
        case VK_SPACE:
            if (ListView_GetExtendedListViewStyle(Handle()) & LVS_EX_CHECKBOXES) {
                const int row = ListView_GetNextItem(Handle(), -1, LVNI_FOCUSED);
                if (row >= 0 && OnCheckClick)
                    OnCheckClick(row);
                return;
            }
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            TWinControl::WndProc(message);
            ChooseSelected();
            return;
        }
        break;
    }
    TWinControl::WndProc(message);
}

void TReportView::Notified(TMessage& message)
{
    const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(message.LParam)->item;
        // Only rows the model has are asked of it.
        if (item.iItem < 0 || item.iItem >= RowCount())
            return;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
            const std::wstring text = CellText ? CellText(item.iItem, item.iSubItem) : std::wstring();
            lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        }
        if ((item.mask & LVIF_STATE) && RowChecked) {
            item.state = (item.state & ~LVIS_STATEIMAGEMASK) |
                         INDEXTOSTATEIMAGEMASK(RowChecked(item.iItem) ? kBoxTicked : kBoxClear);
            item.stateMask |= LVIS_STATEIMAGEMASK;
        }
        return;
    }
    case LVN_ODFINDITEMW:
        // Typing a row's first letters finds nothing: the texts are the model's.
        message.Result = -1;
        return;
    case NM_CLICK:
        ChooseSelected();
        if (OnClick)
            OnClick();
        return;
    case NM_RCLICK:
        if (OnContextPopup) {
            const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
            POINT at = activate->ptAction;
            ClientToScreen(Handle(), &at);
            OnContextPopup(activate->iItem, at);
        }
        return;
    case NM_DBLCLK: {
        const int row = reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem;
        if (row >= 0 && OnActivate)
            OnActivate(row);
        return;
    }
    case LVN_KEYDOWN:
        if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_RETURN && Selected() >= 0 && OnActivate)
            OnActivate(Selected());
        return;
    }
}

}  // namespace vcl
