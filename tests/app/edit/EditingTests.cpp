// Editing the watch list through the real buttons, list and program box of the main window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "tests/app/edit/FormSupport.h"
#include "util/Strings.h"

namespace {

using namespace vktest;

// Rows made from these paths carry them as plain text. The tests that need live programs, in
// RunMinimized, make their own copies of the fixture instead.
const std::string kProgramA = "C:\\Watched\\a.exe";
const std::string kProgramB = "C:\\Watched\\b.exe";
const std::string kProgramC = "C:\\Watched\\c.exe";

// Gives the drop-down list in its own order and leaves out the text in the edit part, so a value
// that was typed but never added does not appear here.
std::vector<std::string> Items(const vcl::TComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.Count(); ++i)
        items.push_back(util::Utf8(box.Item(i)));
    return items;
}

// The program box as the dialog or a row click leaves it: one item, selected.
void SetProgram(vcl::TComboBox& box, const std::string& path)
{
    box.ClearItems();
    // An empty path leaves the box without items, which is how the cases express that no program
    // has been picked.
    if (!path.empty())
        box.SetItemIndex(box.Add(util::FromUtf8(path)));
}

// A row as the list view shows it, not as the program holds it. The members stand in column order,
// 0 to 4, with the check box last, and ReadRow fills them by position, so a new member has to go
// in at the same place in both.
struct RowText {
    std::string counter, controlClass, signature, path, params;
    bool checked;
    bool operator==(const RowText&) const = default;
};

// GoogleTest prints a failed comparison through this operator. Without it a mismatch would come
// out as raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RowText& r)
{
    return out << "{" << r.counter << "|" << r.controlClass << "|" << r.signature << "|" << r.path << "|" << r.params
               << "|" << (r.checked ? "on" : "off") << "}";
}

// Asks the control itself through its window handle, so a row that was changed in memory but not
// redrawn in the list fails the test.
RowText ReadRow(const vcl::TReportView& list, int row)
{
    const HWND h = list.Handle();
    return {vktest::ListViewText(h, row, 0), vktest::ListViewText(h, row, 1), vktest::ListViewText(h, row, 2),
            vktest::ListViewText(h, row, 3), vktest::ListViewText(h, row, 4), vktest::ListViewChecked(h, row)};
}

// ---------------------------------------------------------------- Add

struct AddCase {
    const char* name;
    std::string program;                   // empty: nothing picked yet
    // Wide, because Type sends these one character at a time to the edit inside the combo box.
    std::wstring typedClass, typedSignature;
    std::string params;
    std::vector<std::string> earlierClasses;  // the class box's list before the click
    bool sameRowThere;                        // a row with the same three fields exists already
    std::vector<RowText> rowsAfter;
    // The drop-down lists after the click, in order, not the text left in the edit parts.
    std::vector<std::string> classesAfter, signaturesAfter;
};

class AddClick : public ShownFormTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddClick, ChangesListAndEarlierValuesAsExpected)
{
    const AddCase& c = GetParam();
    for (const std::string& item : c.earlierClasses)
        form->ClassBox->Add(util::FromUtf8(item));
    // Same class, signature and program as the duplicate case types, but other run parameters. If
    // "-old" is still there after the click, the new entry was refused; "-new" would mean it had
    // replaced the row.
    if (c.sameRowThere)
        AddRow("Static", "Error", kProgramA, "-old");
    SetProgram(*form->ProgramBox, c.program);
    Type(*form->ClassBox, c.typedClass);
    Type(*form->SignatureBox, c.typedSignature);
    form->ParamsBox->SetCaption(util::FromUtf8(c.params));

    Click(*form->AddButton);

    std::vector<RowText> rows;
    for (int i = 0; i < form->RowList->RowCount(); ++i)
        rows.push_back(ReadRow(*form->RowList, i));
    // Comparing whole vectors also checks the number of rows and their order, so an extra row at
    // the end fails as well.
    EXPECT_EQ(rows, c.rowsAfter);
    EXPECT_EQ(Items(*form->ClassBox), c.classesAfter);
    EXPECT_EQ(Items(*form->SignatureBox), c.signaturesAfter);
}

