#include "app/WatchList.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "inspect/PathRules.h"
#include "inspect/UiaText.h"
#include "util/Digits.h"
#include "util/Fields.h"

namespace app {

std::wstring ListKey(int number)
{
    return L"Item" + util::Digits<wchar_t>(static_cast<std::uint64_t>(number), 3);
}

std::wstring FormatListValue(const WatchEntry& entry)
{
    std::wstring value = entry.Enabled ? L"1" : L"0";
    for (const std::wstring* field : {&entry.ControlClass, &entry.Signature, &entry.ProgramPath, &entry.RunParams}) {
        value += L'\t';
        value += *field;
    }
    return value + entry.Tail;
}

WatchEntry ParseListValue(std::wstring_view value)
{
    WatchEntry entry;
    entry.Enabled = util::GetField(value, L"\t", 1, L"") == L"1";
    entry.ControlClass = util::GetField(value, L"\t", 2, L"");
    entry.Signature = util::GetField(value, L"\t", 3, L"");
    entry.ProgramPath = util::GetField(value, L"\t", 4, L"");
    entry.RunParams = util::GetField(value, L"\t", 5, L"");
    size_t tab = 0;
    for (int n = 0; n < 5 && tab != std::wstring_view::npos; ++n)
        tab = value.find(L'\t', n == 0 ? 0 : tab + 1);
    if (tab != std::wstring_view::npos)
        entry.Tail = std::wstring(value.substr(tab));
    return entry;
}

std::wstring CleanField(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out) {
        if (c == L'\t' || c == L'\r' || c == L'\n')
            c = L' ';
    }
    return out;
}

bool FitsListValue(const WatchEntry& entry) { return FormatListValue(entry).size() <= kMaxListValue; }

namespace {

bool Blank(std::wstring_view field) { return field.find_first_not_of(L' ') == std::wstring_view::npos; }

}  // namespace

std::optional<WatchEntry> EntryToAdd(const std::wstring& controlClass, const std::wstring& signature,
                                     const std::wstring& programPath, const std::wstring& runParams, bool enabled)
{
    WatchEntry e{enabled, CleanField(controlClass), CleanField(signature), CleanField(programPath),
                 CleanField(runParams)};
    // A field of line breaks or blanks is as good as none: a signature of spaces matches
    // anything that shows two words.
    // A UI Automation control type that does not exist would never be read.
    if (Blank(e.ControlClass) || Blank(e.Signature) || Blank(e.ProgramPath) || !FitsListValue(e) ||
        (inspect::IsUiaClass(e.ControlClass) && !inspect::UiaControlType(e.ControlClass)))
        return std::nullopt;
    return e;
}

// Cleaned fields hold no tab, so the tabs between them keep the key unambiguous.
std::wstring RowKey(const WatchEntry& entry)
{
    return entry.ProgramPath + L'\t' + entry.ControlClass + L'\t' + entry.Signature;
}

bool IsRowKey(std::wstring_view key)
{
    constexpr std::wstring_view kWord = L"item";
    if (key.size() <= kWord.size())
        return false;
    for (size_t i = 0; i < kWord.size(); ++i) {
        if ((key[i] | 0x20) != kWord[i])
            return false;
    }
    return std::all_of(key.begin() + kWord.size(), key.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring_view Unquoted(std::wstring_view value)
{
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

size_t ListContent::KeptRows() const
{
    return static_cast<size_t>(std::count_if(Kept.begin(), Kept.end(), [](const ListLine& l) { return IsRowKey(l.Key); }));
}

ListContent SplitListLines(const std::vector<ListLine>& lines, std::unordered_set<std::wstring>& present)
{
    ListContent content;
    for (const ListLine& line : lines) {
        std::optional<WatchEntry> e;
        if (IsRowKey(line.Key)) {
            const WatchEntry r = ParseListValue(Unquoted(line.Value));
            e = EntryToAdd(r.ControlClass, r.Signature, r.ProgramPath, r.RunParams, r.Enabled);
            if (e && present.insert(RowKey(*e)).second) {
                // The row's options, and whatever followed them, go back to the file as they came.
                e->Tail = r.Tail;
                content.Rows.push_back(std::move(*e));
                continue;
            }
        }
        content.Kept.push_back(line);
    }
    return content;
}

std::vector<std::wstring> ListSectionLines(const std::vector<WatchEntry>& rows, const std::vector<ListLine>& kept)
{
    std::vector<std::wstring> lines;
    lines.reserve(rows.size() + kept.size());
    for (const WatchEntry& row : rows)
        lines.push_back(ListKey(static_cast<int>(lines.size()) + 1) + L"=" + FormatListValue(row));
    int number = static_cast<int>(rows.size());
    for (const ListLine& line : kept)
        lines.push_back((IsRowKey(line.Key) ? ListKey(++number) : line.Key) + L"=" + line.Value);
    return lines;
}

bool IsOwnProgram(std::wstring_view programPath)
{
    wchar_t own[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    // Only a path that ends in our file name, or in a short name, can be ours: the other rows of a
    // long list are told apart without asking the file system.
    const std::wstring_view ownPath(own, n);
    const std::wstring_view name = ownPath.substr(ownPath.find_last_of(L"\\/") + 1);
    const size_t slash = programPath.find_last_of(L"\\/");
    const std::wstring_view rowName = slash == std::wstring_view::npos ? programPath : programPath.substr(slash + 1);
    if (rowName.find(L'~') == std::wstring_view::npos && !inspect::SamePath(rowName, name))
        return false;
    return inspect::SameFile(programPath, ownPath);
}

std::wstring ListFileOf(std::wstring_view exePath)
{
    const size_t slash = exePath.find_last_of(L"\\/");
    size_t dot = exePath.find_last_of(L'.');
    if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash))
        dot = exePath.size();
    return std::wstring(exePath.substr(0, dot)) + L".ini";
}

std::wstring JournalFileOf(std::wstring_view listFile)
{
    return std::wstring(listFile.substr(0, listFile.size() - std::min<size_t>(listFile.size(), 4))) + L".log";
}

namespace {

constexpr std::wstring_view kTempMark = L".vk";
constexpr std::wstring_view kTempEnd = L".tmp";

}  // namespace

std::wstring ListTempName(std::wstring_view listFile, unsigned number)
{
    return std::wstring(listFile) + std::wstring(kTempMark) + util::Digits<wchar_t>(number, 1, 16) + std::wstring(kTempEnd);
}

bool IsListTempName(std::wstring_view listName, std::wstring_view fileName)
{
    const size_t fixed = listName.size() + kTempMark.size() + kTempEnd.size();
    if (listName.empty() || fileName.size() <= fixed || fileName.size() > fixed + 8)
        return false;
    // Names are compared as paths are: letters without regard to case.
    if (!inspect::SamePath(fileName.substr(0, listName.size()), listName) ||
        !inspect::SamePath(fileName.substr(listName.size(), kTempMark.size()), kTempMark) ||
        !inspect::SamePath(fileName.substr(fileName.size() - kTempEnd.size()), kTempEnd))
        return false;
    const std::wstring_view digits = fileName.substr(listName.size() + kTempMark.size(),
                                                    fileName.size() - fixed);
    for (wchar_t c : digits) {
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')))
            return false;
    }
    return true;
}

}  // namespace app
