// The journal window's time to open: from the tray menu's item to the window shown and drawn with
// its lines, in the real main window, with a journal of 1 MiB, and with 1 MiB more in the old file
// (what a rotation leaves). Five runs each, a new main window for every run.
// Target: every median at most 500 ms.
//   history_bench.exe          the benchmark
//   history_bench.exe --show   leaves the window open on a week of sample restarts (for a picture)
//   history_bench.exe --smoke  one run each: fails when the window does not show its lines, not
//                              on the time
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/Journal.h"
#include "tests/support/MainWindowFixture.h"

namespace {

constexpr int kRuns = 5;
constexpr double kTargetMs = 500.0;

struct Sample {
    const char* program;
    const char* detail;
};
constexpr Sample kSamples[] = {
    {"C:\\Server\\server.exe", "Runtime Error 217 at 0040A1B2"},
    {"C:\\Kiosk\\player.exe", "Access violation at address 00000000"},
    {"D:\\POS\\till.exe", "Database connection lost"},
    {"C:\\Tools\\gateway.exe", "Timeout waiting for the device"},
};

// Journal lines of restarts every few minutes from the given time on, as the watchdog writes them,
// up to the size given, or up to the time until.
std::string Journal(std::int64_t from, std::size_t bytes, int spacingMinutes, std::int64_t until = INT64_MAX)
{
    std::string text;
    for (int n = 0; text.size() < bytes && from + n * spacingMinutes * app::kTicksPerMinute < until; ++n) {
        const Sample& s = kSamples[n % std::size(kSamples)];
        const std::wstring program(s.program, s.program + std::strlen(s.program));
        const std::wstring detail(s.detail, s.detail + std::strlen(s.detail));
        SYSTEMTIME t = app::TimeOfTicks(from + n * spacingMinutes * app::kTicksPerMinute);
        std::string restart = n % 7 == 3 ? app::JournalLine(t, "not-responding", program, detail)
                                         : app::JournalLine(t, "restart", program, detail);
        // A restart line carries its picture, or why there is none.
        restart.insert(restart.size() - 2, n % 5 == 4 ? "\tno picture: the window was not on the screen"
                                                      : "\t" + std::to_string(n) + "-restart.png");
        text += restart;
        t.wSecond = static_cast<WORD>((t.wSecond + 3) % 60);
        text += app::JournalLine(t, "closed", program, L"");
        text += app::JournalLine(t, "launched", program, L"", static_cast<DWORD>(1000 + n));
    }
    return text;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Opens the window from the tray menu and returns the milliseconds until it is drawn.
double TimeToHistory(vktest::MainWindowFixture& dog)
{
    const double start = bench::NowMs();
    dog->Menus->TrayMenu->Click(app::kTrayJournal);
    HWND window = dog->Journal->Handle();
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double shown = bench::NowMs() - start;
    return IsWindowVisible(window) && dog->Journal->LineList->RowCount() > 0 ? shown : -1;
}

int Show()
{
    vktest::MainWindowFixture::Start start;
    start.filesAsTheTestLeftThem = true;
    const std::string journal = vktest::MainWindowFixture::JournalFile();
    DeleteFileA((journal + ".1").c_str());
    // A week before the fixture's noon, a restart every 97 minutes.
    const std::int64_t now = app::TicksOf(vktest::At(12, 0, 0));
    vktest::WriteFileBytes(journal, Journal(now - 7 * 24 * 60 * app::kTicksPerMinute + app::kTicksPerMinute, 1 << 20,
                                            97, now - 30 * app::kTicksPerMinute));
    vktest::MainWindowFixture dog(start);
    dog->Menus->TrayMenu->Click(app::kTrayJournal);
    std::printf("the journal window is open\n");
    std::fflush(stdout);
    vcl::Application->Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    vcl::TApplication application;
    application.Initialize();
    if (argc > 1 && std::strcmp(argv[1], "--show") == 0)
        return Show();
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int runs = smoke ? 1 : kRuns;

    const std::string journal = vktest::MainWindowFixture::JournalFile();
    const std::int64_t weekAgo = app::TicksOf(vktest::At(12, 0, 0)) - 7 * 24 * 60 * app::kTicksPerMinute;
    struct Case {
        const char* name;
        std::size_t oldBytes;
    };
    const Case cases[] = {{"1 MiB journal", 0}, {"1 MiB journal + 1 MiB old file", 1024 * 1024}};
    std::printf("time from the tray menu's item to the journal window drawn, ms (%d runs each)\n", runs);
    bool ok = true;
    for (const Case& c : cases) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            vktest::WriteFileBytes(journal, Journal(weekAgo, 1024 * 1024, 1));
            DeleteFileA((journal + ".1").c_str());
            if (c.oldBytes > 0)
                vktest::WriteFileBytes(journal + ".1", Journal(weekAgo - 30 * 24 * 60 * app::kTicksPerMinute, c.oldBytes, 1));
            vktest::MainWindowFixture::Start start;
            start.filesAsTheTestLeftThem = true;
            vktest::MainWindowFixture dog(start);
            times.push_back(TimeToHistory(dog));
            vcl::Application->ProcessMessages();
        }
        const double median = Median(times);
        const bool met = median >= 0 && (smoke || median <= kTargetMs);
        ok = ok && met;
        std::printf("  %-32s median %6.0f   runs", c.name, median);
        for (double t : times)
            std::printf(" %.0f", t);
        std::printf("   (target <= %.0f): %s\n", kTargetMs, !met ? "MISS" : smoke ? "timed (no target in a smoke run)" : "ok");
    }
    DeleteFileA(journal.c_str());
    DeleteFileA((journal + ".1").c_str());
    DeleteFileA(vktest::SuiteListFile().c_str());
    return ok ? 0 : 1;
}
