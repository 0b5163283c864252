// The watch list file: read once at start, written after every change and at close.
#include <windows.h>

#include <optional>
#include <unordered_set>
#include <vector>

#include "app/ListFile.h"
#include "util/Handle.h"
#include "util/IniFile.h"
#include "util/Strings.h"

namespace app {

namespace {

[[noreturn]] void WriteFailed(const std::wstring& fileName)
{
    throw util::IniWriteError("Unable to write to " + util::Utf8(fileName));
}

// One write for the whole section: key by key, the profile functions rewrite the file each time.
void WriteRows(const std::wstring& fileName, const std::vector<std::wstring>& lines)
{
    util::IniFile ini(fileName);
    if (lines.empty())
        ini.EraseSection(kListSection);
    else
        ini.WriteSection(kListSection, lines);
    ini.UpdateFile();
}

// Temp files of this list that a save cut short (a crash, a kill, a power cut) left behind.
// Only names made from this list's own name are touched: other lists may share the folder.
void RemoveStaleTemps(const std::wstring& folder, const std::wstring& listName)
{
    WIN32_FIND_DATAW found;
    const util::FindHandle find(FindFirstFileW((folder + listName + L".vk*").c_str(), &found));
    if (!find)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsListTempName(listName, name))
            DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(find.get(), &found));
}

// A new empty temp file beside the list, or an empty name when the folder takes none.
std::wstring MakeTempFile(const std::wstring& fileName)
{
    unsigned number = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 16; ++attempt, ++number) {
        const std::wstring name = ListTempName(fileName, number & 0xFFFFu);
        const util::FileHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
bool FlushToDisk(const std::wstring& fileName)
{
    const util::FileHandle file(CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && FlushFileBuffers(file.get());
}

}  // namespace

bool SaveListFile(const std::wstring& fileName, const std::vector<WatchEntry>& rows, const std::vector<ListLine>& kept)
{
    const size_t slash = fileName.find_last_of(L"\\/");
    const std::wstring folder = fileName.substr(0, slash + 1);
    RemoveStaleTemps(folder, fileName.substr(slash + 1));

    // A file marked read-only is not to be replaced, whatever the file system would allow.
    const DWORD attributes = GetFileAttributesW(fileName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        WriteFailed(fileName);

    // An ANSI list stays ANSI while the code page spells every row exactly; else the whole file
    // becomes UTF-16, which spells them all. A UTF-8 list is written as UTF-16 as well: the
    // profile functions of Windows cannot write UTF-8.
    const std::vector<std::wstring> lines = ListSectionLines(rows, kept);
    const util::FileForm form = util::FormOfFile(fileName);
    bool utf16 = form != util::FileForm::Ansi;
    for (const std::wstring& line : lines)
        utf16 = utf16 || !util::SpelledInAnsi(line);
    const bool becomesUtf16 = utf16 && form != util::FileForm::Utf16;

    const std::wstring tempName = MakeTempFile(fileName);
    if (tempName.empty()) {
        // A folder that takes no new file may still let the list itself be written: in place,
        // but never turned into another form there, where a failure half-way would lose it.
        if (becomesUtf16)
            WriteFailed(fileName);
        WriteRows(fileName, lines);
        return false;
    }
    // The new list is written beside the file and then put in the file's place in one step,
    // so a failure or a kill half-way leaves the old file whole. Other sections are carried over.
    try {
        if (becomesUtf16 ? !util::CopyAsUtf16(fileName, tempName)
                         : attributes != INVALID_FILE_ATTRIBUTES && !CopyFileW(fileName.c_str(), tempName.c_str(), FALSE))
            WriteFailed(fileName);
        WriteRows(tempName, lines);
        if (!FlushToDisk(tempName) ||
            !MoveFileExW(tempName.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            WriteFailed(fileName);
    } catch (const util::IniWriteError&) {
        DeleteFileW(tempName.c_str());
        WriteFailed(fileName);
    }
    return becomesUtf16;
}

ListFileRead ReadListFile(const std::wstring& fileName)
{
    // The profile functions take a file they cannot open for an empty one: opening it first
    // tells a list another program holds from a list that is not there.
    if (const util::FileHandle file(CreateFileW(fileName.c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        !file) {
        const DWORD error = GetLastError();
        return {{}, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error};
    }
    constexpr std::wstring_view kBlanks = L" \t\r\n\v\f\x1a";
    auto trim = [&](std::wstring_view text) {
        const size_t first = text.find_first_not_of(kBlanks);
        if (first == std::wstring_view::npos)
            return std::wstring();
        return std::wstring(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
    };
    util::IniFile ini(fileName);
    ListFileRead read;
    for (const std::wstring& line : ini.ReadSectionValues(kListSection)) {
        // A line without "=" is no key; a save could not write it back.
        const size_t equals = line.find(L'=');
        if (equals != std::wstring::npos)
            read.Lines.push_back({trim(std::wstring_view(line).substr(0, equals)),
                                  trim(std::wstring_view(line).substr(equals + 1))});
    }
    ini.UpdateFile();
    return read;
}

ListFileRead ReadListFilePatiently(const std::wstring& fileName, DWORD patienceMs)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        ListFileRead read = ReadListFile(fileName);
        if (read.Error == 0 || GetTickCount64() - start >= patienceMs)
            return read;
        Sleep(100);
    }
}

}  // namespace app
