// scan_bench: what one scan costs as top-level windows and watch list rows grow, in one run:
//   literal  the window lookup without the scan's cache (each window visited asks its process
//            for its path) and the first direct child of the class;
//   first    the scan's cache and the first direct child of the class (the check before it
//            looked at every control and every window of the program);
//   ours     the scan's cache and the search of every control of the class in every window of
//            the program, what the check does now;
//   floor    a bare walk of the top-level windows and one image-name query per process;
//   tick     the main window's own tick, to show that the real scan gets ours' cost;
//   metrics  what the metrics file adds to a scan: its text for the rows and its write.
// Then a row of class UIA:Text on a program that draws 1, 50 and 500 elements in one window
// (vkdrawn), its signature absent so that every element is read: the first read (which loads
// UI Automation), the next ones, and whether the read ended within its bound.
//
//   scan_bench [WxE ...]      e.g. scan_bench 800x100; without cases every W of 40, 200, 800
//                             and E of 1, 20, 100
//   scan_bench --smoke        the smallest case, 40x1, and UIA on 1 element: fails when a way
//                             reads nothing or the ways disagree, not on a target
//
// Programs of 20 titled windows each (copies of the fixture program) run until W windows are
// up; a scan reads the watched control of E rows, none of which finds its signature. Row i
// watches program i mod 50, so once all 40 programs run four rows in five find their windows and
// the fifth walks every window in vain. Exits non-zero when a target is missed at 800 x 100 (see
// the last lines), when the metrics file costs 2 ms or more at 100 rows, when a row's text differs
// between the ways that must agree or is empty (the control shows "x"), or when a UIA read did not
// read the elements.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "app/Metrics.h"
#include "app/MainWindow.h"
#include "inspect/ProcessQueries.h"
#include "inspect/ScanCache.h"
#include "inspect/UiaText.h"
#include "inspect/WindowQueries.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Strings.h"
#include "util/Text.h"
#include "vcl/Forms.h"

namespace {

constexpr std::size_t kWindowsPerProgram = 20;
constexpr std::size_t kPrograms = 50;  // copies; at most 40 of them run
constexpr std::size_t kMaxWindows = 40 * kWindowsPerProgram;
constexpr std::size_t kWindowCounts[] = {40, 200, 800};
constexpr std::size_t kEntryCounts[] = {1, 20, 100};
constexpr std::size_t kTargetWindows = 800;
constexpr std::size_t kTargetEntries = 100;
// The search of every control may cost this much more than the first child alone.
constexpr double kTargetSearchExtra = 0.10;
// A scan may cost this many floors.
constexpr double kTargetFloorRatio = 2.0;
// The metrics file may add this much to a scan of kTargetEntries rows.
constexpr double kTargetMetricsMs = 2.0;
constexpr wchar_t kSignature[] = L"Signature";  // no fixture window shows it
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

struct Case {
    std::size_t windows;
    std::size_t entries;
};

// "800x100" and the like; every case when none is given.
bool ParseCases(int argc, char** argv, std::vector<Case>& cases)
{
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long windows = std::strtoul(argv[i], &end, 10);
        if (*end != 'x')
            return false;
        const unsigned long entries = std::strtoul(end + 1, &end, 10);
        if (*end != '\0' || windows == 0 || windows > kMaxWindows || entries == 0)
            return false;
        cases.push_back({windows, entries});
    }
    if (cases.empty()) {
        for (const std::size_t windows : kWindowCounts) {
            for (const std::size_t entries : kEntryCounts)
                cases.push_back({windows, entries});
        }
    }
    // Programs only ever start, so the cases go by their number of windows.
    std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.windows < b.windows; });
    return true;
}

// The least a scan can cost: the walk and each process's image name, nothing read.
void FloorScan()
{
    std::unordered_set<DWORD> asked;
    for (const HWND window : inspect::TopLevelWindows()) {
        DWORD id = 0;
        ::GetWindowThreadProcessId(window, &id);
        if (asked.insert(id).second)
            inspect::GetProcessImagePath(id);
    }
}

// What one question about another program's window costs (its first child): the unit a search
// pays per call, so that a scan's cost can be told in calls.
double QueryMicroseconds()
{
    const std::vector<HWND> windows = inspect::TopLevelWindows();
    if (windows.empty())
        return 0;
    std::size_t calls = 0;
    const double start = bench::NowMs();
    do {
        for (const HWND window : windows)
            ::GetWindow(window, GW_CHILD);
        calls += windows.size();
    } while (bench::NowMs() - start < kMinMeasureMs);
    return (bench::NowMs() - start) * 1000.0 / static_cast<double>(calls);
}