// The lambda at the end turns each case's name into the last part of the test's name, as in
// Editing/AddClick.ChangesListAndEarlierValuesAsExpected/EmptyRunParametersAreKept. GoogleTest
// needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Editing, AddClick,
    ::testing::Values(
        AddCase{"NewRowComesLastCheckedWithCounterZero", kProgramA, L"Static", L"Error", "-x", {}, false,
                {{"0", "Static", "Error", kProgramA, "-x", true}}, {"Static"}, {"Error"}},
        AddCase{"EmptyRunParametersAreKept", kProgramA, L"Static", L"Error", "", {}, false,
                {{"0", "Static", "Error", kProgramA, "", true}}, {"Static"}, {"Error"}},
        AddCase{"NothingPickedDoesNothingAtAll", "", L"Static", L"Error", "-x", {}, false, {}, {}, {}},
        AddCase{"EmptyClassDoesNothingAtAll", kProgramA, L"", L"Error", "", {}, false, {}, {}, {}},
        AddCase{"EmptySignatureDoesNothingAtAll", kProgramA, L"Static", L"", "", {}, false, {}, {}, {}},
        // Blanks alone are no signature: no row, though the lists grow as for a refused duplicate.
        AddCase{"SignatureOfBlanksAddsNoRow", kProgramA, L"Static", L"   ", "", {}, false, {}, {"Static"}, {"   "}},
        AddCase{"ValueInOtherCaseIsNotListedAgainButTheRowKeepsTheTyping", kProgramA, L"edit", L"Error", "",
                {"Edit"}, false, {{"0", "edit", "Error", kProgramA, "", true}}, {"Edit"}, {"Error"}},
        AddCase{"DuplicateRowIsRefusedButTheListsStillGrow", kProgramA, L"Static", L"Error", "-new", {}, true,
                {{"0", "Static", "Error", kProgramA, "-old", true}}, {"Static"}, {"Error"}},
        AddCase{"SameProgramWithAnotherSignatureIsANewRow", kProgramA, L"Static", L"Fatal", "", {}, true,
                {{"0", "Static", "Error", kProgramA, "-old", true}, {"0", "Static", "Fatal", kProgramA, "", true}},
                {"Static"}, {"Fatal"}}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

using Editing = ShownFormTest;

// Nothing is typed between the two clicks. Unlike the duplicate case above, the lists already hold
// both values when the second click comes, so this checks that a refused row does not list them
// twice.
TEST_F(Editing, SameEntryAddedTwiceGivesOneRowAndOneCopyInTheLists)
{
    SetProgram(*form->ProgramBox, kProgramA);
    Type(*form->ClassBox, L"Static");
    Type(*form->SignatureBox, L"Error");
    Click(*form->AddButton);
    Click(*form->AddButton);

    EXPECT_EQ(form->RowList->RowCount(), 1);
    EXPECT_EQ(Items(*form->ClassBox), std::vector<std::string>{"Static"});
    EXPECT_EQ(Items(*form->SignatureBox), std::vector<std::string>{"Error"});
}

// ---------------------------------------------------------------- Modify

struct ModifyCase {
    const char* name;
    int selected;  // -1: no selection
    std::string program;
    std::string typedClass, typedSignature;
    // The second row, index 1, which is the one selected in every case but the first. Row 0 has to
    // come through unchanged each time.
    RowText row1After;
};

class ModifyClick : public ShownFormTest, public ::testing::WithParamInterface<ModifyCase> {};

TEST_P(ModifyClick, ChangesOnlyTheSelectedRowsThreeFieldsAndCounter)
{
    const ModifyCase& c = GetParam();
    AddRow("Static", "Error", kProgramA, "-a");
    // Added unchecked, so that a Modify which ticks the box or builds the row afresh shows up in
    // the comparison.
    AddRow("Edit", "Fail", kProgramB, "-b", false);
    // Brings the second row's counter to 5. At 0, a reset by Modify could not be told from a
    // counter left alone.
    for (int restart = 0; restart < 5; ++restart)
        form->Dog().Rows().RaiseCount(form->Dog().Rows()[1].Id);
    form->RowList->SetSelected(c.selected);
    // The fields are filled after the selection is set, so whatever selecting may do to them
    // cannot change what Modify reads.
    SetProgram(*form->ProgramBox, c.program);
    // Set as a whole instead of typed, so that a case can hold a tab, a line break or 2100
    // characters.
    form->ClassBox->SetCaption(util::FromUtf8(c.typedClass));
    form->SignatureBox->SetCaption(util::FromUtf8(c.typedSignature));
    // This text must not turn up in any row: the accepted cases still expect "-b", because Modify
    // leaves the run parameters alone.
    form->ParamsBox->SetCaption(L"-changed");

    Click(*form->ModifyButton);

    EXPECT_EQ(ReadRow(*form->RowList, 0), (RowText{"0", "Static", "Error", kProgramA, "-a", true}));
    EXPECT_EQ(ReadRow(*form->RowList, 1), c.row1After);
    EXPECT_EQ(form->ClassBox->Count(), 0) << "Modify does not extend the lists of earlier values";
    EXPECT_EQ(form->SignatureBox->Count(), 0);
}

// The second row as the test sets it up: counter 5 from the five raises, and unchecked. A refused
// Modify must leave the counter too, not just the texts.
const RowText kRow1Untouched{"5", "Edit", "Fail", kProgramB, "-b", false};

// Every accepted Modify expects the counter back at 0, even UnchangedRowIsTaken, where no text
// differs. In the line break case CR and LF each become a space of their own, so "Crash\r\nhere"
// is expected with two spaces.
INSTANTIATE_TEST_SUITE_P(
    Editing, ModifyClick,
    ::testing::Values(
        ModifyCase{"NoSelectionDoesNothing", -1, kProgramC, "Button", "Crash", kRow1Untouched},
        ModifyCase{"ResetsCounterKeepsCheckBoxAndRunParameters", 1, kProgramC, "Button", "Crash",
                   {"0", "Button", "Crash", kProgramC, "-b", false}},
        // A row with an empty field would be dropped by the next start: refused, as Add refuses it.
        ModifyCase{"EmptyClassIsRefused", 1, kProgramC, "", "Crash", kRow1Untouched},
        ModifyCase{"EmptySignatureIsRefused", 1, kProgramC, "Button", "", kRow1Untouched},
        ModifyCase{"EmptyProgramIsRefused", 1, "", "Button", "Crash", kRow1Untouched},
        // A tab would shift the fields of the row's value in the file.
        ModifyCase{"TabAndLineBreakBecomeSpaces", 1, kProgramC, "But\tton", "Crash\r\nhere",
                   {"0", "But ton", "Crash  here", kProgramC, "-b", false}},
        // The file would give such a value back cut, and the row would come back changed.
        ModifyCase{"ValueTooLongForTheFileIsRefused", 1, kProgramC, "Button", std::string(2100, 'x'),
                   kRow1Untouched},
        // The same row as the first by Add's rule: the next start would drop one of the two.
        ModifyCase{"SameRowAsAnotherIsRefused", 1, kProgramA, "Static", "Error", kRow1Untouched},
        // Another case is another row, and a row may stay the same as itself.
        ModifyCase{"OtherCaseThanAnotherRowIsTaken", 1, kProgramA, "Static", "ERROR",
                   {"0", "Static", "ERROR", kProgramA, "-b", false}},
        ModifyCase{"UnchangedRowIsTaken", 1, kProgramB, "Edit", "Fail", {"0", "Edit", "Fail", kProgramB, "-b", false}},
        // Line breaks and blanks alone are no signature.
        ModifyCase{"SignatureOfBlanksIsRefused", 1, kProgramC, "Button", " \r\n ", kRow1Untouched}),
    [](const ::testing::TestParamInfo<ModifyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Delete

TEST_F(Editing, DeleteRemovesTheSelectedRowAndTheNextSaveLeavesNoGap)
{
    AddRow("Static", "Error", kProgramA, "-a");
    AddRow("Edit", "Fail", kProgramB, "-b");
    // Three rows, so that deleting the middle one leaves a row behind it that has to move up in
    // the list and in the file.
    AddRow("Button", "Crash", kProgramC, "-c");

    form->RowList->SetSelected(-1);
    Click(*form->DeleteButton);
    ASSERT_EQ(form->RowList->RowCount(), 3) << "no selection, nothing deleted";

    form->RowList->SetSelected(1);
    Click(*form->DeleteButton);
    ASSERT_EQ(form->RowList->RowCount(), 2);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 3), kProgramA);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 1, 3), kProgramC);

    form->Dog().Save();
    auto read = [](const char* key) {
        char value[512] = {};
        GetPrivateProfileStringA("Item", key, "<none>", value, sizeof value, SuiteListFile().c_str());
        return std::string(value);
    };
    // Keys count from 1 while list rows count from 0. A value is the check box as 1 or 0, then
    // class, signature, path and run parameters, split by tabs; the counter is not part of it.
    EXPECT_EQ(read("Item001"), "1\tStatic\tError\t" + kProgramA + "\t-a");
    // The third row now stands under the second key. Had the keys not been numbered afresh, it
    // would still be Item003.
    EXPECT_EQ(read("Item002"), "1\tButton\tCrash\t" + kProgramC + "\t-c");
    EXPECT_EQ(read("Item003"), "<none>");
}

