// The model-asking list view in a real window: what it shows comes from the model, a ticked box
// goes to the model, and the chosen row follows the rows that come and go.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "vcl/Forms.h"
#include "vcl/ReportView.h"

namespace {

// The model's record for one row. The second column is not stored: CellText makes it from the
// row's index.
struct Row {
    std::wstring name;
    bool ticked;
};

// The fixture keeps the model in rows, and the list asks for it through CellText and RowChecked. A
// change to a row therefore reaches the screen by RedrawRow, and the list's row count has to be
// kept in step with rows.size().
class ReportView : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<vcl::TForm>(L"list", 10, 10, 300, 200);
        list = std::make_unique<vcl::TReportView>(form.get(), 0, 0, 280, 160,
                                                  std::vector<vcl::TListColumn>{{L"name", 120}, {L"n", 60}},
                                                  LVS_EX_CHECKBOXES);
        // The index is not checked, so the list may only ask about rows the model already holds.
        list->CellText = [this](int row, int column) {
            return column == 0 ? rows[static_cast<size_t>(row)].name : std::to_wstring(row);
        };
        list->RowChecked = [this](int row) { return rows[static_cast<size_t>(row)].ticked; };
        // The list reports the click and the model decides. The handler flips the model's flag,
        // then redraws so that the box is asked for again.
        list->OnCheckClick = [this](int row) {
            ++checkClicks;
            rows[static_cast<size_t>(row)].ticked = !rows[static_cast<size_t>(row)].ticked;
            list->RedrawRow(row);
        };
        form->Show();
        for (const wchar_t* name : {L"alpha", L"beta", L"gamma"})
            Add(name, true);
    }

    void Add(const wchar_t* name, bool ticked)
    {
        // The model grows first, because the list may ask for the new row as soon as it is told of
        // it.
        rows.push_back({name, ticked});
        list->AddRow();
    }
    void Remove(int row)
    {
        // The model shrinks first, so whatever the list asks for afterwards already uses the new
        // indexes: with row 0 gone, beta answers for row 0.
        rows.erase(rows.begin() + row);
        list->DeleteRow(row);
    }

    // What the list shows, as a screen reader would read it.
    std::wstring Cell(int row, int column) const
    {
        wchar_t text[64] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        // The size counts the terminator, so at most 63 characters come back.
        item.cchTextMax = 64;
        SendMessageW(list->Handle(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    bool Shown(int row) const { return ListView_GetCheckState(list->Handle(), row) != FALSE; }

    // A point on the row's check box, found as the list's own hit test finds it.
    POINT BoxOf(int row) const
    {
        RECT bounds{};
        ListView_GetItemRect(list->Handle(), row, &bounds, LVIR_BOUNDS);
        // Walks along the row's middle line one pixel at a time until the hit test names both this
        // row and its state icon, which is where the check box is drawn. No box size or margin is
        // assumed.
        for (int x = bounds.left; x < bounds.right; ++x) {
            LVHITTESTINFO hit{};
            hit.pt = {x, (bounds.top + bounds.bottom) / 2};
            if (ListView_SubItemHitTest(list->Handle(), &hit) == row && (hit.flags & LVHT_ONITEMSTATEICON))
                return hit.pt;
        }
        // This failure does not stop the test, and the caller goes on with the point (0, 0).
        ADD_FAILURE() << "row " << row << " shows no check box";
        return {};
    }
    POINT TextOf(int row) const
    {
        RECT label{};
        ListView_GetItemRect(list->Handle(), row, &label, LVIR_LABEL);
        return {(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    }
    void Click(POINT at) const
    {
        // The points are in the list's client coordinates, as the item rectangles are, so they
        // need no conversion.
        SendMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(list->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    void Key(WPARAM key) const
    {
        SendMessageW(list->Handle(), WM_KEYDOWN, key, 0);
        // The two top bits say that the key was down before and is now being released, as in a
        // real WM_KEYUP.
        SendMessageW(list->Handle(), WM_KEYUP, key, 0xC0000000);
    }

    std::unique_ptr<vcl::TForm> form;
    std::unique_ptr<vcl::TReportView> list;
    std::vector<Row> rows;
    int checkClicks = 0;
};

TEST_F(ReportView, ShowsTheModelsCellsAndBoxesAndTheirChanges)
{
    // SetUp ticks all three rows, so clearing the middle one tells a box that follows the model
    // from one that is merely on.
    rows[1].ticked = false;
    list->RedrawRow(1);
    ASSERT_EQ(list->RowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(row, 0), rows[static_cast<size_t>(row)].name);
        EXPECT_EQ(Cell(row, 1), std::to_wstring(row));
        EXPECT_EQ(Shown(row), row != 1) << row;
    }
    rows[2].name = L"changed";
    list->RedrawRow(2);
    EXPECT_EQ(Cell(2, 0), L"changed");
}

TEST_F(ReportView, ATickGoesToTheModelOnceAndTheListShowsTheModel)
{
    // The cases use different rows, both still ticked, so the second does not depend on the first.
    // Row 0 is left alone as the control.
    const struct {
        const char* name;
        bool byKey;  // else a click on the box
        int row;
    } cases[] = {{"click", false, 1}, {"space bar on the focused row", true, 2}};
    for (const auto& c : cases) {
        checkClicks = 0;
        if (c.byKey) {
            list->SetFocus();
            // The space bar acts on the focused row, so the row is chosen before the key is sent.
            list->SetSelected(c.row);
            Key(VK_SPACE);
        } else {
            Click(BoxOf(c.row));
        }
        // The count matters as well as the flag: a second report of the same tick would flip the
        // model back to ticked.
        EXPECT_EQ(checkClicks, 1) << c.name;
        EXPECT_FALSE(rows[static_cast<size_t>(c.row)].ticked) << c.name;
        EXPECT_FALSE(Shown(c.row)) << c.name;
        EXPECT_TRUE(Shown(0)) << c.name << ": another row's box";
    }
    // A click beside the box selects the row and ticks nothing.
    checkClicks = 0;
    Click(TextOf(0));
    EXPECT_EQ(checkClicks, 0);
    EXPECT_EQ(list->Selected(), 0);
    EXPECT_TRUE(rows[0].ticked);
}

TEST_F(ReportView, TheChosenRowFollowsTheRowsThatComeAndGo)
{
    Add(L"delta", true);
    // The rows are now alpha, beta, gamma, delta, and gamma at index 2 is followed from here on.
    Click(TextOf(2));
    ASSERT_EQ(list->Chosen(), 2);

    Add(L"epsilon", false);
    EXPECT_EQ(list->Chosen(), 2) << "a row added at the end";
    EXPECT_EQ(list->Selected(), 2);
    // Leaves beta, gamma, delta, epsilon, so gamma moves from 2 to 1.
    Remove(0);
    EXPECT_EQ(list->Chosen(), 1) << "a row before it gone";
    EXPECT_EQ(list->Selected(), 1);
    EXPECT_EQ(Cell(1, 0), L"gamma");
    // Index 2 is now delta, which lies after gamma, so the choice stays at 1.
    Remove(2);
    EXPECT_EQ(list->Chosen(), 1) << "a row after it gone";
    Remove(1);
    EXPECT_EQ(list->Chosen(), -1) << "the row itself gone";

    list->SetSelected(0);
    ASSERT_EQ(list->Chosen(), 0);
    // The count is still 2, beta and epsilon, yet setting it clears the choice: old indexes mean
    // nothing once the whole model may differ.
    list->SetRowCount(static_cast<int>(rows.size()));
    EXPECT_EQ(list->Chosen(), -1) << "the model changed throughout";
    EXPECT_EQ(list->Selected(), -1);
}

TEST_F(ReportView, KeysMoveTheChosenRowAndAClickBesideTheRowsClearsIt)
{
    Click(TextOf(0));
    list->SetFocus();
    Key(VK_DOWN);
    EXPECT_EQ(list->Chosen(), 1);
    Key(VK_END);
    EXPECT_EQ(list->Chosen(), 2);

    RECT last{};
    ListView_GetItemRect(list->Handle(), 2, &last, LVIR_LABEL);
    // Aims 40 pixels below the last row, within the label's width, so the click lands in the list
    // but on no row.
    Click({(last.left + last.right) / 2, last.bottom + 40});
    EXPECT_EQ(list->Chosen(), -1);
}

}  // namespace
