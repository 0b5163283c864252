// The watch list file's value layout and the row rules that need no window.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace app {

struct WatchEntry {
    bool Enabled = false;
    std::wstring ControlClass;
    std::wstring Signature;
    std::wstring ProgramPath;
    std::wstring RunParams;
    // What followed the fifth field when the row was read, kept to be written back as it was:
    // empty, or a tab and the sixth field (the row's options) and anything after it.
    std::wstring Tail = {};
};

inline constexpr wchar_t kListSection[] = L"Item";
// The profile functions return at most this many characters (UTF-16 units) of a value.
inline constexpr size_t kMaxListValue = 2047;

// "Item001" ... "Item999", "Item1000".
std::wstring ListKey(int number);
// "flag<TAB>class<TAB>signature<TAB>path<TAB>params", and the tail as it was read.
std::wstring FormatListValue(const WatchEntry& entry);
WatchEntry ParseListValue(std::wstring_view value);
// A tab or line break cannot be stored in a field: each becomes a space.
std::wstring CleanField(std::wstring_view text);
// Whether the row's stored value fits what the profile functions read back whole.
bool FitsListValue(const WatchEntry& entry);

// The row the list takes for these fields, each cleaned, or nothing when it refuses them: a
// class, signature or path that is empty or only blanks, a "UIA:" class of no known control
// type, or a value that would come back cut from the file.
std::optional<WatchEntry> EntryToAdd(const std::wstring& controlClass, const std::wstring& signature,
                                     const std::wstring& programPath, const std::wstring& runParams, bool enabled);

// Two rows are the same when their keys are equal: class, signature and path as the list holds
// them (wide text, so equal here is equal to the list's own comparison).
std::wstring RowKey(const WatchEntry& entry);

// One line of the list section as the file holds it: the key and the value, blanks around each
// removed, quotes kept.
struct ListLine {
    std::wstring Key;
    std::wstring Value;
};

// Whether a key of the list section names a row: "Item" and one or more digits, in any case.
bool IsRowKey(std::wstring_view key);
// A value as the profile functions give a key's: without one pair of like quotes around it.
std::wstring_view Unquoted(std::wstring_view value);

// What the list shows of the section's lines and what it keeps unshown, to write back as it stood.
struct ListContent {
    std::vector<WatchEntry> Rows;
    std::vector<ListLine> Kept;
    // How many of the kept lines are rows (the others are keys that name none).
    size_t KeptRows() const;
};

// Splits the section's lines, in file order: a row line the list takes is shown, cleaned, with
// the tail it was read with; a row it refuses (a field empty, a value too long, the same row as
// one in present or before it) and a line whose key names no row are kept. present gains the
// keys of the rows shown.
ListContent SplitListLines(const std::vector<ListLine>& lines, std::unordered_set<std::wstring>& present);

// The section's lines a save writes: the rows from Item001 on, then the kept lines as they stood,
// their row keys numbered on after the rows, so that no two lines share a key.
std::vector<std::wstring> ListSectionLines(const std::vector<WatchEntry>& rows, const std::vector<ListLine>& kept);

// Whether a row's path names the watchdog's own program, in any spelling of it: such a row is
// never added, and one read from the file is never checked, stopped or launched.
bool IsOwnProgram(std::wstring_view programPath);

// The list file of an exe: its full path with the extension replaced by ".ini".
std::wstring ListFileOf(std::wstring_view exePath);
// The journal beside a list file: the list's name with ".log" for its ".ini".
std::wstring JournalFileOf(std::wstring_view listFile);

// A save writes the new list into a file beside the list named after it, "<list>.vk<hex>.tmp",
// and then puts that file in the list's place.
std::wstring ListTempName(std::wstring_view listFile, unsigned number);
// Whether fileName (no folder) is such a temp file of the list named listName (no folder);
// ASCII letters compare without case, as the file system does.
bool IsListTempName(std::wstring_view listName, std::wstring_view fileName);

}  // namespace app