// ---------------------------------------------------------------- Row click

// A left click as the mouse gives it, at a point of the list's client area.
void ClickList(const vcl::TReportView& list, POINT at)
{
    const LPARAM lp = MAKELPARAM(at.x, at.y);
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, lp);
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, lp);
}

// The middle of a row's class column, away from its check box.
POINT RowPoint(const vcl::TReportView& list, int row)
{
    // The rectangle carries the question as well as the answer: on the way in, top holds the
    // column and left the part wanted, and the list overwrites both. The result is not checked, so
    // the row must exist.
    RECT r{};
    r.top = 1;  // the sub-item index
    r.left = LVIR_BOUNDS;
    SendMessageW(list.Handle(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Needs at least one row, since with none it would ask for the place of row -1. It goes 60 pixels
// down from the middle of the last row, so the list must have empty space there; the tests call it
// with a single row.
POINT BelowLastRow(const vcl::TReportView& list)
{
    POINT last = RowPoint(list, list.RowCount() - 1);
    return {last.x, last.y + 60};
}

// Everything a row click or a program pick could alter, gathered so that "nothing changed" is one
// comparison of before and after. The text shown in the program box is not included and needs a
// check of its own.
struct Fields {
    std::string controlClass, signature, params;
    std::vector<std::string> programs;
    int programIndex;
    std::wstring hint;
    bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    out << "{" << f.controlClass << "|" << f.signature << "|" << f.params << "|";
    for (const std::string& p : f.programs)
        out << p << ";";
    return out << "|" << f.programIndex << "|" << util::Utf8(f.hint) << "}";
}

Fields ReadFields(const app::MainWindow& form)
{
    return {util::Utf8(form.ClassBox->Caption()), util::Utf8(form.SignatureBox->Caption()),
            util::Utf8(form.ParamsBox->Caption()), Items(*form.ProgramBox),
            form.ProgramBox->ItemIndex(), form.ProgramBox->Hint()};
}

TEST_F(Editing, RowClickCopiesTheRowIntoTheFields)
{
    AddRow("Static", "Error", kProgramA, "-a");
    AddRow("Edit", "Fail", kProgramB, "-b");
    // An item left from before, with a hint. The click has to replace the item, leaving kProgramB
    // alone at index 0, but keep the hint.
    form->ProgramBox->Add(util::FromUtf8(kProgramC));
    form->ProgramBox->SetHint(L"earlier hint");

    ClickList(*form->RowList, RowPoint(*form->RowList, 1));

    EXPECT_EQ(form->RowList->Selected(), 1);
    EXPECT_EQ(ReadFields(*form), (Fields{"Edit", "Fail", "-b", {kProgramB}, 0, L"earlier hint"}));
    EXPECT_EQ(util::Utf8(form->ProgramBox->Caption()), kProgramB);
}

TEST_F(Editing, ClickOnTheEmptyPartOfTheListLeavesTheFields)
{
    AddRow("Static", "Error", kProgramA, "-a");
    ClickList(*form->RowList, RowPoint(*form->RowList, 0));
    ASSERT_EQ(form->ClassBox->Caption(), L"Static");
    // The fields now differ from row 0. If the next click copied a row again, "Static" would come
    // back and the comparison would fail.
    form->ClassBox->SetCaption(L"Typed");
    form->SignatureBox->SetCaption(L"Since");
    form->ParamsBox->SetCaption(L"-p");
    const Fields before = ReadFields(*form);

    ClickList(*form->RowList, BelowLastRow(*form->RowList));

    // The click does take the selection away, so the fields stay although no row is selected any
    // more.
    EXPECT_EQ(form->RowList->Selected(), -1);
    EXPECT_EQ(ReadFields(*form), before);
}

// ---------------------------------------------------------------- Program file pick

class ProgramPick : public ShownFormTest {
protected:
    // Opens the program box's list, which brings up the dialog; answers it with fileName, or
    // cancels it when fileName is empty.
    void Pick(const std::string& fileName)
    {
        // Made before the list is opened, because the message below does not return until the
        // dialog has come and gone. Created later, it would find the dialog still waiting and the
        // test stuck.
        FileDialogAnswer answer(fileName);
        SendMessageW(form->ProgramBox->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
        // A failed ASSERT leaves only this helper; the test that called Pick goes on with its next
        // line.
        ASSERT_TRUE(answer.Answered()) << "no file dialog came up";
        // Closes the list again, so that the next Pick starts from a closed box.
        SendMessageW(form->ProgramBox->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    }

    vktest::TempDir dir;
};

TEST_F(ProgramPick, AddsOrSelectsThePickedPathAndCancelChangesNothing)
{
    const std::string picked = dir.File("Picked.exe");
    vktest::WriteFileBytes(picked, "MZ");
    const std::string pickedOtherCase = dir.File("PICKED.EXE");
    AddRow("Static", "Error", kProgramA, "-a");
    // The row click gives the program box its one item, so the pick has an earlier path that it
    // must keep.
    ClickList(*form->RowList, RowPoint(*form->RowList, 0));
    ASSERT_EQ(Items(*form->ProgramBox), std::vector<std::string>{kProgramA});

    Pick(picked);
    EXPECT_EQ(Items(*form->ProgramBox), (std::vector<std::string>{kProgramA, picked}));
    EXPECT_EQ(form->ProgramBox->ItemIndex(), 1);
    EXPECT_EQ(util::Utf8(form->ProgramBox->Caption()), picked);
    EXPECT_EQ(form->ProgramBox->Hint(), util::FromUtf8(picked));

    Pick(pickedOtherCase);
    EXPECT_EQ(Items(*form->ProgramBox), (std::vector<std::string>{kProgramA, picked}))
        << "the same path in other case is not added again";
    EXPECT_EQ(form->ProgramBox->ItemIndex(), 1);
    EXPECT_EQ(form->ProgramBox->Hint(), util::FromUtf8(pickedOtherCase)) << "the hint shows the path as picked";

    // Moves the selection off the picked path first. A cancel that selected the last pick again
    // would then show as index 1 instead of 0.
    form->ProgramBox->SetItemIndex(0);
    const Fields before = ReadFields(*form);
    Pick("");
    EXPECT_EQ(ReadFields(*form), before);
}

// ---------------------------------------------------------------- Run minimized

// Three copies of the fixture under names of their own, each showing one window, all logging
// their system commands to one file in the order they get them.
class RunMinimized : public ShownFormTest {
protected:
    // Each copy has a path of its own, so a row's path stands for exactly one running program.
    // Gives nullptr when the copy fails, which is why the tests check the pointer before calling
    // Ready.
    std::unique_ptr<vktest::Fixture> Start(const std::string& name)
    {
        const std::string exe = dir.File(name + ".exe");
        if (!CopyFileA(vktest::FixturePath().c_str(), exe.c_str(), FALSE))
            return nullptr;
        return std::make_unique<vktest::Fixture>(
            std::vector<std::string>{"--window", name, "--child", "Static", "all is well", "--syscmd-log", log},
            exe);
    }
    // "<pid> <command>" for each logged system command, in order.
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> lines;
        std::istringstream in(vktest::ReadFileBytes(log));
        std::string pid, command, rest;
        while (in >> pid >> command && std::getline(in, rest))
            lines.push_back(pid + " " + command);
        return lines;
    }

    vktest::TempDir dir;
    // Must stay below dir: members are initialized in the order they are declared, and this one
    // asks dir for its path.
    const std::string log = dir.File("syscmd.log");
};

// The entry Logged gives for one minimize of this program, for example "1234 F020" for process id
// 1234.
std::string Minimized(const vktest::Fixture& f) { return std::to_string(f.Id()) + " F020"; }

TEST_F(RunMinimized, TickingMinimizesEveryRowsProgramInListOrderUncheckedIncluded)
{
    auto first = Start("First"), second = Start("Second"), third = Start("Third");
    ASSERT_TRUE(first && first->Ready() && second && second->Ready() && third && third->Ready());
    // The fixture windows took the activation when they appeared, so the form has to be brought
    // back to the front before it is used.
    ASSERT_TRUE(BringFormToFront());
    // List order differs from start order, and the middle row is unchecked.
    AddRow("Static", "never shown", third->Exe(), "");
    AddRow("Static", "never shown", first->Exe(), "", false);
    AddRow("Static", "never shown", second->Exe(), "");
    ASSERT_TRUE(form->MinimizeToTrayBox->TabStop());
    ASSERT_FALSE(form->Tray->MinimizeToTray);

    Click(*form->MinimizeToTrayBox);
    // Follows the rows, not the starts: third, first, second. The first program's row is the
    // unchecked one, and its entry is expected all the same.
    const std::vector<std::string> once{Minimized(*third), Minimized(*first), Minimized(*second)};
    EXPECT_EQ(Logged(), once);
    EXPECT_TRUE(form->MinimizeToTrayBox->Checked());
    EXPECT_TRUE(form->MinimizeToTrayBox->TabStop()) << "Tab still reaches the box";
    EXPECT_TRUE(form->Tray->MinimizeToTray);

    // The commands are sent before the click returns, so the log is complete by now.
    Click(*form->MinimizeToTrayBox);
    EXPECT_FALSE(form->MinimizeToTrayBox->Checked());
    EXPECT_FALSE(form->Tray->MinimizeToTray);
    EXPECT_EQ(Logged(), once) << "clearing the box sends nothing";

    Click(*form->MinimizeToTrayBox);
    // The log only grows, so after the second pass it holds the same three entries twice, six in
    // all. Programs that are minimized already get the command again.
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Logged(), twice) << "every click that ticks the box runs the pass";
    EXPECT_TRUE(form->Tray->MinimizeToTray);
}

TEST_F(RunMinimized, StartUpCallRunsThePassOnlyWhileNoneHasRunBefore)
{
    auto only = Start("Only");
    ASSERT_TRUE(only && only->Ready());
    AddRow("Static", "never shown", only->Exe(), "");
    // Ticked without its click event, as if the box were ticked when the window was made.
    SendMessageW(form->MinimizeToTrayBox->Handle(), BM_SETCHECK, BST_CHECKED, 0);

    // Called directly with false, as at start-up. The box is ticked and no pass has run yet, so
    // this call sends the one command; the same call below finds the pass done and sends nothing.
    form->MinimizeToTrayClicked(false);
    EXPECT_EQ(Logged(), std::vector<std::string>{Minimized(*only)});

    form->MinimizeToTrayClicked(false);
    EXPECT_EQ(Logged(), std::vector<std::string>{Minimized(*only)}) << "one pass at start, for good";
}

// The click's pass over an empty list minimizes nothing, and counts as the pass: the start-up
// call runs none after it.
TEST_F(RunMinimized, AClickOnAnEmptyListIsThePass)
{
    Click(*form->MinimizeToTrayBox);
    EXPECT_TRUE(form->MinimizeToTrayBox->Checked());
    EXPECT_TRUE(form->Tray->MinimizeToTray);
    EXPECT_EQ(form->RowList->RowCount(), 0);

    // Started and listed only after the click, so an entry in the log could come from nothing but
    // the call with false.
    auto late = Start("Late");
    ASSERT_TRUE(late && late->Ready());
    AddRow("Static", "never shown", late->Exe(), "");
    form->MinimizeToTrayClicked(false);
    EXPECT_TRUE(Logged().empty());
}

// A close while a scan waits inside a restart releases the icon at once, but the window stays
// usable until the tick unwinds.
TEST_F(RunMinimized, BoxStillWorksAfterTheCloseHasReleasedTheIcon)
{
    vcl::TCloseAction action = vcl::TCloseAction::caNone;
    // Runs the close handler alone, without closing the window, which leaves a form whose Tray is
    // already null. The click below has to work without it.
    form->Closing(action);
    ASSERT_EQ(form->Tray, nullptr);

    Click(*form->MinimizeToTrayBox);
    EXPECT_TRUE(form->MinimizeToTrayBox->Checked());
}

// ---------------------------------------------------------------- The file follows every change

// A row's value as it stands in the list file, "<none>" without it.
std::string FileValue(int n)
{
    // Reads the bytes on disk instead of asking the profile functions, so it shows what has really
    // been written by this moment.
    const std::string text = vktest::ReadFileBytes(SuiteListFile());
    char key[32];
    // The line feed in front ties the key to the start of a line, so the same text inside a value
    // is not taken for it. For n = 1 the search is for "\nItem001=". The first line of the file
    // can never match, but that is the section header.
    std::snprintf(key, sizeof key, "\nItem%03d=", n);
    size_t at = text.find(key);
    if (at == std::string::npos)
        return "<none>";
    at += std::strlen(key);
    // Ends at the next CR LF. When there is none, the length becomes huge and substr simply gives
    // the rest of the text.
    return text.substr(at, text.find("\r\n", at) - at);
}

// Sent straight to the list, past the message queue, so no WM_CHAR follows. The two top bits on
// the release are the ones Windows sets whenever a key goes up.
void PressKey(const vcl::TReportView& list, WPARAM key)
{
    SendMessageW(list.Handle(), WM_KEYDOWN, key, 0);
    SendMessageW(list.Handle(), WM_KEYUP, key, 0xC0000000);
}

TEST_F(Editing, EachKindOfChangeIsInTheFileAtOnce)
{
    SetProgram(*form->ProgramBox, kProgramA);
    form->ClassBox->SetCaption(L"Static");
    form->SignatureBox->SetCaption(L"Error");
    form->ParamsBox->SetCaption(L"-a");
    Click(*form->AddButton);
    EXPECT_EQ(FileValue(1), "1\tStatic\tError\t" + kProgramA + "\t-a") << "Add";
    // Only the program changes. Class, signature and parameters are still in the fields from the
    // first Add and go into the second row too.
    SetProgram(*form->ProgramBox, kProgramB);
    Click(*form->AddButton);
    EXPECT_EQ(FileValue(2), "1\tStatic\tError\t" + kProgramB + "\t-a") << "second Add";

    // Selecting from code does not fill the fields, so the program box still holds kProgramB.
    // Modify therefore changes the path of the first row as well as its signature, and the value
    // expected below names kProgramB.
    form->RowList->SetSelected(0);
    form->SignatureBox->SetCaption(L"Fatal");
    Click(*form->ModifyButton);
    EXPECT_EQ(FileValue(1), "1\tStatic\tFatal\t" + kProgramB + "\t-a") << "Modify";

    // The check box, as the user works it: the space bar on the focused row.
    form->RowList->SetFocus();
    form->RowList->SetSelected(1);
    PressKey(*form->RowList, VK_SPACE);
    ASSERT_FALSE(vktest::ListViewChecked(form->RowList->Handle(), 1));
    EXPECT_EQ(FileValue(2), "0\tStatic\tError\t" + kProgramB + "\t-a") << "check box cleared";
    PressKey(*form->RowList, VK_SPACE);
    EXPECT_EQ(FileValue(2), "1\tStatic\tError\t" + kProgramB + "\t-a") << "check box ticked";

    form->RowList->SetSelected(0);
    // With the first row gone, the second moves from Item002 to Item001.
    Click(*form->DeleteButton);
    EXPECT_EQ(FileValue(1), "1\tStatic\tError\t" + kProgramB + "\t-a") << "Delete";
    EXPECT_EQ(FileValue(2), "<none>");

    // A duplicate Add changes nothing, and neither does the file.
    const std::string before = vktest::ReadFileBytes(SuiteListFile());
    // The fields still hold "Static" and kProgramB, so with "Error" back they match the one
    // remaining row, and Add has to refuse them.
    form->SignatureBox->SetCaption(L"Error");
    Click(*form->AddButton);
    ASSERT_EQ(form->RowList->RowCount(), 1);
    EXPECT_EQ(vktest::ReadFileBytes(SuiteListFile()), before);
}

TEST_F(Editing, ASaveThatFailsAfterAChangeSaysSoAndTheRowsStay)
{
    // The file has to exist before it can be made read-only, which is what makes the save after
    // Add fail.
    vktest::WriteFileBytes(SuiteListFile(), "[Item]\r\n");
    SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_READONLY);
    std::vector<std::string> reports;
    // The handler refers to a local variable, so it must be taken off again before the test ends.
    vcl::Application->OnException = [&](const std::exception& e) { reports.push_back(e.what()); };
    SetProgram(*form->ProgramBox, kProgramA);
    form->ClassBox->SetCaption(L"Static");
    form->SignatureBox->SetCaption(L"Error");
    Click(*form->AddButton);
    // The handler and the file attribute are put back before the checks, because a failed ASSERT
    // would skip anything after it. Windows does not delete a read-only file, so it could
    // otherwise stay behind for later tests.
    vcl::Application->OnException = nullptr;
    SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_NORMAL);

    // Exactly one report for one failed save. The row stays in the list although the file does not
    // have it.
    EXPECT_EQ(reports, std::vector<std::string>{"Unable to write to " + SuiteListFile()});
    ASSERT_EQ(form->RowList->RowCount(), 1);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 3), kProgramA);
}

