// scan_bench: what one scan costs as top-level windows and watch list rows grow, for the window
// lookup that snapshots every window it visits and for the scan's cache, in the same run.
//
// Programs of 20 titled windows each (copies of the fixture program) run until W windows are
// up; a scan reads the watched control of E rows, none of which finds its signature. Row i
// watches program i mod 50, so once all 40 programs run four rows in five find their window and
// the fifth walks every window in vain. The main window's own tick is timed too, to show that
// the real scan gets the cache's cost.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/Vokta_Main.h"
#include "inspect/Func_ADD.h"
#include "inspect/ScanCache.h"
#include "util/Text.h"
#include "vcl/Forms.h"

namespace {

constexpr std::size_t kWindowsPerProgram = 20;
constexpr std::size_t kPrograms = 50;  // copies; at most 40 of them run
constexpr std::size_t kWindowCounts[] = {40, 200, 800};
constexpr std::size_t kEntryCounts[] = {1, 20, 100};
constexpr std::size_t kTargetWindows = 800;
constexpr std::size_t kTargetEntries = 100;
constexpr double kTargetRatio = 20.0;
constexpr char kSignature[] = "Signature";  // no fixture window shows it
// A measurement repeats its scan until this much time has gone, so short scans are averaged.
constexpr double kMinMeasureMs = 500.0;
constexpr int kMaxScans = 500;

struct Cost {
    double snapshots = 0;  // per scan
    double ms = 0;         // per scan
};

// Runs scan until enough time has gone; the cost of one.
template <class Scan>
Cost Measure(Scan scan)
{
    const std::uint64_t snapshots = inspect::SnapshotsTaken();
    const double start = bench::NowMs();
    int scans = 0;
    do {
        scan();
        ++scans;
    } while (bench::NowMs() - start < kMinMeasureMs && scans < kMaxScans);
    return {static_cast<double>(inspect::SnapshotsTaken() - snapshots) / scans, (bench::NowMs() - start) / scans};
}

std::string ListFile()
{
    const std::string exe = vcl::Application->ExeName();
    return exe.substr(0, exe.find_last_of('.')) + ".ini";
}

}  // namespace

int main()
{
    vcl::TApplication application;
    application.Initialize();

    bench::Programs programs("watched", kPrograms);
    if (!programs.Copied()) {
        std::fprintf(stderr, "scan_bench: cannot copy the fixture program (build the tests first)\n");
        return 2;
    }
    ::DeleteFileA(ListFile().c_str());
    app::TForm_Main form;
    form.Time_Main->SetEnabled(false);
    form.Clock = bench::SecondZeroNow;

    std::printf("%8s %9s %6s %8s | %14s %12s | %13s %12s | %11s %10s | %8s\n", "windows", "top-level", "procs",
                "entries", "literal snaps", "literal ms", "ours snaps", "ours ms", "tick snaps", "tick ms",
                "ratio");
    bool sameResults = true;
    bool targetMet = false;
    for (const std::size_t windows : kWindowCounts) {
        while (programs.Started() * kWindowsPerProgram < windows) {
            const std::size_t n = programs.Started();
            std::string title = "T";
            title += std::to_string(n);
            if (!programs.Start(n, {"--window", title, "--child", "Static", "x", "--repeat",
                                    std::to_string(kWindowsPerProgram), "--timeout", "3600000"})) {
                std::fprintf(stderr, "scan_bench: program %zu did not come up\n", n);
                return 2;
            }
        }
        const bench::Desktop desktop = bench::CountDesktop();
        for (const std::size_t entries : kEntryCounts) {
            std::vector<std::string> paths;
            for (std::size_t i = 0; i < entries; ++i)
                paths.push_back(programs.Path(i % kPrograms));

            // Both ways must give every row the same text.
            std::vector<std::string> literalTexts(entries), ourTexts(entries);
            const Cost literal = Measure([&] {
                for (std::size_t i = 0; i < entries; ++i)
                    literalTexts[i] = inspect::ReadControlText(paths[i], "Static");
            });
            const Cost ours = Measure([&] {
                inspect::ScanCache cache;
                for (std::size_t i = 0; i < entries; ++i)
                    ourTexts[i] = inspect::ReadControlText(paths[i], "Static");
            });
            sameResults = sameResults && literalTexts == ourTexts;
            bool found = false;
            for (const std::string& text : ourTexts)
                found = found || util::ContainsText(text, kSignature);
            while (form.List_InfoUsed->Count() < static_cast<int>(entries)) {
                // Rows that watch the same program differ in their signature, or the list refuses them.
                const int row = form.List_InfoUsed->Count();
                std::string signature = kSignature;
                signature += std::to_string(row);
                form.AddEntry(form.List_InfoUsed.get(), "Static", signature, paths[row], "", true);
                if (form.List_InfoUsed->Count() == row) {
                    std::fprintf(stderr, "scan_bench: the main window refused row %d\n", row);
                    return 2;
                }
            }
            const Cost tick = Measure([&] { form.Time_MainTimer(); });
            for (int row = 0; row < form.List_InfoUsed->Count(); ++row)
                found = found || form.List_InfoUsed->Caption(row) != "0";
            if (found) {
                std::fprintf(stderr, "scan_bench: a row found its signature\n");
                return 2;
            }

            const double ratio = literal.ms / std::max(ours.ms, 0.001);
            std::printf("%8zu %9zu %6zu %8zu | %14.0f %12.2f | %13.0f %12.3f | %11.0f %10.3f | %8.0f\n", windows,
                        desktop.windows, desktop.processes, entries, literal.snapshots, literal.ms, ours.snapshots,
                        ours.ms, tick.snapshots, tick.ms, ratio);
            std::fflush(stdout);
            if (windows == kTargetWindows && entries == kTargetEntries) {
                targetMet = ours.snapshots <= static_cast<double>(desktop.processes) && ratio >= kTargetRatio;
            }
        }
    }
    ::DeleteFileA(ListFile().c_str());
    std::printf("same text for every row both ways: %s\n", sameResults ? "yes" : "NO");
    std::printf("at %zu windows and %zu entries, at most one snapshot per process and %.0f times faster: %s\n",
                kTargetWindows, kTargetEntries, kTargetRatio, targetMet ? "met" : "MISSED");
    return sameResults && targetMet ? 0 : 1;
}
