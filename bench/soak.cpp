// soak: many minute scans and restarts through the real main window, watching the watchdog's
// own handles, GDI and USER objects and private memory for growth.
//
//   soak [scans] [restarts]     (default 10000 and 200)
//   soak --smoke                20 scans (20 minutes of the watchdog's clock), 2 restarts and 2
//                               relaunches, figures every 5 scans, in about 15 seconds: fails
//                               when the scans do not restart and relaunch as counted or a figure
//                               cannot be read, not on growth
//
// Twenty rows watch ten running programs of 20 windows each (and two that do not run); none
// finds its signature. One more row watches a program whose control always shows it; that row
// is switched on in the list for one scan in every scans/restarts, so each of those scans
// restarts the program. The program honours SC_CLOSE, so a restart takes one wait (about 2.5 s)
// rather than two. A last row, gone=1, watches a program that is killed halfway between two of
// those scans and launched again by the watchdog a second later.
// Figures are printed at the start and after every 1,000 scans; the first 1,000 scans are the
// warm-up, and from there on every figure must stay flat (memory within 1%).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/MainWindow.h"
#include "app/WatchList.h"
#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "tests/support/TestSupport.h"
#include "vcl/Forms.h"
#include "util/Strings.h"

namespace {

using namespace std::chrono_literals;

constexpr int kQuietPrograms = 12;
constexpr int kRunningQuiet = 10;
constexpr int kQuietRows = 20;
constexpr int kReportEvery = 1000;
constexpr int kSmokeScans = 20;
constexpr int kSmokeRestarts = 2;
constexpr int kSmokeReportEvery = 5;
constexpr double kMemoryTolerance = 0.01;

std::string JoinQuoted(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty())
            line += ' ';
        line += vktest::QuoteArg(a);
    }
    return line;
}