// ---------------------------------------------------------------- Modify and Delete under hot tracking

class HotTracking : public ShownFormTest {
protected:
    void SetUp() override
    {
        // Goes first, since AddRow needs the window that it creates.
        ShownFormTest::SetUp();
        AddRow("Static", "Error", kProgramA, "-a");
        AddRow("Edit", "Fail", kProgramB, "-b");
        AddRow("Button", "Crash", kProgramC, "-c");
    }
    // Leaves the pointer resting on a row until hot tracking has selected it.
    bool RestOn(int row)
    {
        POINT p = RowPoint(*form->RowList, row);
        // RowPoint answers in the list's client coordinates, while the pointer is placed in screen
        // coordinates.
        ClientToScreen(form->RowList->Handle(), &p);
        return PointAt(p) && vktest::WaitFor([&] {
                   // Repeated on every round, because a late pointer event could move it off the
                   // row before hot tracking has selected it.
                   KeepPointerAt(p);
                   return form->RowList->Selected() == row;
               });
    }
    void TearDown() override
    {
        // The pointer belongs to the desktop and outlives the window, so it is moved away before
        // the next test opens one in the same place.
        ParkPointer();
        ShownFormTest::TearDown();
    }
};

TEST_F(HotTracking, ModifyChangesTheClickedRowNotTheOneUnderTheRestingPointer)
{
    ClickList(*form->RowList, RowPoint(*form->RowList, 0));
    ASSERT_EQ(form->ClassBox->Caption(), L"Static");
    ASSERT_TRUE(RestOn(2)) << "hot tracking did not select the row under the pointer";
    // Only the signature is edited; class, program and parameters are still those the click copied
    // from row 0. Modify has to write them to row 0 although Selected now says 2.
    form->SignatureBox->SetCaption(L"Changed");

    Click(*form->ModifyButton);

    EXPECT_EQ(ReadRow(*form->RowList, 0), (RowText{"0", "Static", "Changed", kProgramA, "-a", true}));
    EXPECT_EQ(ReadRow(*form->RowList, 2), (RowText{"0", "Button", "Crash", kProgramC, "-c", true}));
    EXPECT_EQ(form->RowList->Selected(), 2) << "hot tracking keeps its look";
}

