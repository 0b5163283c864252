// Small helpers shared by the suites and the benchmarks.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vktest {

// Dispatches messages until the condition holds or the deadline passes; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// How long the message-pumping wait of milliseconds should last here and now. The wait counts
// down one for each pass of a dispatch and the shortest sleep, and stops once what is left of the
// count is no more than the milliseconds gone: passes of p ms make it last milliseconds·p/(1+p),
// about half when a pass takes a millisecond. The cost of a pass is measured, so a test holds the
// product to the wait it should have instead of the one it has.
std::int64_t ExpectedWaitMs(int milliseconds);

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

// Whole file contents (bytes), or empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// Names (without folder) of the files and folders that match a FindFirstFile pattern.
std::vector<std::string> FileNamesIn(const std::string& pattern);

}  // namespace vktest
