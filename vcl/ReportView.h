// A report-view list that shows a model: it holds no texts of its own, but asks for the number of
// rows and, as it draws, for each cell's text (a list of thousands of rows costs nothing to fill).
// Texts are UTF-16.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

class TReportView : public TWinControl {
public:
    // Column widths are designed at 96 DPI, as places are.
    TReportView(TWinControl* parent, int left, int top, int width, int height, const std::vector<TListColumn>& columns);
    void ChangeScale(UINT dpi) override;

    int RowCount() const;
    // The model changed: the list has count rows now and draws them again.
    void SetRowCount(int count);
    int Selected() const;  // -1 without a selection
    void SetSelected(int row);

    // The text of a cell, asked for as the list draws it.
    std::function<std::wstring(int row, int column)> CellText;
    // A double click on a row, or Enter on the selected one.
    std::function<void(int row)> OnActivate;

protected:
    void WndProc(TMessage& message) override;
};

}  // namespace vcl