TEST_F(HotTracking, DeleteRemovesTheClickedRowNotTheOneUnderTheRestingPointer)
{
    ClickList(*form->RowList, RowPoint(*form->RowList, 1));
    ASSERT_TRUE(RestOn(2));

    Click(*form->DeleteButton);

    // kProgramA and kProgramC remaining means the clicked row went. Had Delete followed the
    // pointer, kProgramB would be in the second place.
    ASSERT_EQ(form->RowList->RowCount(), 2);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 3), kProgramA);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 1, 3), kProgramC);
    // The chosen row has gone: a second Delete has nothing to act on.
    Click(*form->DeleteButton);
    EXPECT_EQ(form->RowList->RowCount(), 2);
}

TEST_F(HotTracking, ARowChosenWithTheKeyboardIsTheOneDeleted)
{
    ClickList(*form->RowList, RowPoint(*form->RowList, 0));
    form->RowList->SetFocus();
    // Moves from row 0 to row 1 without a click, so the key press alone has to make row 1 the one
    // Delete acts on, even after the pointer has selected row 2.
    PressKey(*form->RowList, VK_DOWN);
    ASSERT_EQ(form->RowList->Selected(), 1);
    ASSERT_TRUE(RestOn(2));

    Click(*form->DeleteButton);

    ASSERT_EQ(form->RowList->RowCount(), 2);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 0, 3), kProgramA);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 1, 3), kProgramC);
}

}  // namespace
