// The watch list file: read once at start, written after every change and at close.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/ListFile.h"
#include "util/Handle.h"
#include "vcl/IniFiles.h"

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

namespace {

// Profile keys match without regard to case.
std::string UpperAscii(std::string key)
{
    std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    return key;
}

// The list section's values by key, from one read of the section: asking the profile functions
// for one key at a time searches the section again for each. A value is given as the profile
// functions give one key's value (blanks around it removed). Where the section holds anything
// but plain lines (a key not in ASCII, a line without "=", a value in quotes or one too long
// to be given whole), nothing is given and the caller asks key by key.
std::optional<std::unordered_map<std::string, std::string>> PlainListValues(const vcl::TIniFile& ini)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f\x1a";
    auto trim = [&](std::string_view text) {
        const size_t first = text.find_first_not_of(kBlanks);
        if (first == std::string_view::npos)
            return std::string_view{};
        return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    };
    std::unordered_map<std::string, std::string> values;
    for (const std::string& line : ini.ReadSectionValues(kListSection)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        const std::string key = UpperAscii(std::string(trim(std::string_view(line).substr(0, equals))));
        const std::string_view value = trim(std::string_view(line).substr(equals + 1));
        if (std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) ||
            value.size() >= kMaxListValue || (!value.empty() && (value.front() == '"' || value.front() == '\'')))
            return std::nullopt;
        // Of two equal keys the first is the one read.
        values.emplace(key, value);
    }
    return values;
}

}  // namespace

std::vector<WatchEntry> ReadListFile(const std::string& fileName)
{
    vcl::TIniFile ini(fileName);
    const auto plain = PlainListValues(ini);
    auto valueOf = [&](int n) {
        if (!plain)
            return ini.ReadString(kListSection, ListKey(n), "");
        auto it = plain->find(UpperAscii(ListKey(n)));
        return it == plain->end() ? std::string() : it->second;
    };
    std::vector<WatchEntry> rows;
    for (int n = 1;; ++n) {
        const std::string value = valueOf(n);
        if (value.empty())
            break;
        rows.push_back(ParseListValue(value));
    }
    ini.UpdateFile();
    return rows;
}

}  // namespace app
