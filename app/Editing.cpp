// Editing the watch list from the bottom panel, and the run-minimized box.
#include "app/MainWindow.h"
#include "inspect/WindowQueries.h"
#include "vcl/Dialogs.h"
#include "res/TextIds.h"
#include "util/UiText.h"

namespace app {

namespace {

void OfferItem(vcl::TComboBox& box, const std::wstring& text)
{
    if (box.FindExact(text) == CB_ERR)
        box.Add(text);
}

}  // namespace

void MainWindow::AddClicked()
{
    if (!ListWritable())
        return;
    const std::wstring file = ProgramBox->Caption();
    const std::wstring controlClass = ClassBox->Caption();
    const std::wstring signature = SignatureBox->Caption();
    if (file.empty() || controlClass.empty() || signature.empty())
        return;
    // The lists of earlier values grow even when the row turns out to be a duplicate.
    OfferItem(*ClassBox, controlClass);
    OfferItem(*SignatureBox, signature);
    if (dog_.Rows().Add(controlClass, signature, file, ParamsBox->Caption(), true))
        dog_.Save();
}

// Modify and Delete act on the row the user chose, never on one that hot tracking selected
// under a resting pointer on the way to the buttons.
void MainWindow::ModifyClicked()
{
    const int row = RowList->Chosen();
    if (row < 0 || !ListWritable())
        return;
    WatchRows& rows = dog_.Rows();
    if (rows.Modify(rows[static_cast<std::size_t>(row)].Id, ClassBox->Caption(), SignatureBox->Caption(), ProgramBox->Caption()))
        dog_.Save();
}

void MainWindow::DeleteClicked()
{
    const int row = RowList->Chosen();
    if (row < 0 || !ListWritable())
        return;
    WatchRows& rows = dog_.Rows();
    rows.Remove(rows[static_cast<std::size_t>(row)].Id);
    dog_.Save();
}

void MainWindow::RowChosen()
{
    const int row = RowList->Chosen();
    if (row < 0)
        return;
    const WatchEntry& entry = dog_.Rows()[static_cast<std::size_t>(row)].Entry;
    ClassBox->SetCaption(entry.ControlClass);
    SignatureBox->SetCaption(entry.Signature);
    ParamsBox->SetCaption(entry.RunParams);
    ProgramBox->ClearItems();
    ProgramBox->SetItemIndex(ProgramBox->Add(entry.ProgramPath));
}

void MainWindow::ChooseProgramFile()
{
    std::wstring path;
    if (!vcl::SelectFile(path, util::UiText(IDS_EXE_FILTER)))
        return;
    int target = ProgramBox->FindExact(path);
    if (target == CB_ERR)
        target = ProgramBox->Add(path);
    ProgramBox->SetItemIndex(target);
    ProgramBox->SetHint(path);
}

void MainWindow::MinimizeToTrayClicked(bool byUser)
{
    // The icon has gone once the window closed.
    if (Tray)
        Tray->MinimizeToTray = MinimizeToTrayBox->Checked();
    if (!MinimizeToTrayBox->Checked())
        return;
    // The start-up call runs no pass after one has run.
    if (!byUser && minimizePassRan_)
        return;
    minimizePassRan_ = true;
    const WatchRows& rows = dog_.Rows();
    for (std::size_t row = 0; row < rows.Count(); ++row)
        inspect::SendProgramCommand(rows[row].Entry.ProgramPath, SC_MINIMIZE);
}

}  // namespace app