// What a UIA row's read costs on one window of a program that draws elements elements; false when
// the drawn program did not come up or a read did not read its elements.
bool MeasureUia(bool smoke)
{
    constexpr int kElementCounts[] = {1, 50, 500};
    constexpr int kReads = 3;
    bool ok = true;
    std::printf("\nUIA:Text on one window of drawn elements (bound %lu ms a window)\n", inspect::kUiaWindowBoundMs);
    std::printf("%8s | %8s %8s %11s | %8s %5s\n", "elements", "first ms", "next ms", "ms/element", "answered", "reads");
    for (const int elements : std::span(kElementCounts).first(smoke ? 1 : std::size(kElementCounts))) {
        vktest::Fixture program({"--filler", std::to_string(elements), "--timeout", "600000"}, vktest::FixturePath("vkdrawn"));
        if (!program.Ready()) {
            std::printf("%8d | the drawn program did not come up\n", elements);
            ok = false;
            continue;
        }
        // Without the ".." of the path it was started from, as the system names the process.
        wchar_t full[MAX_PATH] = {};
        ::GetFullPathNameW(util::FromUtf8(program.Exe()).c_str(), MAX_PATH, full, nullptr);
        const std::wstring path = full;
        double first = 0;
        double next = 0;
        bool answered = true;
        for (int read = 0; read < kReads; ++read) {
            inspect::ScanCache cache;
            const double start = bench::NowMs();
            answered = inspect::ReadUiaText(path, L"UIA:Text", kSignature, &cache).Answered && answered;
            (read == 0 ? first : next) += bench::NowMs() - start;
            // An abandoned read holds the worker until it comes back.
            for (int wait = 0; wait < 600 && inspect::UiaHeldBy(program.Id()); ++wait)
                ::Sleep(100);
        }
        next /= kReads - 1;
        // The first element, as a check that the reads above read the elements at all.
        const bool reads = inspect::ReadUiaText(path, L"UIA:Text", L"filler 0").Text == L"filler 0";
        std::printf("%8d | %8.0f %8.0f %11.1f | %8s %5s\n", elements, first, next, next / elements,
                    answered ? "yes" : "NO", reads ? "yes" : "NO");
        std::fflush(stdout);
        ok = ok && reads;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    std::vector<Case> cases;
    if (smoke) {
        cases.push_back({kWindowCounts[0], kEntryCounts[0]});
    } else if (!ParseCases(argc, argv, cases)) {
        std::fprintf(stderr, "usage: scan_bench [WxE ...]   (W windows, at most %zu; E rows)\n", kMaxWindows);
        return 2;
    }
    vcl::TApplication application;
    application.Initialize();

    bench::Programs programs("watched", kPrograms);
    if (!programs.Copied()) {
        std::fprintf(stderr, "scan_bench: cannot copy the fixture program (build the tests first)\n");
        return 2;
    }
    ::DeleteFileA(vktest::SuiteListFile().c_str());
    app::Watchdog dog(util::FromUtf8(vktest::SuiteListFile()));
    app::MainWindow form(dog);
    form.Ticker->SetEnabled(false);
    dog.Clock = bench::SecondZeroNow;

    std::printf("%7s %9s %5s %7s | %7s %9s | %6s %8s | %6s %8s | %8s | %6s %8s | %8s %6s %6s\n", "windows",
                "top-level", "procs", "entries", "literal", "literal", "first", "first", "ours", "ours", "floor",
                "tick", "tick", "literal/", "ours/", "ours/");
    std::printf("%7s %9s %5s %7s | %7s %9s | %6s %8s | %6s %8s | %8s | %6s %8s | %8s %6s %6s\n", "", "", "", "",
                "snaps", "ms", "snaps", "ms", "snaps", "ms", "ms", "snaps", "ms", "ours", "first", "floor");
    bool sameResults = true;
    bool readAll = true;
    bool targetRun = false;
    bool targetMet = false;
    bool metricsMet = true;
    const vktest::TempDir metricsDir;
    std::wstring metricsFolder = util::FromUtf8(metricsDir.Path());
    metricsFolder.pop_back();
    for (const Case& c : cases) {
        while (programs.Started() * kWindowsPerProgram < c.windows) {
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
        std::vector<std::wstring> paths;
        for (std::size_t i = 0; i < c.entries; ++i)
            paths.push_back(util::FromUtf8(programs.Path(i % kPrograms)));

        // Every way must give every row the same text: no row finds its signature.
        std::vector<std::wstring> literalTexts(c.entries), firstTexts(c.entries), ourTexts(c.entries);
        const Cost literal = Measure([&] {
            for (std::size_t i = 0; i < c.entries; ++i)
                literalTexts[i] = inspect::ReadControlText(paths[i], L"Static");
        });
        const Cost first = Measure([&] {
            inspect::ScanCache cache;
            for (std::size_t i = 0; i < c.entries; ++i)
                firstTexts[i] = inspect::ReadControlText(paths[i], L"Static", {}, &cache);
        });
        const Cost ours = Measure([&] {
            inspect::ScanCache cache;
            for (std::size_t i = 0; i < c.entries; ++i)
                ourTexts[i] = inspect::ReadControlText(paths[i], L"Static", kSignature, &cache);
        });
        const Cost floor = Measure(FloorScan);
        sameResults = sameResults && literalTexts == firstTexts && firstTexts == ourTexts;
        for (const std::wstring& text : ourTexts)
            readAll = readAll && !text.empty();

        // The main window's list holds exactly the case's rows.
        while (form.RowList->RowCount() > static_cast<int>(c.entries))
            dog.Rows().Remove(dog.Rows()[dog.Rows().Count() - 1].Id);
        while (form.RowList->RowCount() < static_cast<int>(c.entries)) {
            // Rows that watch the same program differ in their signature, or the list refuses them.
            const int row = form.RowList->RowCount();
            std::wstring signature = kSignature;
            signature += std::to_wstring(row);
            dog.Rows().Add(L"Static", signature, paths[row], L"", true);
            if (form.RowList->RowCount() == row) {
                std::fprintf(stderr, "scan_bench: the main window refused row %d\n", row);
                return 2;
            }
        }
        const Cost tick = Measure([&] { form.Tick(); });
        const Cost metrics = Measure([&] {
            app::WriteMetricsFile(metricsFolder, app::MetricsText({true, 0, &dog.Rows(), &dog.Supervision()}));
        });
        bool found = false;
        for (const std::wstring& text : ourTexts)
            found = found || util::ContainsText(text, kSignature);
        for (int row = 0; row < form.RowList->RowCount(); ++row)
            found = found || vktest::ListViewText(form.RowList->Handle(), row, 0) != "0";
        if (found) {
            std::fprintf(stderr, "scan_bench: a row found its signature\n");
            return 2;
        }

        const double literalRatio = literal.ms / std::max(ours.ms, 0.001);
        const double searchRatio = ours.ms / std::max(first.ms, 0.001);
        const double floorRatio = ours.ms / std::max(floor.ms, 0.001);
        std::printf("%7zu %9zu %5zu %7zu | %7.0f %9.2f | %6.0f %8.3f | %6.0f %8.3f | %8.3f | %6.0f %8.3f | %8.1f %6.2f "
                    "%6.2f\n",
                    c.windows, desktop.windows, desktop.processes, c.entries, literal.snapshots, literal.ms,
                    first.snapshots, first.ms, ours.snapshots, ours.ms, floor.ms, tick.snapshots, tick.ms,
                    literalRatio, searchRatio, floorRatio);
        std::printf("%7s %9s %5s %7zu   the metrics file: %.3f ms\n", "", "", "", c.entries, metrics.ms);
        std::fflush(stdout);
        if (c.entries == kTargetEntries)
            metricsMet = metricsMet && metrics.ms < kTargetMetricsMs;
        if (c.windows == kTargetWindows && c.entries == kTargetEntries) {
            targetRun = true;
            targetMet = ours.snapshots == 0 && tick.snapshots == 0 && searchRatio <= 1.0 + kTargetSearchExtra &&
                        floorRatio <= kTargetFloorRatio;
        }
    }
    std::printf("one query of a window of another program: %.1f us\n", QueryMicroseconds());
    const bool uiaRead = MeasureUia(smoke);
    ::DeleteFileA(vktest::SuiteListFile().c_str());
    std::printf("same text for every row every way: %s\n", sameResults ? "yes" : "NO");
    std::printf("every row read its control's text: %s\n", readAll ? "yes" : "NO");
    if (targetRun) {
        std::printf("at %zu windows and %zu entries: no snapshot, the search at most %.0f %% above the first child, "
                    "at most %.1f floors: %s\n",
                    kTargetWindows, kTargetEntries, kTargetSearchExtra * 100, kTargetFloorRatio,
                    targetMet ? "met" : "MISSED");
    } else {
        std::printf("the target case %zux%zu was not run\n", kTargetWindows, kTargetEntries);
    }
    std::printf("the metrics file at %zu rows under %.0f ms: %s\n", kTargetEntries, kTargetMetricsMs,
                metricsMet ? "met" : "MISSED");
    return sameResults && readAll && uiaRead && (!targetRun || targetMet) && metricsMet ? 0 : 1;
}
