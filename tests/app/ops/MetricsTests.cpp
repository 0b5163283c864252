// The metrics file of a real window watching a real program: written after a scan, a restart and
// a pause with the values they left, its labels escaped; never seen half-written by a reader. The
// three files are kept in metrics-parsed/ beside the suites, where metrics_parser_tests reads them
// with the Prometheus project's own parser (parse_metrics.py).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/Metrics.h"
#include "tests/app/ops/OpsSupport.h"
#include "tests/support/Thread.h"

namespace {

using namespace vktest;

// The value of the sample whose line begins with head (name and labels), or empty.
std::string Sample(const std::string& text, const std::string& head)
{
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.starts_with(head + " "))
            return line.substr(head.size() + 1);
        at = end + 1;
    }
    return {};
}

std::string ParsedFolder() { return ExeFolder() + "\\metrics-parsed"; }

void Keep(const std::string& from, const std::string& name)
{
    CreateDirectoryA(ParsedFolder().c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(from.c_str(), (ParsedFolder() + "\\" + name).c_str(), FALSE)) << name;
}

std::int64_t Now() { return app::UnixSeconds(); }

TEST(Metrics, AfterAScanARestartAndAPauseTheFileHoldsWhatTheyLeft)
{
    TempDir folder;
    const std::string file = folder.File("voktacheck.prom");
    const std::int64_t began = Now();
    WatchedProgram program;
    program.Start("all well");
    // A signature with a quote and a backslash: the label must escape both.
    const std::string signature = "Error \"217\" \\x";
    MainWindowFixture dog("[Settings]\r\nMetrics=" + folder.Path() + "\r\n");
    ASSERT_TRUE(WaitFor([&] { return !ReadFileBytes(file).empty(); })) << "written at the start";
    dog.AddRow("Static", signature, program.Path(), program.RelaunchParams("calm"));
    const std::string labels = "program=\"" + app::MetricsLabel(program.Path()) +
                               "\",class=\"Static\",signature=\"Error \\\"217\\\" \\\\x\"";

    dog.TickAt(At(12, 0, 0));
    std::string text = ReadFileBytes(file);
    Keep(file, "after-scan.prom");
    EXPECT_EQ(Sample(text, "voktacheck_up"), "1");
    const std::int64_t scanned = std::stoll(Sample(text, "voktacheck_last_scan_time_seconds"));
    EXPECT_GE(scanned, began);
    EXPECT_LE(scanned, Now());
    EXPECT_LE(std::stoll(Sample(text, "voktacheck_start_time_seconds")), scanned);
    EXPECT_EQ(Sample(text, "voktacheck_paused"), "0");
    EXPECT_EQ(Sample(text, "voktacheck_list_rows{state=\"shown\"}"), "1");
    EXPECT_EQ(Sample(text, "voktacheck_program_running{" + labels + "}"), "1") << text;
    EXPECT_EQ(Sample(text, "voktacheck_restarts_total{" + labels + ",cause=\"signature\"}"), "0");
    EXPECT_EQ(Sample(text, "voktacheck_backing_off{" + labels + "}"), "0");

    // The program now shows the signature: the next scan restarts it.
    const HWND label = FindWindowExA(FindWindowA(nullptr, "Watched"), nullptr, "Static", nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(("Runtime " + signature).c_str())));
    const std::int64_t restartFrom = Now();
    dog.TickAt(At(12, 1, 0));
    ASSERT_TRUE(program.WaitRelaunches(1));
    text = ReadFileBytes(file);
    Keep(file, "after-restart.prom");
    EXPECT_EQ(Sample(text, "voktacheck_restarts_total{" + labels + ",cause=\"signature\"}"), "1") << text;
    EXPECT_EQ(Sample(text, "voktacheck_restarts_total{" + labels + ",cause=\"crashed\"}"), "0");
    const std::int64_t restarted = std::stoll(Sample(text, "voktacheck_last_restart_time_seconds{" + labels + "}"));
    EXPECT_GE(restarted, restartFrom);
    EXPECT_LE(restarted, Now());
    EXPECT_EQ(Sample(text, "voktacheck_program_running{" + labels + "}"), "1") << "launched again";
    EXPECT_GT(std::stod(Sample(text, "voktacheck_scan_duration_seconds")), 2.0) << "the restart's waits are in the scan";

    dog->Menus->PauseClick();
    text = ReadFileBytes(file);
    Keep(file, "after-pause.prom");
    EXPECT_EQ(Sample(text, "voktacheck_paused"), "1");
    EXPECT_EQ(Sample(text, "voktacheck_restarts_total{" + labels + ",cause=\"signature\"}"), "1");

    SendMessageW(dog->Handle(), WM_CLOSE, 0, 0);
    vcl::Application->ProcessMessages();
    EXPECT_EQ(Sample(ReadFileBytes(file), "voktacheck_up"), "0") << "the last file says the watchdog ended";
    EXPECT_EQ(FileNamesIn(folder.Path() + "*.tmp").size(), 0u) << "a temporary file was left";
}

