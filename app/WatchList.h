// The watch list file's value layout and the row rules that need no window.
#pragma once
#include <string>
#include <string_view>

namespace app {

struct WatchEntry {
    bool Enabled = false;
    std::string ControlClass;
    std::string Signature;
    std::string ProgramPath;
    std::string RunParams;
    // What followed the fifth field when the row was read, kept to be written back as it was:
    // empty, or a tab and the sixth field (the row's options) and anything after it.
    std::string Tail = {};
};

inline constexpr char kListSection[] = "Item";
// The profile functions return at most this many bytes of a value.
inline constexpr size_t kMaxListValue = 2047;

// "Item001" ... "Item999", "Item1000".
std::string ListKey(int number);
// "flag<TAB>class<TAB>signature<TAB>path<TAB>params", and the tail as it was read.
std::string FormatListValue(const WatchEntry& entry);
WatchEntry ParseListValue(std::string_view value);
// A tab or line break cannot be stored in a field: each becomes a space.
std::string CleanField(std::string_view text);
// Whether the row's stored value fits what the profile functions read back whole.
bool FitsListValue(const WatchEntry& entry);

// The list file of an exe: its full path with the extension replaced by ".ini".
std::string ListFileOf(std::string_view exePath);

// A save writes the new list into a file beside the list named after it, "<list>.vk<hex>.tmp",
// and then puts that file in the list's place.
std::string ListTempName(std::string_view listFile, unsigned number);
// Whether fileName (no folder) is such a temp file of the list named listName (no folder);
// ASCII letters compare without case, as the file system does.
bool IsListTempName(std::string_view listName, std::string_view fileName);

}  // namespace app
