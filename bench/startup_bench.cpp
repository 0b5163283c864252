// Start-up time: from the launch to the main window shown with its title, its message loop
// answering.
// VoktaCheck and Wine's notepad start alternately, 21 times each, in the same desktop; then
// VoktaCheck starts with 0, 1,000 and 5,000 rows in its list file, and with hand-edited lists of
// 5,000 and 10,000 lines (gaps in the numbering, repeats, broken rows).
// Targets: VoktaCheck's median at most 1.25 times notepad's; 5,000 rows add at most 2 s to an
// empty list's; the hand-edited list of 10,000 lines adds at most 2.5 times what the one of
// 5,000 adds (linear).
// With --outside only the comparison with notepad runs, for a launch from outside Wine as a
// logon start is (the Unix loader included). This program cannot start that loader itself:
// scripts/bench.sh runs it as a coprocess and starts what it asks for, "launch <path>" on this
// program's output; the time counts from the asking.
// With --smoke each program starts once, with each list, and no target is checked: it fails only
// when a start cannot be timed (the window never showed titled and answering).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "app/WatchList.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kAlternateRuns = 21;
constexpr int kRowRuns = 3;
constexpr double kMaxRatio = 1.25;
constexpr double kMaxRowsCostMs = 2000.0;

struct Program {
    std::string exe;
    const char* windowClass;
    // The title begins with the clock ("12:00:00 ") and goes on with the mode: VoktaCheck's whole
    // title, where a bare caption is a window not yet finished.
    bool clockTitle = false;
};

// Whether a title begins with a clock and has a word after it.
bool HasClockTitle(std::wstring_view title)
{
    const auto digit = [&](std::size_t i) { return title[i] >= L'0' && title[i] <= L'9'; };
    return title.size() > 9 && digit(0) && digit(1) && title[2] == L':' && digit(3) && digit(4) &&
           title[5] == L':' && digit(6) && digit(7) && title[8] == L' ';
}

// A visible window of the class (of the process, unless 0) that has its whole title and answers a
// message, or null. A window whose title comes later is not whole yet: notepad's has it as it shows.
HWND AnsweringWindow(DWORD processId, const Program& program)
{
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, program.windowClass, nullptr)) != nullptr;) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // Another process's title is read without a message to it.
        wchar_t title[64] = {};
        const int length = GetWindowTextW(w, title, 64);
        const bool titled = program.clockTitle ? HasClockTitle({title, static_cast<std::size_t>(std::max(length, 0))})
                                               : length > 0;
        DWORD_PTR answer = 0;
        if ((processId == 0 || owner == processId) && IsWindowVisible(w) && titled &&
            SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer))
            return w;
    }
    return nullptr;
}

// Closes a program this one did not start as a user would, and waits until it has gone.
void CloseProgram(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    const util::KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (process && WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.get(), 1);
}

// Milliseconds until a visible window of the class has its title and answers a message, or -1
// when none does within a minute. The program is closed afterwards, as a user would close it.
double TimeToWindow(const Program& program)
{
    vktest::ChildProcess process;
    const double start = bench::NowMs();
    if (!process.Start(program.exe, {}))
        return -1;
    // Looking for the window costs the window server work that the starting program waits for:
    // wait until the program first waits for input, then look, and look again only now and then.
    WaitForInputIdle(process.Handle(), 60000);
    while (bench::NowMs() - start < 60000 && process.Running()) {
        if (HWND window = AnsweringWindow(process.Id(), program)) {
            const double shown = bench::NowMs() - start;
            PostMessageW(window, WM_CLOSE, 0, 0);
            if (!process.WaitExit(std::chrono::seconds(30)))
                process.Terminate();
            return shown;
        }
        Sleep(2);
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.Handle(), &code);
    std::fprintf(stderr, "  %s: no titled window answered (%s %lu)\n", program.exe.c_str(),
                 code == STILL_ACTIVE ? "still running," : "ended with code", static_cast<unsigned long>(code));
    return -1;
}

// The same for a launch the script makes from outside Wine, from the moment it is asked for.
double TimeToWindowFromOutside(const Program& program)
{
    // A window of the last run still there would be taken for this one's.
    for (int i = 0; i < 3000 && FindWindowExA(nullptr, nullptr, program.windowClass, nullptr); ++i)
        Sleep(10);
    const double start = bench::NowMs();
    std::printf("launch %s\n", program.exe.c_str());
    std::fflush(stdout);
    while (bench::NowMs() - start < 60000) {
        if (HWND window = AnsweringWindow(0, program)) {
            const double shown = bench::NowMs() - start;
            CloseProgram(window);
            return shown;
        }
        Sleep(2);
    }
    return -1;
}

// How a figure stands against its target; a smoke run checks none.
const char* Verdict(bool ok, bool smoke) { return !ok ? "MISS" : smoke ? "timed (no target in a smoke run)" : "ok"; }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

std::string Join(const std::vector<double>& values)
{
    std::string out;
    char one[32];
    for (double v : values) {
        std::snprintf(one, sizeof one, "%s%.0f", out.empty() ? "" : " ", v);
        out += one;
    }
    return out;
}

// Starts both programs alternately and prints both medians and their ratio; true when every start
// was timed and the ratio meets the target (the smoke run asks only for the first).
bool CompareWithNotepad(const Program& vokta, const Program& notepad, double (*time)(const Program&), int runs,
                        bool smoke)
{
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(time(vokta));
        theirs.push_back(time(notepad));
    }
    const double ourMedian = Median(ours), theirMedian = Median(theirs);
    const double ratio = ourMedian / theirMedian;
    std::printf("  %-12s median %6.0f   runs %s\n", "VoktaCheck", ourMedian, Join(ours).c_str());
    std::printf("  %-12s median %6.0f   runs %s\n", "notepad", theirMedian, Join(theirs).c_str());
    const bool failed = std::find(ours.begin(), ours.end(), -1.0) != ours.end() ||
                        std::find(theirs.begin(), theirs.end(), -1.0) != theirs.end();
    const bool ok = !failed && (smoke || ratio <= kMaxRatio);
    std::printf("  ratio %.2f (target <= %.2f): %s\n\n", ratio, kMaxRatio, Verdict(ok, smoke));
    std::fflush(stdout);
    return ok;
}

