// The watch list file: read once at start, written after every change and at close.
#include <windows.h>

#include <vector>

#include "app/ListFile.h"
#include "app/Vokta_Main.h"
#include "util/Func_SYS.h"
#include "util/Handle.h"
#include "vcl/IniFiles.h"
#include "vcl/Strings.h"

namespace app {

namespace {

[[noreturn]] void WriteFailed(const std::string& fileName)
{
    throw vcl::EIniFileException("Unable to write to " + fileName);
}

std::vector<std::string> SectionLines(const std::vector<WatchEntry>& rows)
{
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        lines.push_back(ListKey(static_cast<int>(i) + 1) + "=" + FormatListValue(rows[i]));
    return lines;
}

// One write for the whole section: key by key, the profile functions rewrite the file each time.
void WriteRows(const std::string& fileName, const std::vector<WatchEntry>& rows)
{
    vcl::TIniFile ini(fileName);
    const std::vector<std::string> lines = SectionLines(rows);
    if (lines.empty())
        ini.EraseSection(kListSection);
    else
        ini.WriteSection(kListSection, lines);
    ini.UpdateFile();
}

// Temp files of this list that a save cut short (a crash, a kill, a power cut) left behind.
// Only names made from this list's own name are touched: other lists may share the folder.
void RemoveStaleTemps(const std::string& folder, const std::string& listName)
{
    WIN32_FIND_DATAA found;
    const util::FindHandle find(FindFirstFileA((folder + listName + ".vk*").c_str(), &found));
    if (!find)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsListTempName(listName, found.cFileName))
            DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(find.get(), &found));
}

// A new empty temp file beside the list, or an empty name when the folder takes none.
std::string MakeTempFile(const std::string& fileName)
{
    unsigned number = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 16; ++attempt, ++number) {
        const std::string name = ListTempName(fileName, number & 0xFFFFu);
        const util::FileHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            return name;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return {};
}

// Puts the file's bytes on the disk before it takes the list's place: after a power cut the
// list is then the old one or the new one, never a file of the right name with nothing in it.
bool FlushToDisk(const std::string& fileName)
{
    const util::FileHandle file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && FlushFileBuffers(file.get());
}

}  // namespace

void SaveListFile(const std::string& fileName, const std::vector<WatchEntry>& rows)
{
    const size_t slash = fileName.find_last_of("\\/");
    const std::string folder = fileName.substr(0, slash + 1);
    RemoveStaleTemps(folder, fileName.substr(slash + 1));

    // A file marked read-only is not to be replaced, whatever the file system would allow.
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        WriteFailed(fileName);

    const std::string tempName = MakeTempFile(fileName);
    if (tempName.empty()) {
        // A folder that takes no new file may still let the list itself be written: in place.
        WriteRows(fileName, rows);
        return;
    }
    // The new list is written beside the file and then put in the file's place in one step,
    // so a failure or a kill half-way leaves the old file whole. Other sections are carried over.
    try {
        if (attributes != INVALID_FILE_ATTRIBUTES && !CopyFileA(fileName.c_str(), tempName.c_str(), FALSE))
            WriteFailed(fileName);
        WriteRows(tempName, rows);
        if (!FlushToDisk(tempName) ||
            !MoveFileExA(tempName.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            WriteFailed(fileName);
    } catch (const vcl::EIniFileException&) {
        DeleteFileA(tempName.c_str());
        WriteFailed(fileName);
    }
}

std::string TForm_Main::ListFileName() const { return ListFileOf(vcl::Application->ExeName()); }

WatchEntry TForm_Main::Row(int row) const
{
    WatchEntry e;
    e.Enabled = List_InfoUsed->Checked(row);
    e.ControlClass = List_InfoUsed->SubItem(row, 0);
    e.Signature = List_InfoUsed->SubItem(row, 1);
    e.ProgramPath = List_InfoUsed->SubItem(row, 2);
    e.RunParams = List_InfoUsed->SubItem(row, 3);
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
        AddEntry(List_InfoUsed.get(), e.ControlClass, e.Signature, e.ProgramPath, e.RunParams, e.Enabled);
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
