#include "app/WatchList.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "inspect/PathRules.h"
#include "inspect/UiaText.h"
#include "util/Digits.h"
#include "util/Fields.h"
#include "util/Strings.h"

namespace app {

std::string ListKey(int number)
{
    return "Item" + util::Digits<char>(static_cast<std::uint64_t>(number), 3);
}

std::string FormatListValue(const WatchEntry& entry)
{
    std::string value = entry.Enabled ? "1" : "0";
    for (const std::string* field : {&entry.ControlClass, &entry.Signature, &entry.ProgramPath, &entry.RunParams}) {
        value += '\t';
        value += *field;
    }
    return value + entry.Tail;
}

WatchEntry ParseListValue(std::string_view value)
{
    WatchEntry entry;
    entry.Enabled = util::GetField(value, "\t", 1, "") == "1";
    entry.ControlClass = util::GetField(value, "\t", 2, "");
    entry.Signature = util::GetField(value, "\t", 3, "");
    entry.ProgramPath = util::GetField(value, "\t", 4, "");
    entry.RunParams = util::GetField(value, "\t", 5, "");
    size_t tab = 0;
    for (int n = 0; n < 5 && tab != std::string_view::npos; ++n)
        tab = value.find('\t', n == 0 ? 0 : tab + 1);
    if (tab != std::string_view::npos)
        entry.Tail = std::string(value.substr(tab));
    return entry;
}

std::string CleanField(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

bool FitsListValue(const WatchEntry& entry) { return util::Widen(FormatListValue(entry)).size() <= kMaxListValue; }

namespace {

bool Blank(std::string_view field) { return field.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

std::optional<WatchEntry> EntryToAdd(const std::string& controlClass, const std::string& signature,
                                     const std::string& programPath, const std::string& runParams, bool enabled)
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
    return util::Widen(entry.ProgramPath) + L'\t' + util::Widen(entry.ControlClass) + L'\t' + util::Widen(entry.Signature);
}

bool IsRowKey(std::string_view key)
{
    constexpr std::string_view kWord = "item";
    if (key.size() <= kWord.size())
        return false;
    for (size_t i = 0; i < kWord.size(); ++i) {
        if ((key[i] | 0x20) != kWord[i])
            return false;
    }
    return std::all_of(key.begin() + kWord.size(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view Unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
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

std::vector<std::string> ListSectionLines(const std::vector<WatchEntry>& rows, const std::vector<ListLine>& kept)
{
    std::vector<std::string> lines;
    lines.reserve(rows.size() + kept.size());
    for (const WatchEntry& row : rows)
        lines.push_back(ListKey(static_cast<int>(lines.size()) + 1) + "=" + FormatListValue(row));
    int number = static_cast<int>(rows.size());
    for (const ListLine& line : kept)
        lines.push_back((IsRowKey(line.Key) ? ListKey(++number) : line.Key) + "=" + line.Value);
    return lines;
}

bool IsOwnProgram(std::string_view programPath)
{
    wchar_t own[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    // Only a path that ends in our file name, or in a short name, can be ours: the other rows of a
    // long list are told apart without asking the file system.
    const std::string ownText = util::Narrow(std::wstring_view(own, n));
    const std::string_view ownPath(ownText);
    const std::string_view name = ownPath.substr(ownPath.find_last_of("\\/") + 1);
    const size_t slash = programPath.find_last_of("\\/");
    const std::string_view rowName = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    if (rowName.find('~') == std::string_view::npos && !inspect::SamePath(rowName, name))
        return false;
    return inspect::SameFile(programPath, ownPath);
}

std::string ListFileOf(std::string_view exePath)
{
    const size_t slash = exePath.find_last_of("\\/");
    size_t dot = exePath.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        dot = exePath.size();
    return std::string(exePath.substr(0, dot)) + ".ini";
}

std::string JournalFileOf(std::string_view listFile)
{
    return std::string(listFile.substr(0, listFile.size() - std::min<size_t>(listFile.size(), 4))) + ".log";
}

namespace {

constexpr std::string_view kTempMark = ".vk";
constexpr std::string_view kTempEnd = ".tmp";

}  // namespace

std::string ListTempName(std::string_view listFile, unsigned number)
{
    return std::string(listFile) + std::string(kTempMark) + util::Digits<char>(number, 1, 16) + std::string(kTempEnd);
}

bool IsListTempName(std::string_view listName, std::string_view fileName)
{
    const size_t fixed = listName.size() + kTempMark.size() + kTempEnd.size();
    if (listName.empty() || fileName.size() <= fixed || fileName.size() > fixed + 8)
        return false;
    // Names are compared as paths are: letters without regard to case.
    if (!inspect::SamePath(fileName.substr(0, listName.size() + kTempMark.size()),
                           std::string(listName) + std::string(kTempMark)) ||
        !inspect::SamePath(fileName.substr(fileName.size() - kTempEnd.size()), kTempEnd))
        return false;
    const std::string_view digits = fileName.substr(listName.size() + kTempMark.size(),
                                                    fileName.size() - fixed);
    for (char c : digits) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace app