// A copy of VoktaCheck in a folder of its own, beside a list of rows that differ in every field,
// so that neither the duplicate rule nor the combo boxes' lists find anything twice.
Program VoktaWithRows(const vktest::TempDir& dir, const std::string& built, int rows)
{
    const std::string exe = vktest::CopyFixture(dir, "VoktaCheck.exe", built);
    std::string list = "[Item]\r\n";
    char line[160];
    for (int n = 1; n <= rows; ++n) {
        std::snprintf(line, sizeof line, "Item%03d=1\tClass%d\tError %d\tC:\\Apps\\app%d.exe\t-n %d\r\n", n, n, n, n, n);
        list += line;
    }
    vktest::WriteFileBytes(vktest::ListFileOf(exe), list);
    return {exe, "VoktaForm", true};
}

// The same beside a hand-edited list of that many lines: every tenth number is missing, and of
// every ten lines one repeats the line before it and one has no class (both kept unshown).
Program VoktaWithEditedRows(const vktest::TempDir& dir, const std::string& built, int lines)
{
    const std::string exe = vktest::CopyFixture(dir, "VoktaCheck.exe", built);
    std::string list = "[Item]\r\n";
    char line[160];
    for (int n = 1; n <= lines; ++n) {
        const int row = n % 10 == 3 ? n - 1 : n;
        std::snprintf(line, sizeof line, "Item%03d=1\t%s%d\tError %d\tC:\\Apps\\app%d.exe\t-n %d\r\n", n + n / 9,
                      n % 10 == 7 ? "" : "Class", row, row, row, row);
        list += line;
    }
    vktest::WriteFileBytes(vktest::ListFileOf(exe), list);
    return {exe, "VoktaForm", true};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool smoke = mode == "--smoke";
    const int alternateRuns = smoke ? 1 : kAlternateRuns;
    const int rowRuns = smoke ? 1 : kRowRuns;
    const std::string built = vktest::ProgramPath();
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const Program notepad{std::string(system) + "\\notepad.exe", "Notepad"};
    int misses = 0;

    if (mode == "--outside") {
        std::printf("time from a launch outside Wine (the loader included) to the main window titled, ms (%d runs "
                    "each, alternating)\n",
                    kAlternateRuns);
        vktest::TempDir dir;
        return CompareWithNotepad(VoktaWithRows(dir, built, 0), notepad, TimeToWindowFromOutside, kAlternateRuns,
                                  false)
                   ? 0
                   : 1;
    }

    std::printf("time from a launch inside Wine to the main window titled, ms (%d runs each, alternating)\n",
                alternateRuns);
    vktest::TempDir emptyDir;
    misses += !CompareWithNotepad(VoktaWithRows(emptyDir, built, 0), notepad, TimeToWindow, alternateRuns, smoke);

    std::printf("VoktaCheck's time to the main window by rows in its list, ms (%d runs each)\n", rowRuns);
    const int rowCounts[] = {0, 1000, 5000};
    const int editedCounts[] = {5000, 10000};
    std::vector<vktest::TempDir> dirs(std::size(rowCounts) + std::size(editedCounts));
    std::vector<Program> programs;
    for (size_t i = 0; i < std::size(rowCounts); ++i)
        programs.push_back(VoktaWithRows(dirs[i], built, rowCounts[i]));
    for (size_t i = 0; i < std::size(editedCounts); ++i)
        programs.push_back(VoktaWithEditedRows(dirs[std::size(rowCounts) + i], built, editedCounts[i]));
    std::vector<std::vector<double>> times(programs.size());
    for (int run = 0; run < rowRuns; ++run) {
        for (size_t i = 0; i < programs.size(); ++i)
            times[i].push_back(TimeToWindow(programs[i]));
    }
    bool rowsFailed = false;
    for (size_t i = 0; i < programs.size(); ++i) {
        if (i < std::size(rowCounts))
            std::printf("  %5d rows  median %6.0f   runs %s\n", rowCounts[i], Median(times[i]), Join(times[i]).c_str());
        else
            std::printf("  %5d hand-edited lines  median %6.0f   runs %s\n", editedCounts[i - std::size(rowCounts)],
                        Median(times[i]), Join(times[i]).c_str());
        rowsFailed |= std::find(times[i].begin(), times[i].end(), -1.0) != times[i].end();
    }
    const double added = Median(times[std::size(rowCounts) - 1]) - Median(times.front());
    const bool rowsOk = !rowsFailed && (smoke || added <= kMaxRowsCostMs);
    std::printf("  5000 rows add %.0f ms (target <= %.0f): %s\n", added, kMaxRowsCostMs, Verdict(rowsOk, smoke));
    misses += !rowsOk;
    const double edited5000 = Median(times[std::size(rowCounts)]) - Median(times.front());
    const double edited10000 = Median(times.back()) - Median(times.front());
    const bool linear = !rowsFailed && (smoke || edited10000 <= 2.5 * std::max(edited5000, 100.0));
    std::printf("  hand-edited lines add %.0f ms (5000) and %.0f ms (10000), ratio %.2f (target <= 2.5): %s\n",
                edited5000, edited10000, edited10000 / std::max(edited5000, 1.0), Verdict(linear, smoke));
    misses += !linear;
    return misses ? 1 : 0;
}
