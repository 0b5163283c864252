// save_kill: kills the real watchdog at random moments of its save and counts the list files
// that come out torn.
//
//   save_kill [trials]     (default 60)
//   save_kill --smoke      one close timed, then kills at a third and two thirds of it: fails when
//                          the watchdog does not start, close or save, or no kill falls during the
//                          close, not on what the kills leave
//
// A copy of VoktaCheck.exe starts beside a list of 1,000 rows, a second section before the list
// and one more row that repeats the first, which the load drops. Its close writes the list
// again: 1,000 rows, so the new file differs from the old. The close is asked for, and after a
// random wait (0 to 1.5 times what a whole close takes here) the process is terminated, as a
// crash, Task Manager or a power cut would end it. The file must then be the whole old list or
// the whole new one, other section included. A temp file the cut-short save leaves must be gone
// after the next save (the next start's close). Exit code 1 when a file is torn or a temp file
// outlives the next save.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/WatchList.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRows = 1000;

std::string OldList()
{
    std::string text = "[Mine]\r\nkeep=yes\r\n[Item]\r\n";
    for (int n = 1; n <= kRows; ++n) {
        text += util::Utf8(app::ListKey(n)) + "=1\tStatic\tError " + std::to_string(n) + "\tC:\\Server\\server" +
                std::to_string(n) + ".exe\t-auto\r\n";
    }
    // A repeat of the first row: the load drops it, so the save writes one row less.
    text += util::Utf8(app::ListKey(kRows + 1)) + "=0\tStatic\tError 1\tC:\\Server\\server1.exe\t\r\n";
    return text;
}

// A copy of the real program in a folder of its own.
class Copy {
public:
    bool Ok() const noexcept { return !copy_.Path().empty(); }
    const std::string& Exe() const noexcept { return copy_.Path(); }
    std::string List() const { return vktest::ListFileOf(Exe()); }
    std::vector<std::string> Temps() const
    {
        std::vector<std::string> temps;
        const std::string list = List();
        const std::string listName = list.substr(list.find_last_of('\\') + 1);
        for (const std::string& file : vktest::FileNamesIn(copy_.File("*"))) {
            if (app::IsListTempName(util::FromUtf8(listName), util::FromUtf8(file)))
                temps.push_back(copy_.File(file));
        }
        return temps;
    }

private:
    vktest::CopiedProgram copy_{"VoktaCheck.exe", vktest::ProgramPath()};
};

HWND MainWindowOf(DWORD pid)
{
    const auto windows = vktest::TopLevelWindowsOf(pid, "VoktaForm");
    return windows.empty() ? nullptr : windows.front();
}

// Starts the copy and waits until its window shows (the list is loaded by then).
bool StartShown(vktest::ChildProcess& program, const std::string& exe, HWND& main)
{
    main = nullptr;
    return program.Start(exe, {}) &&
           vktest::WaitFor([&] { return (main = MainWindowOf(program.Id())) && IsWindowVisible(main); }, 30s);
}

// A whole close, start to exit, without a kill: its length, and the file it writes.
bool Calibrate(const Copy& copy, const std::string& old, double& closeMs, std::string& written)
{
    vktest::WriteFileBytes(copy.List(), old);
    vktest::ChildProcess program;
    HWND main = nullptr;
    if (!StartShown(program, copy.Exe(), main))
        return false;
    const double start = bench::NowMs();
    PostMessageW(main, WM_CLOSE, 0, 0);
    if (!program.WaitExit(30s))
        return false;
    closeMs = bench::NowMs() - start;
    written = vktest::ReadFileBytes(copy.List());
    return written != old;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const int trials = smoke ? 2 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int calibrations = smoke ? 1 : 3;
    Copy copy;
    if (!copy.Ok()) {
        std::printf("cannot copy VoktaCheck.exe beside the benchmark\n");
        return 2;
    }
    const std::string old = OldList();
    std::vector<double> closes;
    std::string fresh;
    for (int i = 0; i < calibrations; ++i) {
        double ms = 0;
        if (!Calibrate(copy, old, ms, fresh)) {
            std::printf("the watchdog did not start, close or save\n");
            return 2;
        }
        closes.push_back(ms);
    }
    std::sort(closes.begin(), closes.end());
    const double closeMs = closes[closes.size() / 2];
    std::printf("a whole close (save of %d rows, then exit) takes %.1f ms here; kills fall in 0 to %.1f ms\n",
                kRows, closeMs, smoke ? closeMs : closeMs * 1.5);

    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> moment(0.0, closeMs * 1.5);
    int oldWhole = 0, newWhole = 0, torn = 0, killedRunning = 0, tempsLeft = 0, tempsAfterNextSave = 0;
    for (int t = 0; t < trials; ++t) {
        vktest::WriteFileBytes(copy.List(), old);
        vktest::ChildProcess program;
        HWND main = nullptr;
        if (!StartShown(program, copy.Exe(), main)) {
            std::printf("trial %d: the watchdog did not start\n", t + 1);
            return 2;
        }
        // The smoke run's moments fall inside the close, so that its kills cut a save.
        const double wait = smoke ? closeMs * (t + 1) / (trials + 1) : moment(random);
        const double start = bench::NowMs();
        PostMessageW(main, WM_CLOSE, 0, 0);
        while (bench::NowMs() - start < wait && program.Running())
            Sleep(0);
        if (program.Running())
            ++killedRunning;
        program.Terminate();
        program.WaitExit(30s);

        const std::string now = vktest::ReadFileBytes(copy.List());
        if (now == old) {
            ++oldWhole;
        } else if (now == fresh) {
            ++newWhole;
        } else {
            ++torn;
            std::printf("trial %d: torn list after a kill at %.1f ms (%zu bytes)\n", t + 1, wait, now.size());
        }
        if (!copy.Temps().empty()) {
            ++tempsLeft;
            // The next save removes what this one left.
            vktest::ChildProcess next;
            HWND nextMain = nullptr;
            if (StartShown(next, copy.Exe(), nextMain)) {
                PostMessageW(nextMain, WM_CLOSE, 0, 0);
                next.WaitExit(30s);
            }
            if (!copy.Temps().empty()) {
                ++tempsAfterNextSave;
                for (const std::string& temp : copy.Temps())
                    DeleteFileA(temp.c_str());
            }
        }
    }

    std::printf("trials %d: killed while still running %d; list whole and old %d, whole and new %d, torn %d\n",
                trials, killedRunning, oldWhole, newWhole, torn);
    std::printf("temp files left by a kill %d; still there after the next save %d\n", tempsLeft, tempsAfterNextSave);
    const bool met = torn == 0 && tempsAfterNextSave == 0;
    std::printf("target: no torn list and no temp file after the next save: %s%s\n", met ? "met" : "MISSED",
                smoke ? " (no target in a smoke run)" : "");
    if (smoke)
        return killedRunning > 0 ? 0 : 1;
    return met ? 0 : 1;
}
