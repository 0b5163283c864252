// The keys of a form, as the keyboard gives them: posted to the focused control and taken through
// the application's message loop.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "util/Strings.h"
#include "vcl/Forms.h"
#include "vcl/ReportView.h"

namespace {

// Every test gets a new form with its own controls, and the callbacks only append to the vectors,
// so a test can compare exactly what happened and in which order.
class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<vcl::TForm>(L"keys", 10, 10, 400, 300);
        // The tab order is the order of making, into the panel and out again.
        panel = std::make_unique<vcl::TPanel>(form.get(), 0, 0, 400, 60);
        // Windows' tab navigation enters a child window's own children only if it has this style;
        // without it the panel's controls would be left out of the round.
        SetWindowLongW(panel->Handle(), GWL_EXSTYLE, GetWindowLongW(panel->Handle(), GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
        edit = std::make_unique<vcl::TEdit>(panel.get(), 0, 0, 100, 22);
        combo = std::make_unique<vcl::TComboBox>(panel.get(), 100, 0, 100, 22, vcl::TComboStyle::csDropDown);
        add = std::make_unique<vcl::TButton>(panel.get(), 200, 0, 60, 22, L"&Add");
        passedOver = std::make_unique<vcl::TCheckBox>(panel.get(), 260, 0, 60, 22, L"box");
        // Made between the two buttons, so a Tab from Add that landed here instead of on Delete
        // would fail the test.
        passedOver->SetTabStop(false);
        remove = std::make_unique<vcl::TButton>(panel.get(), 320, 0, 60, 22, L"&Delete");
        list = std::make_unique<vcl::TReportView>(form.get(), 0, 60, 380, 180,
                                                  std::vector<vcl::TListColumn>{{L"row", 100}});
        list->CellText = [](int row, int) { return std::to_wstring(row); };
        list->SetRowCount(3);

        // The key arrives by reference and is left unchanged, so recording it does not alter what
        // the combo box receives.
        combo->OnKeyPress = [this](wchar_t& key) { typed.push_back(key); };
        add->OnClick = [this] { clicks.push_back("add"); };
        remove->OnClick = [this] { clicks.push_back("delete"); };
        list->OnActivate = [this](int row) { activated.push_back(row); };
        form->Show();
    }
    // Members are destroyed in reverse order, so the controls go before their panel and the panel
    // before the form.
    std::unique_ptr<vcl::TForm> form;
    std::unique_ptr<vcl::TPanel> panel;
    std::unique_ptr<vcl::TEdit> edit;
    std::unique_ptr<vcl::TComboBox> combo;
    std::unique_ptr<vcl::TButton> add;
    std::unique_ptr<vcl::TCheckBox> passedOver;
    std::unique_ptr<vcl::TButton> remove;
    std::unique_ptr<vcl::TReportView> list;
    std::vector<wchar_t> typed;
    std::vector<std::string> clicks;
    std::vector<int> activated;
};

TEST_F(DialogKeys, TabAndShiftTabGoRoundTheControlsThatHaveATabStop)
{
    // Each list ends with the edit again, which proves that the round closes: five presses visit
    // four other controls and come back. Backwards, the first stop is the list, the control made
    // last.
    const struct {
        const char* name;
        bool shift;
        std::vector<vcl::TWinControl*> visits;  // from the edit on
    } cases[] = {
        {"Tab", false, {combo.get(), add.get(), remove.get(), list.get(), edit.get()}},
        {"Shift+Tab", true, {list.get(), remove.get(), add.get(), combo.get(), edit.get()}},
    };
    for (const auto& c : cases) {
        edit->SetFocus();
        for (vcl::TWinControl* next : c.visits) {
            vktest::PressKeyInLoop(VK_TAB, c.shift);
            EXPECT_TRUE(next->Focused()) << c.name << " to " << util::Utf8(next->Caption());
        }
    }
}

TEST_F(DialogKeys, AltAndAMarkedLetterClicksItsButtonWhileItIsEnabled)
{
    // A small a finds "&Add" and a capital D finds "&Delete", so the letter's case does not
    // matter. Comparing the whole vector also shows that each press clicks just once.
    edit->SetFocus();
    vktest::PressAltInLoop(L'a');
    EXPECT_EQ(clicks, std::vector<std::string>{"add"});
    vktest::PressAltInLoop(L'D');
    EXPECT_EQ(clicks, (std::vector<std::string>{"add", "delete"}));

    remove->SetEnabled(false);
    // Keys are posted to the focused control, so the focus is moved to one that is still enabled.
    edit->SetFocus();
    vktest::PressAltInLoop(L'd');
    EXPECT_EQ(clicks, (std::vector<std::string>{"add", "delete"})) << "a disabled button";
    // A letter no caption marks does nothing.
    vktest::PressAltInLoop(L'x');
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(DialogKeys, EnterReachesTheComboBoxAndOpensTheListsSelectedRow)
{
    ::SetFocus(combo->EditHandle());
    // The drop-down style keeps a separate edit window inside the combo box, and that window has
    // the focus here. Enter must reach OnKeyPress once, as a carriage return.
    vktest::PressKeyInLoop(VK_RETURN);
    EXPECT_EQ(typed, std::vector<wchar_t>{L'\r'});

    list->SetFocus();
    // Rows count from 0, so this is the second of three; a handler that reported the first row
    // regardless would be noticed.
    list->SetSelected(1);
    vktest::PressKeyInLoop(VK_RETURN);
    EXPECT_EQ(activated, std::vector<int>{1});
    // No click of a button comes with it.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(DialogKeys, ArrowsMoveInTheListAndEscapeChangesNothing)
{
    list->SetFocus();
    list->SetSelected(0);
    // From row 0 the arrow leads to row 1, and both Selected and Chosen must follow.
    vktest::PressKeyInLoop(VK_DOWN);
    EXPECT_EQ(list->Selected(), 1);
    EXPECT_EQ(list->Chosen(), 1);
    EXPECT_TRUE(list->Focused()) << "the arrow stays in the list";

    // Escape is pressed in the edit: the focus stays, the form remains visible and no button is
    // clicked.
    edit->SetFocus();
    vktest::PressKeyInLoop(VK_ESCAPE);
    EXPECT_TRUE(edit->Focused());
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
