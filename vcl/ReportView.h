// A report-view list that shows a model: it holds no texts of its own, but asks for the number of
// rows and, as it draws, for each cell's text and each row's check box (a list of thousands of
// rows costs nothing to fill). Nothing is read back out of it: a row is its index in the model.
// Texts are UTF-16.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

struct TListColumn {
    std::wstring Caption;
    int Width;  // designed at 96 DPI
};

class TReportView : public TWinControl {
public:
    // Column widths are designed at 96 DPI, as places are. extendedStyle adds to the grid lines and
    // the full-row selection every list has: LVS_EX_CHECKBOXES, LVS_EX_TRACKSELECT.
    TReportView(TWinControl* parent, int left, int top, int width, int height, const std::vector<TListColumn>& columns,
                DWORD extendedStyle = 0);
    void ChangeScale(UINT dpi) override;

    int RowCount() const;
    // The model changed throughout: the list has count rows now, none selected, and draws them again.
    void SetRowCount(int count);
    // The model has one row more, at its end; the others keep their selection.
    void AddRow();
    // The model's row has gone: the rows after it move up with their selection.
    void DeleteRow(int row);
    // The model's row changed: it is drawn again.
    void RedrawRow(int row);

    int Selected() const;  // -1 without a selection
    // Selects the row and makes it the chosen one; -1 clears both.
    void SetSelected(int row);
    // The row the user last clicked or moved to with the keyboard (or the program selected); -1
    // when there is none or it has gone. Hot tracking selects the row under a resting pointer,
    // which does not make it the chosen one.
    int Chosen() const noexcept { return chosen_; }

    // The text of a cell, asked for as the list draws it.
    std::function<std::wstring(int row, int column)> CellText;
    // Whether a row's box is ticked, where the list has check boxes.
    std::function<bool(int row)> RowChecked;
    // The user ticked or cleared a row's box (a click on it, or the space bar on the focused row).
    std::function<void(int row)> OnCheckClick;
    // A left click, on a row or beside the rows.
    std::function<void()> OnClick;
    // A double click on a row, or Enter on the selected one.
    std::function<void(int row)> OnActivate;
    // A right click: the row under the pointer (-1 for none) and the pointer in screen coordinates.
    std::function<void(int row, POINT screen)> OnContextPopup;

protected:
    void WndProc(TMessage& message) override;

private:
    void Notified(TMessage& message);
    // The row whose check box is at the point of the client area, or -1.
    int CheckBoxAt(POINT point) const;
    void ChooseSelected();

    int chosen_ = -1;
};

}  // namespace vcl