TEST(Metrics, AMemoryLimitShowsTheMemoryReadAndARowWithoutOneShowsNone)
{
    TempDir folder;
    const std::string file = folder.File("voktacheck.prom");
    WatchedProgram program;
    program.Start("all well");
    MainWindowFixture dog("[Settings]\r\nMetrics=" + folder.Path() + "\r\n");
    dog.AddRowWithOptions("Static", "never", program.Path(), {}, "\tmemory=100000");
    dog.AddRow("Static", "other", program.Path());
    dog.TickAt(At(12, 0, 0));
    const std::string text = ReadFileBytes(file);
    const std::string row = "voktacheck_program_memory_bytes{program=\"" + app::MetricsLabel(program.Path()) +
                            "\",class=\"Static\",signature=\"";
    const std::string bytes = Sample(text, row + "never\"}");
    ASSERT_FALSE(bytes.empty()) << text;
    EXPECT_GT(std::stoull(bytes), 0u);
    EXPECT_EQ(Sample(text, row + "other\"}"), "") << "memory not read for a row without a limit";
}

TEST(Metrics, ARelativeFolderIsIgnoredAndSaidInTheStartedLine)
{
    MainWindowFixture dog("[Settings]\r\nMetrics=metrics\\here\r\n");
    ASSERT_FALSE(dog.Journal().empty());
    EXPECT_NE(dog.Journal()[0].detail.find("ignored setting Metrics=metrics\\here"), std::string::npos)
        << dog.Journal()[0].detail;
    EXPECT_EQ(GetFileAttributesA((ExeFolder() + "\\metrics\\here").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A reader polling the file while it is written a thousand times sees each time one whole text:
// its first and last lines name the same write and it has that write's length.
TEST(Metrics, AReaderNeverSeesTheFileHalfWritten)
{
    TempDir folder;
    const std::string file = folder.File("voktacheck.prom");
    std::wstring wideFolder = util::FromUtf8(folder.Path());
    wideFolder.pop_back();
    auto text = [](int n) {
        std::string body = "# begin " + std::to_string(n) + "\n";
        // Lengths vary, so a reader of a torn file would see the wrong size.
        body += std::string(1000 + (n * 7919) % 20000, 'x') + "\n";
        return body + "# end " + std::to_string(n) + "\n";
    };
    ASSERT_TRUE(app::WriteMetricsFile(wideFolder, text(0)));
    std::atomic<bool> done = false;
    int reads = 0, torn = 0;
    std::string example;
    vktest::Thread reader([&] {
        // A breath between reads: a reader that never lets go would refuse nearly every write
        // on a busy machine, and the test would show only skips.
        for (; !done; ::Sleep(1)) {
            const util::FileHandle f(CreateFileA(file.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr));
            if (!f)
                continue;
            std::string bytes(64 * 1024, '\0');
            DWORD got = 0;
            if (!ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
                continue;
            bytes.resize(got);
            ++reads;
            const size_t space = bytes.find(' ', 2);
            const int n = bytes.starts_with("# begin ") ? std::atoi(bytes.c_str() + space + 1) : -1;
            if (n < 0 || bytes != text(n)) {
                ++torn;
                example = bytes.substr(0, 40);
            }
        }
    });
    // A write whose moment a reader holds the file is skipped (the next scan writes again), as
    // the system refuses to replace a file that is open.
    int written = 0, last = 0;
    for (int n = 1; n <= 1000; ++n) {
        if (app::WriteMetricsFile(wideFolder, text(n))) {
            ++written;
            last = n;
        }
    }
    done = true;
    reader.Join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads, e.g. " << example;
    EXPECT_GT(reads, 10);
    EXPECT_GT(written, 100) << "of 1000";
    EXPECT_EQ(ReadFileBytes(file), text(last));
    EXPECT_EQ(FileNamesIn(folder.Path() + "*.tmp").size(), 0u) << "a skipped write left its temporary file";
}

}  // namespace
