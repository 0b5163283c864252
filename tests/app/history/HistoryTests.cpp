// What the journal window shows, without the window: a line taken leniently, the tail of a journal
// and its old file read without reading all of it, what is new read alone, the filter, the
// restarts per program and the picture a line names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Budget.h"
#include "app/History.h"
#include "app/Journal.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Handle.h"

namespace {

using vktest::At;

// A journal line as the watchdog writes it, at 2026-12-15 hh:mm:ss.
std::string Line(int n, const std::string& event = "restart", const std::string& program = "C:\\s.exe")
{
    char time[32];
    std::snprintf(time, sizeof time, "2026-12-15 %02d:%02d:%02d", n / 3600 % 24, n / 60 % 60, n % 60);
    return std::string(time) + "\t" + event + "\t" + program + "\tline " + std::to_string(n) + "\t\r\n";
}

std::string Lines(int from, int to)
{
    std::string text;
    for (int n = from; n < to; ++n)
        text += Line(n);
    return text;
}

bool AppendBytes(const std::string& path, const std::string& bytes)
{
    const util::FileHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::wstring W(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// ---------------------------------------------------------------- one line

struct LineCase {
    const char* name;
    std::string line;
    bool taken;
    std::wstring event = {}, program = {}, detail = {}, picture = {};
};

TEST(HistoryLine, ALineIsTakenWhenItBeginsWithATimeAndItsMissingColumnsAreEmpty)
{
    const std::string t = "2026-12-15 08:16:00\t";
    const LineCase cases[] = {
        {"five columns", t + "restart\tC:\\s.exe\tRuntime Error 217\t", true, L"restart", L"C:\\s.exe",
         L"Runtime Error 217", L""},
        {"a picture", t + "restart\tC:\\s.exe\tError\t\tshot.png", true, L"restart", L"C:\\s.exe", L"Error",
         L"shot.png"},
        {"no picture, and why", t + "restart\tC:\\s.exe\tError\t\tno picture: disk full", true, L"restart",
         L"C:\\s.exe", L"Error", L"no picture: disk full"},
        {"a seventh column", t + "restart\tC:\\s.exe\tError\t12\tshot.png\tmore", true, L"restart", L"C:\\s.exe",
         L"Error", L"shot.png"},
        {"time and event only", t + "started", true, L"started", L"", L"", L""},
        {"time only", t, true, L"", L"", L"", L""},
        {"UTF-8", t + "restart\tD:\\\xe9\x94\x99\xe8\xaf\xaf\\a.exe\t\xc3\xa4\t", true, L"restart",
         L"D:\\\u9519\u8bef\\a.exe", L"\u00e4", L""},
        {"bytes that are not UTF-8", t + "restart\tC:\\\xff.exe\tcut \xe9\x94\t", true, L"restart",
         L"C:\\\ufffd.exe", L"cut \ufffd", L""},
        {"control characters", t + "restart\tC:\\s.exe\ta" + std::string(1, '\0') + "b\x01" + "c\t", true,
         L"restart", L"C:\\s.exe", L"a b c", L""},
        {"empty", "", false},
        {"words", "Runtime Error 217", false},
        {"a time cut short", "2026-12-15 08:16\trestart\tC:\\s.exe\t\t", false},
        {"no tab after the time", "2026-12-15 08:16:00 restart", false},
        {"a T between date and time", "2026-12-15T08:16:00\trestart", false},
        {"month 13", "2026-13-15 08:16:00\trestart", false},
        {"30 February", "2026-02-30 08:16:00\trestart", false},
        {"hour 24", "2026-12-15 24:00:00\trestart", false},
        {"a letter in the time", "2026-12-1x 08:16:00\trestart", false},
    };
    for (const LineCase& c : cases) {
        app::HistoryLine line;
        ASSERT_EQ(app::ParseHistoryLine(c.line, line), c.taken) << c.name;
        if (!c.taken)
            continue;
        EXPECT_EQ(line.Time, L"2026-12-15 08:16:00") << c.name;
        EXPECT_EQ(line.When, app::TicksOf(At(8, 16, 0))) << c.name;
        EXPECT_EQ(line.Event, c.event) << c.name;
        EXPECT_EQ(line.Program, c.program) << c.name;
        EXPECT_EQ(line.Detail, c.detail) << c.name;
        EXPECT_EQ(line.Picture, c.picture) << c.name;
    }
}

struct TextCase {
    const char* name;
    std::string text;
    std::size_t most;
    std::vector<std::wstring> details;  // of the lines taken, in order
};

TEST(HistoryText, LinesEndInAnyWayAndTheBrokenOnesAreLeftOut)
{
    const std::string a = "2026-12-15 08:00:00\tstarted\tC:\\v.exe\ta\t";
    const std::string b = "2026-12-15 08:00:01\trestart\tC:\\s.exe\tb\t";
    const std::string c = "2026-12-15 08:00:02\tlaunched\tC:\\s.exe\tc\t42";
    const TextCase cases[] = {
        {"CR LF", a + "\r\n" + b + "\r\n" + c + "\r\n", 10, {L"a", L"b", L"c"}},
        {"LF alone", a + "\n" + b + "\n" + c + "\n", 10, {L"a", L"b", L"c"}},
        {"CR alone", a + "\r" + b + "\r" + c + "\r", 10, {L"a", L"b", L"c"}},
        {"mixed, the last unended", a + "\r" + b + "\n" + c, 10, {L"a", L"b", L"c"}},
        {"blank lines", "\r\n\r\n" + a + "\r\n\n\r" + b + "\r\n", 10, {L"a", L"b"}},
        {"broken lines between", a + "\r\ngarbage\r\n2026-12\r\n\t\t\t\r\n" + b + "\r\n", 10, {L"a", L"b"}},
        {"a line cut in the middle of its time", "26-12-15 08:00:00\tx\r\n" + b + "\r\n", 10, {L"b"}},
        {"the last ones when there are more", a + "\r\n" + b + "\r\n" + c + "\r\n", 2, {L"b", L"c"}},
        {"broken lines do not count", a + "\r\n" + b + "\r\nbroken\r\n" + c + "\r\nbroken\r\n", 2, {L"b", L"c"}},
        {"nothing", "", 10, {}},
    };
    for (const TextCase& k : cases) {
        std::vector<std::wstring> details;
        for (const app::HistoryLine& line : app::ParseHistoryText(k.text, k.most))
            details.push_back(line.Detail);
        EXPECT_EQ(details, k.details) << k.name;
    }
}

// ---------------------------------------------------------------- the files

class JournalFiles : public ::testing::Test {
protected:
    vktest::TempDir dir;
    std::string journal = dir.File("VoktaCheck.log");
    std::string old = journal + ".1";
};

struct LayoutCase {
    int current, older;  // lines in the journal and in its old file
    std::size_t most;
    std::wstring first, last;  // the details of the oldest and the newest line shown
    std::size_t shown;
};

TEST_F(JournalFiles, TheLastLinesOfTheJournalAndItsOldFileAreShownOldestFirst)
{
    const LayoutCase cases[] = {
        {3, 0, 5000, L"line 100", L"line 102", 3},
        {3, 2, 5000, L"line 0", L"line 102", 5},
        {6000, 0, 5000, L"line 1100", L"line 6099", 5000},
        {3000, 4000, 5000, L"line 2000", L"line 6999", 5000},
        {0, 4, 5000, L"line 0", L"line 3", 4},
        {3, 4, 5, L"line 2", L"line 102", 5},
    };
    for (const LayoutCase& c : cases) {
        // The old file holds lines 0.., the journal lines 100.. (or 100 past the old file's end).
        const int start = c.older > 100 ? c.older : 100;
        ASSERT_TRUE(vktest::WriteFileBytes(old, Lines(0, c.older)));
        ASSERT_TRUE(vktest::WriteFileBytes(journal, Lines(start, start + c.current)));
        if (c.older == 0)
            DeleteFileA(old.c_str());
        app::JournalHistory history(W(journal), c.most);
        EXPECT_TRUE(history.Refresh());
        const auto& lines = history.Lines();
        ASSERT_EQ(lines.size(), c.shown) << c.current << "+" << c.older;
        EXPECT_EQ(lines.front().Detail, c.first) << c.current << "+" << c.older;
        EXPECT_EQ(lines.back().Detail, c.last) << c.current << "+" << c.older;
    }
}

TEST_F(JournalFiles, AJournalThatIsNotThereShowsNothing)
{
    app::JournalHistory history(W(journal));
    history.Refresh();
    EXPECT_TRUE(history.Lines().empty());
    EXPECT_FALSE(history.Refresh()) << "nothing changed";
}

struct BigCase {
    const char* name;
    bool lines;  // 100 MB of journal lines, or 100 MB of zeros (one line without an end)
    std::uint64_t mostRead;
    std::size_t shown;
};

TEST_F(JournalFiles, AHundredMegabyteJournalIsReadFromItsTailOnly)
{
    constexpr std::uint64_t kHundredMb = 100ull * 1024 * 1024;
    const BigCase cases[] = {
        {"lines", true, 4 * app::kTailFirstBytes + app::kTailFirstBytes, app::kHistoryLines},
        {"zeros", false, app::kTailMostBytes * 2, 3},
    };
    for (const BigCase& c : cases) {
        {
            util::FileHandle file(CreateFileA(journal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file);
            if (c.lines) {
                std::string block;
                for (int n = 0; block.size() < 1024 * 1024; ++n)
                    block += Line(n);
                DWORD written = 0;
                for (std::uint64_t size = 0; size < kHundredMb; size += block.size())
                    ASSERT_TRUE(WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr));
            } else {
                LARGE_INTEGER end{};
                end.QuadPart = static_cast<LONGLONG>(kHundredMb);
                ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
            }
        }
        ASSERT_TRUE(AppendBytes(journal, "\r\n" + Line(7, "restart", "C:\\a.exe") + Line(8, "closed", "C:\\a.exe") +
                                             Line(9, "launched", "C:\\a.exe")));
        app::JournalHistory history(W(journal));
        history.Refresh();
        EXPECT_LE(history.BytesRead(), c.mostRead) << c.name;
        ASSERT_EQ(history.Lines().size(), c.shown) << c.name;
        EXPECT_EQ(history.Lines().back().Event, L"launched") << c.name;
        EXPECT_EQ(history.Lines()[history.Lines().size() - 3].Event, L"restart") << c.name;
    }
}

TEST_F(JournalFiles, OnlyWhatWasAppendedIsReadAgainAndAnUnendedLineWaitsForItsEnd)
{
    ASSERT_TRUE(vktest::WriteFileBytes(journal, Lines(0, 3)));
    app::JournalHistory history(W(journal));
    ASSERT_TRUE(history.Refresh());
    ASSERT_EQ(history.Lines().size(), 3u);

    EXPECT_FALSE(history.Refresh());
    EXPECT_EQ(history.BytesRead(), 0u) << "nothing new, nothing read";

    const std::string more = Lines(3, 5);
    ASSERT_TRUE(AppendBytes(journal, more));
    EXPECT_TRUE(history.Refresh());
    EXPECT_EQ(history.BytesRead(), more.size());
    ASSERT_EQ(history.Lines().size(), 5u);
    EXPECT_EQ(history.Lines().back().Detail, L"line 4");

    // A line being written shows once it is whole.
    const std::string next = Line(5);
    ASSERT_TRUE(AppendBytes(journal, next.substr(0, 25)));
    EXPECT_FALSE(history.Refresh());
    ASSERT_TRUE(AppendBytes(journal, next.substr(25)));
    EXPECT_TRUE(history.Refresh());
    ASSERT_EQ(history.Lines().size(), 6u);
    EXPECT_EQ(history.Lines().back().Detail, L"line 5");
    EXPECT_EQ(history.Lines().back().Event, L"restart");
}

TEST_F(JournalFiles, NewLinesPushTheOldestOutPastTheLimit)
{
    ASSERT_TRUE(vktest::WriteFileBytes(journal, Lines(0, 4)));
    app::JournalHistory history(W(journal), 4);
    history.Refresh();
    ASSERT_TRUE(AppendBytes(journal, Lines(4, 6)));
    ASSERT_TRUE(history.Refresh());
    ASSERT_EQ(history.Lines().size(), 4u);
    EXPECT_EQ(history.Lines().front().Detail, L"line 2");
    EXPECT_EQ(history.Lines().back().Detail, L"line 5");
}

// The journal rotates as the watchdog rotates it: renamed, or copied and started over where a
// reader holds it without sharing its deletion.
TEST_F(JournalFiles, ARotationIsReadAgainWhetherTheJournalWasRenamedOrCopied)
{
    for (const bool held : {false, true}) {
        DeleteFileA(old.c_str());
        std::string full;
        for (int n = 0; full.size() < app::kJournalLimit - 40; ++n)
            full += Line(n % 86400);
        ASSERT_TRUE(vktest::WriteFileBytes(journal, full));
        app::JournalHistory history(W(journal));
        history.Refresh();
        const std::wstring lastBefore = history.Lines().back().Detail;

        {
            util::FileHandle reader;
            if (held)
                reader.reset(CreateFileA(journal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            SYSTEMTIME t = At(23, 59, 59);
            ASSERT_TRUE(app::JournalFile(W(journal)).Append(app::JournalLine(t, "manual", L"C:\\new.exe", L"after")));
        }
        ASSERT_TRUE(vktest::ReadFileBytes(old) == full) << "rotated, held " << held;

        EXPECT_TRUE(history.Refresh()) << "held " << held;
        const auto& lines = history.Lines();
        ASSERT_EQ(lines.size(), app::kHistoryLines) << "held " << held;
        EXPECT_EQ(lines.back().Detail, L"after") << "held " << held;
        EXPECT_EQ(lines[lines.size() - 2].Detail, lastBefore) << "held " << held;
    }
}

// ---------------------------------------------------------------- filter, counts, pictures

std::vector<app::HistoryLine> Sample()
{
    const std::string text = "2026-12-15 08:00:00\tstarted\tC:\\Tools\\VoktaCheck.exe\t\t\r\n"
                             "2026-12-15 08:16:00\trestart\tC:\\Server\\server.exe\tRuntime Error 217\t\tshot.png\r\n"
                             "2026-12-15 08:16:03\tlaunched\tC:\\Server\\server.exe\t\t276\r\n"
                             "2026-12-15 09:00:00\tnot-responding\tD:\\\xe5\xb7\xa5\xe5\x85\xb7\\pos.exe\t"
                             "\xe9\x94\x99\xe8\xaf\xaf\t\tno picture: disk full\r\n";
    return app::ParseHistoryText(text, 100);
}

struct FilterCase {
    std::wstring filter;
    std::vector<std::size_t> kept;  // newest first
};

TEST(HistoryFilter, EveryWordMustBeInSomeColumnWithoutRegardToCase)
{
    const std::vector<app::HistoryLine> lines = Sample();
    const FilterCase cases[] = {
        {L"", {3, 2, 1, 0}},
        {L"   ", {3, 2, 1, 0}},
        {L"server", {2, 1}},
        {L"SERVER.EXE", {2, 1}},
        {L"server restart", {1}},
        {L"restart server", {1}},
        {L"  server   restart ", {1}},
        {L"error 217", {1}},
        {L"\u9519\u8bef", {3}},
        {L"\u5de5\u5177", {3}},
        {L"shot.png", {1}},
        {L"disk", {3}},
        {L"08:16", {2, 1}},
        {L"server nowhere", {}},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(app::FilterHistory(lines, c.filter), c.kept) << std::string(c.filter.begin(), c.filter.end());
}

TEST(HistoryCounts, TheEventsThatBeginARestartAreTheOnesCounted)
{
    for (const app::JournalEventWord& e : app::kJournalEvents) {
        const std::wstring word = W(std::string(e.Word));
        const bool restarts = word == L"restart" || word == L"not-responding" || word == L"crashed" ||
                              word == L"memory" || word == L"scheduled" || word == L"manual" || word == L"gone";
        EXPECT_EQ(app::BeginsRestart(word), restarts) << e.Word;
    }
    for (const wchar_t* other : {L"", L"Restart", L"restarts", L"launch"})
        EXPECT_FALSE(app::BeginsRestart(other));
}

std::string LineAt(std::int64_t ticks, const std::string& event, const std::string& program)
{
    const std::wstring time = app::JournalTime(app::TimeOfTicks(ticks));
    return std::string(time.begin(), time.end()) + "\t" + event + "\t" + program + "\t\t\r\n";
}

TEST(HistoryCounts, RestartsPerProgramInTheLast24HoursAnd7Days)
{
    const SYSTEMTIME now = At(12, 0, 0);
    const std::int64_t at = app::TicksOf(now);
    const std::int64_t hour = 60 * app::kTicksPerMinute, day = 24 * hour;
    std::string text;
    text += LineAt(at - 8 * day, "restart", "C:\\b.exe");               // too old
    text += LineAt(at - 6 * day, "restart", "C:\\b.exe");               // 7 days
    text += LineAt(at - day, "manual", "C:\\a.exe");                    // exactly a day: 7 days only
    text += LineAt(at - day + app::kTicksPerMinute, "not-responding", "c:\\A.EXE");  // same program
    text += LineAt(at - hour, "restart", "C:\\a.exe");
    text += LineAt(at - hour, "launched", "C:\\a.exe");                 // not a restart of its own
    text += LineAt(at - hour, "backing-off", "C:\\d.exe");              // put off: no restart
    text += LineAt(at + hour, "restart", "C:\\c.exe");                  // after now: a clock set back
    const std::vector<app::RestartCounts> counts = app::CountRestarts(app::ParseHistoryText(text, 100), now);
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].Program, L"C:\\a.exe") << "shown as first met";
    EXPECT_EQ(counts[0].Day, 2);
    EXPECT_EQ(counts[0].Week, 3);
    EXPECT_EQ(counts[1].Program, L"C:\\c.exe");
    EXPECT_EQ(counts[1].Day, 1);
    EXPECT_EQ(counts[1].Week, 1);
    EXPECT_EQ(counts[2].Program, L"C:\\b.exe");
    EXPECT_EQ(counts[2].Day, 0);
    EXPECT_EQ(counts[2].Week, 1);
}

struct PictureCase {
    std::wstring column;
    std::wstring path;  // relative to the test's folder; empty: no picture
};

// Only a bare name of a plain file in the evidence folder: a full path, even to a picture that is
// there, is the journal's text naming any file, or a share that would get the user's credentials.
TEST_F(JournalFiles, APictureIsOnlyABareNameOfAFileInTheEvidenceFolder)
{
    const std::string evidence = dir.File("VoktaCheck-evidence\\");
    ASSERT_TRUE(CreateDirectoryA(evidence.c_str(), nullptr));
    for (const char* file : {"shot.png", "upper.PNG", "shot.bmp"})
        ASSERT_TRUE(vktest::WriteFileBytes(evidence + file, "\x89PNG"));
    ASSERT_TRUE(CreateDirectoryA((evidence + "folder.png").c_str(), nullptr));
    ASSERT_TRUE(vktest::WriteFileBytes(dir.File("beside.png"), "\x89PNG"));
    const std::wstring base = W(dir.Path());
    const PictureCase cases[] = {
        {L"shot.png", L"VoktaCheck-evidence\\shot.png"},
        {L"upper.PNG", L"VoktaCheck-evidence\\upper.PNG"},
        {base + L"beside.png", L""},
        {base + L"VoktaCheck-evidence\\shot.png", L""},
        {L"\\\\server\\share\\shot.png", L""},
        {L"//server/share/shot.png", L""},
        {L"\\\\?\\" + base + L"VoktaCheck-evidence\\shot.png", L""},
        {L"missing.png", L""},
        {L"no picture: disk full", L""},
        {L"", L""},
        {L"shot.bmp", L""},
        {L"folder.png", L""},
        {L"..\\beside.png", L""},
        {L"VoktaCheck-evidence\\shot.png", L""},
        {L"C:beside.png", L""},
        {L".png", L""},
    };
    for (const PictureCase& c : cases) {
        app::HistoryLine line;
        line.Picture = c.column;
        EXPECT_EQ(app::PicturePath(line, W(journal)), c.path.empty() ? L"" : base + c.path)
            << std::string(c.column.begin(), c.column.end());
    }
}

}  // namespace