void PrintRow(const char* label, int scans, const std::string& restarts, const bench::Resources& r, double seconds)
{
    std::printf("%8s %7d %9s %9llu %6llu %6llu %12llu %9.0f\n", label, scans, restarts.c_str(),
                static_cast<unsigned long long>(r.handles), static_cast<unsigned long long>(r.gdi),
                static_cast<unsigned long long>(r.user), static_cast<unsigned long long>(r.privateBytes / 1024),
                seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const int scans = smoke ? kSmokeScans : argc > 1 ? std::atoi(argv[1]) : 10000;
    const int restarts = smoke ? kSmokeRestarts : argc > 2 ? std::atoi(argv[2]) : 200;
    const int reportEvery = smoke ? kSmokeReportEvery : kReportEvery;
    if (scans < reportEvery || restarts < 1 || restarts > scans) {
        std::fprintf(stderr, "usage: soak [scans >= %d] [restarts 1..scans]\n", kReportEvery);
        return 2;
    }
    const int restartEvery = scans / restarts;

    vcl::TApplication application;
    application.Initialize();

    bench::Programs quiet("quiet", kQuietPrograms);
    bench::Programs restarted("restarted", 1);
    bench::Programs gone("gone", 1);
    if (!quiet.Copied() || !restarted.Copied() || !gone.Copied()) {
        std::fprintf(stderr, "soak: cannot copy the fixture program (build the tests first)\n");
        return 2;
    }
    for (int n = 0; n < kRunningQuiet; ++n) {
        const std::vector<std::string> options{"--window", "Quiet", "--child",   "Static",
                                               "x",        "--repeat", "20", "--timeout", "86400000"};
        if (!quiet.Start(n, options)) {
            std::fprintf(stderr, "soak: a watched program did not come up\n");
            return 2;
        }
    }
    const std::vector<std::string> restartedOptions{"--window", "Restarted", "--child", "Static", "Error",
                                                    "--timeout", "86400000"};
    if (!restarted.Start(0, restartedOptions)) {
        std::fprintf(stderr, "soak: the restarted program did not come up\n");
        return 2;
    }
    const std::string restartedPath = restarted.Path(0);
    const std::vector<std::string> goneOptions{"--window", "Gone", "--child", "Static", "x", "--timeout", "86400000"};
    if (!gone.Start(0, goneOptions)) {
        std::fprintf(stderr, "soak: the program killed during the soak did not come up\n");
        return 2;
    }
    const std::string gonePath = gone.Path(0);

    ::DeleteFileA(vktest::SuiteListFile().c_str());
    int result = 0;
    {
        app::Watchdog dog(util::FromUtf8(vktest::SuiteListFile()));
        app::MainWindow form(dog);
        form.Ticker->SetEnabled(false);
        dog.Clock = bench::SecondZeroNow;
        const HWND list = form.RowList->Handle();
        for (int i = 0; i < kQuietRows; ++i)
            dog.Rows().Add(L"Static", L"Signature", util::FromUtf8(quiet.Path(i % kQuietPrograms)), L"", true);
        // Switched on and off through the list, which the check box's click reaches too.
        const app::RowId restartId = *dog.Rows().Add(L"Static", L"error", util::FromUtf8(restartedPath), util::FromUtf8(JoinQuoted(restartedOptions)), false);
        const int restartRow = form.RowList->RowCount() - 1;
        const app::RowId goneId = *dog.Rows().Add(L"Static", L"Signature", util::FromUtf8(gonePath), util::FromUtf8(JoinQuoted(goneOptions)), true);
        dog.Rows().SetTail(goneId, L"\tgone=1");
        const int goneRow = form.RowList->RowCount() - 1;

        const bench::ResourceMeter meter;
        std::printf("%s", meter.Sources().c_str());
        std::printf("%8s %7s %9s %9s %6s %6s %12s %9s\n", "", "scans", "restarts", "handles", "GDI", "USER",
                    "private KB", "seconds");
        const double start = bench::NowMs();
        const auto counts = [&] { return vktest::ListViewText(list, restartRow, 0) + "+" + vktest::ListViewText(list, goneRow, 0); };
        PrintRow("start", 0, counts(), meter.Measure(), 0);

        bench::Resources warm{};
        bool flat = true;
        for (int scan = 1; scan <= scans; ++scan) {
            const bool restart = scan % restartEvery == 0 && scan / restartEvery <= restarts;
            const bool kill = (scan + restartEvery / 2) % restartEvery == 0 && scan / restartEvery < restarts;
            if (kill) {
                // Its relaunch of the last kill must be up before it is killed again. The relaunch
                // comes at a tick, a second after the end, and the scans since the kill may all have
                // fallen into a restart's wait: the window's timer keeps ticking meanwhile.
                if (!vktest::WaitFor(
                        [&] {
                            form.Tick();
                            return inspect::FindProgramWindow(util::FromUtf8(gonePath)) != nullptr;
                        },
                        30s)) {
                    std::fprintf(stderr, "soak: the killed program did not come back\n");
                    result = 1;
                    break;
                }
                inspect::FindOrKillProcess(util::FromUtf8(gonePath), inspect::ProcessMode::Kill);
            }
            if (restart) {
                // The relaunch of the last restart must be up before this scan can find it.
                if (!vktest::WaitFor([&] { return inspect::FindProgramWindow(util::FromUtf8(restartedPath)) != nullptr; }, 30s)) {
                    std::fprintf(stderr, "soak: the restarted program did not come back\n");
                    result = 1;
                    break;
                }
                dog.Rows().SetEnabled(restartId, true);
            }
            form.Tick();
            if (restart)
                dog.Rows().SetEnabled(restartId, false);
            application.ProcessMessages();

            if (scan % reportEvery == 0) {
                const bench::Resources now = meter.Measure();
                PrintRow(scan == scans ? "end" : "", scan, counts(), now,
                         (bench::NowMs() - start) / 1000);
                if (scan == reportEvery) {
                    warm = now;
                } else {
                    const double grown = static_cast<double>(now.privateBytes) - static_cast<double>(warm.privateBytes);
                    flat = flat && now.handles == warm.handles && now.gdi == warm.gdi && now.user == warm.user &&
                           grown <= kMemoryTolerance * static_cast<double>(warm.privateBytes) &&
                           -grown <= kMemoryTolerance * static_cast<double>(warm.privateBytes);
                }
            }
        }
        // The last kill's relaunch comes a second later: the scans go on until it has.
        vktest::WaitFor([&] {
            form.Tick();
            return vktest::ListViewText(list, goneRow, 0) == std::to_string(restarts);
        }, 30s);
        const bool allRestarted =
            vktest::ListViewText(list, restartRow, 0) == std::to_string(restarts) && vktest::ListViewText(list, goneRow, 0) == std::to_string(restarts);
        std::printf("restarts counted by the row: %s of %d\n", vktest::ListViewText(list, restartRow, 0).c_str(), restarts);
        std::printf("relaunches of the killed program counted by its row: %s of %d\n", vktest::ListViewText(list, goneRow, 0).c_str(),
                    restarts);
        std::printf("after the warm-up of %d scans, handles and objects unchanged and memory within 1%%: %s%s\n",
                    reportEvery, flat ? "yes" : "NO", smoke ? " (no target in a smoke run)" : "");
        // Every counter must read something, or the figures say nothing.
        const bench::Resources end = meter.Measure();
        const bool measured = end.handles > 0 && end.gdi > 0 && end.user > 0 && end.privateBytes > 0;
        if (!measured)
            std::printf("a counter of the watchdog's own resources read 0\n");
        if (result == 0 && !((flat || smoke) && allRestarted && measured))
            result = 1;
    }
    ::DeleteFileA(vktest::SuiteListFile().c_str());
    return result;
}
