// The watch list file: read once at start, written once at close.
#include <windows.h>

#include <vector>

#include "app/Vokta_Main.h"
#include "util/Func_SYS.h"
#include "vcl/IniFiles.h"
#include "vcl/Strings.h"

namespace app {

namespace {

[[noreturn]] void WriteFailed(const std::string& fileName)
{
    throw vcl::EIniFileException("Unable to write to " + fileName);
}

// Writes the new list beside the file and then puts it in the file's place in one step, so
// a failure half-way leaves the old file whole. Sections other than ours are carried over.
void SaveListFile(const std::string& fileName, const std::vector<WatchEntry>& rows)
{
    std::string folder = fileName.substr(0, fileName.find_last_of("\\/") + 1);
    char temp[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "vkl", 0, temp))
        WriteFailed(fileName);
    std::string tempName = temp;
    try {
        // A file marked read-only is not to be replaced, whatever the file system would allow.
        DWORD attributes = GetFileAttributesA(fileName.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            ((attributes & FILE_ATTRIBUTE_READONLY) || !CopyFileA(fileName.c_str(), tempName.c_str(), FALSE)))
            WriteFailed(fileName);
        {
            vcl::TIniFile ini(tempName);
            std::vector<std::string> lines;
            for (size_t i = 0; i < rows.size(); ++i)
                lines.push_back(ListKey(static_cast<int>(i) + 1) + "=" + FormatListValue(rows[i]));
            // One write for the whole section: key by key, the profile functions rewrite the file each time.
            if (lines.empty())
                ini.EraseSection(kListSection);
            else
                ini.WriteSection(kListSection, lines);
            ini.UpdateFile();
        }
        if (!MoveFileExA(tempName.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            WriteFailed(fileName);
    } catch (const vcl::EIniFileException&) {
        DeleteFileA(tempName.c_str());
        WriteFailed(fileName);
    }
}

}  // namespace

std::string TForm_Main::ListFileName() const
{
    std::string exe = vcl::Application->ExeName();
    size_t slash = exe.find_last_of("\\/");
    size_t dot = exe.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = exe.size();
    return exe.substr(0, dot) + ".ini";
}

WatchEntry TForm_Main::Row(int row) const
{
    WatchEntry e;
    e.Enabled = List_InfoUsed->Checked(row);
    e.ControlClass = List_InfoUsed->SubItem(row, 0);
    e.Signature = List_InfoUsed->SubItem(row, 1);
    e.ProgramPath = List_InfoUsed->SubItem(row, 2);
    e.RunParams = List_InfoUsed->SubItem(row, 3);
    e.Tail = RowTail(row);
    return e;
}

void TForm_Main::OfferItem(vcl::TComboBox& box, const std::string& text)
{
    if (box.FindExact(text) == CB_ERR)
        box.Add(text);
}

void TForm_Main::LoadSaveList(bool save)
{
    const std::string fileName = ListFileName();
    if (save) {
        std::vector<WatchEntry> rows;
        for (int i = 0; i < List_InfoUsed->Count(); ++i)
            rows.push_back(Row(i));
        SaveListFile(fileName, rows);
        return;
    }
    vcl::TIniFile ini(fileName);
    for (int n = 1;; ++n) {
        std::string value = ini.ReadString(kListSection, ListKey(n), "");
        if (value.empty())
            break;
        WatchEntry e = ParseListValue(value);
        OfferItem(*Edit_Comp, e.ControlClass);
        OfferItem(*Edit_Code, e.Signature);
        const int rows = List_InfoUsed->Count();
        AddEntry(List_InfoUsed.get(), e.ControlClass, e.Signature, e.ProgramPath, e.RunParams, e.Enabled);
        // The row's options, and whatever followed them, go back to the file as they came.
        if (List_InfoUsed->Count() > rows)
            SetRowTail(rows, e.Tail);
    }
    ini.UpdateFile();
}

void TForm_Main::AddEntry(vcl::TListView* list, const std::string& controlClass, const std::string& signature,
                          const std::string& programPath, const std::string& runParams, bool enabled)
{
    if (!list || controlClass.empty() || signature.empty() || programPath.empty())
        return;
    WatchEntry e{enabled, CleanField(controlClass), CleanField(signature), CleanField(programPath),
                 CleanField(runParams)};
    // A row whose value would come back cut from the file is refused like an incomplete one.
    if (!FitsListValue(e))
        return;
    // The list holds wide text; equal wide text is equal bytes in the code page. The path
    // tells rows apart soonest, so it is compared first.
    const std::wstring path = vcl::Widen(e.ProgramPath), cls = vcl::Widen(e.ControlClass),
                       sig = vcl::Widen(e.Signature);
    for (int i = 0, n = list->Count(); i < n; ++i) {
        if (list->SubItemIs(i, 2, path) && list->SubItemIs(i, 0, cls) && list->SubItemIs(i, 1, sig))
            return;
    }
    int row = list->Add("0");
    list->SetSubItem(row, 0, e.ControlClass);
    list->SetSubItem(row, 1, e.Signature);
    list->SetSubItem(row, 2, e.ProgramPath);
    list->SetSubItem(row, 3, e.RunParams);
    list->SetChecked(row, enabled);
}

}  // namespace app
