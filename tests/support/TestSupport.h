// Small helpers shared by the suites and the benchmarks.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vktest {

// Dispatches messages until the condition holds or the deadline passes; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// One line of the journal, its columns as text.
struct JournalEntry {
    std::string time, event, program, detail, pid;
    std::string picture;  // the sixth column, a restart's
};

inline std::vector<JournalEntry> ParseJournal(const std::string& text)
{
    std::vector<JournalEntry> entries;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> cols;
        const std::string line = text.substr(at, end - at);
        for (size_t c = 0;;) {
            const size_t tab = line.find('\t', c);
            cols.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
            if (tab == std::string::npos)
                break;
            c = tab + 1;
        }
        cols.resize(6);
        entries.push_back({cols[0], cols[1], cols[2], cols[3], cols[4], cols[5]});
        at = end + 2;
    }
    return entries;
}

// A local time of day to hand to the main window's clock, on one fixed day.
inline SYSTEMTIME At(WORD hour, WORD minute, WORD second, WORD ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 15;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

// The folder of the running test program, with a trailing backslash.
std::string ExeFolder();

// The list file of the main window made in this test program: named after the program.
std::string SuiteListFile();
// The list, journal and lock files beside an exe or of a list, as the program names them, spelled
// in UTF-8 as the tests spell paths.
std::string ListFileOf(const std::string& exe);
std::string JournalFileOf(const std::string& listFile);
std::string ListLockFileOf(const std::string& listFile);
// The stored value of an enabled row with these fields (UTF-8, as the tests spell them), as the
// list writes it: for list files a test writes itself.
std::string RowValue(std::string_view controlClass, std::string_view signature, std::string_view path,
                     std::string_view params = {});

// Whole file contents (bytes), or empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// A list view's cell as the window shows it (asked of the window, as a screen reader would).
std::wstring ListViewCell(HWND list, int row, int column);
// The same in the ANSI code page, as the rows' fields are kept.
std::string ListViewText(HWND list, int row, int column);
// Whether a row's check box shows ticked.
bool ListViewChecked(HWND list, int row);

// A key going down and up as the keyboard gives it to the focused window, taken through the
// application's message loop; with shift, Shift is held down for this thread meanwhile.
void PressKeyInLoop(WPARAM key, bool shift = false);
// Alt with a letter, the same way.
void PressAltInLoop(wchar_t letter);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// Names (without folder) of the files and folders that match a FindFirstFile pattern.
std::vector<std::string> FileNamesIn(const std::string& pattern);

}  // namespace vktest
