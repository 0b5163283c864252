// Editing the watch list from the bottom panel, and the run-minimized box.
#include "app/Alert.h"
#include "app/Vokta_Main.h"
#include "inspect/WindowQueries.h"
#include "vcl/Dialogs.h"
#include "vcl/Strings.h"

namespace app {

bool TForm_Main::ListWritable()
{
    if (listError_ == 0)
        return true;
    const std::wstring text = L"监控列表 " + vcl::Widen(ListFileName()) + L" 在启动时无法读取：" +
                              SystemErrorText(listError_) + L"\n\n为免覆盖其中的条目，本次运行不修改监控列表。";
    MessageBoxW(Handle(), text.c_str(), vcl::Application->Title().c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

void TForm_Main::Butt_addClick()
{
    if (!ListWritable())
        return;
    const std::string file = Edit_File->Text();
    const std::string controlClass = Edit_Comp->Text();
    const std::string signature = Edit_Code->Text();
    if (file.empty() || controlClass.empty() || signature.empty())
        return;
    // The lists of earlier values grow even when the row turns out to be a duplicate.
    OfferItem(*Edit_Comp, controlClass);
    OfferItem(*Edit_Code, signature);
    const int before = List_InfoUsed->Count();
    AddEntry(List_InfoUsed.get(), controlClass, signature, file, Edit_Para->Text(), true);
    if (List_InfoUsed->Count() != before)
        LoadSaveList(true);
}

// Modify and Delete act on the row the user chose, never on one that hot tracking selected
// under a resting pointer on the way to the buttons.
void TForm_Main::Butt_modClick()
{
    const int row = List_InfoUsed->Chosen();
    if (row < 0 || !ListWritable())
        return;
    WatchEntry changed = Row(row);
    // A tab or line break would split the row's value in the file, as in AddEntry.
    changed.ControlClass = CleanField(Edit_Comp->Text());
    changed.Signature = CleanField(Edit_Code->Text());
    changed.ProgramPath = CleanField(Edit_File->Text());
    // Refused as AddEntry refuses them: a row with an empty field, a value the file would give
    // back cut, or the same row as another, would not come back from the file as it was.
    const std::optional<WatchEntry> valid =
        EntryToAdd(changed.ControlClass, changed.Signature, changed.ProgramPath, changed.RunParams, changed.Enabled);
    if (!valid || !FitsListValue(changed) || FindRow(*List_InfoUsed, changed, row) >= 0)
        return;
    List_InfoUsed->SetCaption(row, "0");
    List_InfoUsed->SetSubItem(row, 0, changed.ControlClass);
    List_InfoUsed->SetSubItem(row, 1, changed.Signature);
    List_InfoUsed->SetSubItem(row, 2, changed.ProgramPath);
    LoadSaveList(true);
}

void TForm_Main::Butt_delClick()
{
    const int row = List_InfoUsed->Chosen();
    if (row < 0 || !ListWritable())
        return;
    List_InfoUsed->Delete(row);
    LoadSaveList(true);
}

void TForm_Main::List_InfoUsedItemChecked(int /*row*/) { LoadSaveList(true); }

void TForm_Main::List_InfoUsedClick()
{
    const int row = List_InfoUsed->Chosen();
    if (row < 0)
        return;
    const WatchEntry entry = Row(row);
    Edit_Comp->SetText(entry.ControlClass);
    Edit_Code->SetText(entry.Signature);
    Edit_Para->SetText(entry.RunParams);
    Edit_File->ClearItems();
    Edit_File->SetItemIndex(Edit_File->Add(entry.ProgramPath));
}

void TForm_Main::Edit_FileDropDown()
{
    std::string path;
    if (!vcl::SelectFile(path, vcl::ExeFileFilter))
        return;
    int target = Edit_File->FindExact(path);
    if (target == CB_ERR)
        target = Edit_File->Add(path);
    Edit_File->SetItemIndex(target);
    Edit_File->SetHint(vcl::Widen(path));
}

void TForm_Main::OnClick_ShowMin(vcl::TWinControl* sender)
{
    // The icon goes at close, while the window can still be clicked until a suspended tick unwinds.
    if (Tray_Main)
        Tray_Main->MinimizeToTray = Check_showMin->Checked();
    if (!Check_showMin->Checked())
        return;
    // The tab stop doubles as the flag that a pass has run; the start-up call runs none after it.
    if (!sender && !Check_showMin->TabStop())
        return;
    Check_showMin->SetTabStop(false);
    for (int row = 0; row < List_InfoUsed->Count(); ++row)
        inspect::SendProgramCommand(List_InfoUsed->SubItem(row, 2), SC_MINIMIZE);
}

}  // namespace app
