// The decisions of the journal, the settings, the row options, the restart budget, the alert's
// environment and the tray switch, which need no window.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/Alert.h"
#include "app/Budget.h"
#include "app/Journal.h"
#include "app/Launch.h"
#include "app/RowOptions.h"
#include "app/Settings.h"
#include "app/StartAtLogon.h"
#include "app/WatchList.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Handle.h"
#include "util/Strings.h"

namespace {

using vktest::At;

// The x64 build; the x86 one reads memory counters of 32 bits.
constexpr bool kWide = sizeof(void*) == 8;

// ---------------------------------------------------------------- journal lines

struct DetailCase {
    const wchar_t* text;
    // What app::JournalDetail must return: at most 200 UTF-16 units of the first line, with no tab
    // in it, since a tab separates the journal's columns.
    std::wstring detail;
};

// Each of the three line breaks (CRLF, lone CR, lone LF) ends the first line. A tab becomes one
// space, so two tabs give two spaces. A text that begins with a break gives an empty detail: the
// next line is not taken in its place.
TEST(JournalLine, DetailIsTheFirstLineWithTabsAsSpacesCutTo200Characters)
{
    const std::wstring long300(300, L'x');
    // With 16-bit wchar_t the emoji takes two units, the 200th and the 201st. A plain cut at 200
    // would keep only its first half, which is no valid character, so the expected detail stops at
    // 199 letters.
    std::wstring pairAtCut(199, L'a');
    pairAtCut += L"\U0001F600tail";  // a surrogate pair across the 200th character
    const DetailCase cases[] = {
        {L"Runtime error 217", L"Runtime error 217"},
        {L"one\r\ntwo", L"one"},
        {L"lone cr\rsecond", L"lone cr"},
        {L"lone lf\nsecond", L"lone lf"},
        {L"a\tb\t\tc", L"a b  c"},
        {L"", L""},
        {L"\r\nafter an empty line", L""},
        {long300.c_str(), std::wstring(200, L'x')},
        {pairAtCut.c_str(), std::wstring(199, L'a')},
    };
    // The trace names the text that failed, as the cases share one expectation.
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(util::Utf8(c.text));
        EXPECT_EQ(app::JournalDetail(c.text), c.detail);
    }
}

// The line is tab separated and ends with CRLF. JournalLine cleans the detail itself, so callers
// may pass a window's raw text.
TEST(JournalLine, ColumnsAreTimeEventProgramDetailAndPidInUtf8)
{
    // One-digit hour, minute and second, to show that each is padded to two digits.
    const SYSTEMTIME t = At(7, 3, 5);
    // An empty detail keeps its column: two tabs stand between the program and the pid, so the pid
    // stays the fifth field.
    EXPECT_EQ(app::JournalLine(t, "launched", L"C:\\Server\\server.exe", L"", 4242),
              "2026-12-15 07:03:05\tlaunched\tC:\\Server\\server.exe\t\t4242\r\n");
    // No pid is given here. Its column is left empty, but the tab before it is still written. The
    // detail loses its second line, and its tab turns into a space.
    EXPECT_EQ(app::JournalLine(t, "restart", L"C:\\s.exe", L"Runtime\terror\r\nsecond line"),
              "2026-12-15 07:03:05\trestart\tC:\\s.exe\tRuntime error\t\r\n");
    // 错误 and a-umlaut, as UTF-8 whatever the code page.
    EXPECT_EQ(app::JournalLine(t, "restart", L"D:\\\u9519\u8bef\\a.exe", L"\u00e4 \u9519\u8bef"),
              "2026-12-15 07:03:05\trestart\tD:\\\xE9\x94\x99\xE8\xAF\xAF\\a.exe\t\xC3\xA4 \xE9\x94\x99\xE8\xAF\xAF\t\r\n");
    // A path is never cut.
    const std::wstring longPath = L"C:\\" + std::wstring(300, L'p') + L".exe";
    // The path has 307 characters, past the 200 at which a detail is cut. The search is for the
    // whole path in UTF-8, so one missing character fails it.
    EXPECT_NE(app::JournalLine(t, "closed", longPath, L"").find(util::Utf8(longPath)), std::string::npos);
}

// A restart's picture is a sixth column, cleaned as a detail is; other lines keep five.
TEST(JournalLine, APictureIsASixthColumn)
{
    const SYSTEMTIME t = At(3, 12, 0);
    // A pid of 0 is written as an empty column, not as "0". The two tabs after "boom" keep the
    // picture in sixth place.
    EXPECT_EQ(app::JournalLine(t, "crashed", L"C:\\s.exe", L"boom", 0, L"2026-12-15_03-12-00_s_crashed.png"),
              "2026-12-15 03:12:00\tcrashed\tC:\\s.exe\tboom\t\t2026-12-15_03-12-00_s_crashed.png\r\n");
    // The sixth column can also hold the reason why there is no picture. It is cleaned as a detail
    // is: the tab becomes a space and the text after the line break goes.
    EXPECT_EQ(app::JournalLine(t, "memory", L"C:\\s.exe", L"600 MiB", 0, L"no picture: disk\tfull\r\nmore"),
              "2026-12-15 03:12:00\tmemory\tC:\\s.exe\t600 MiB\t\tno picture: disk full\r\n");
    // An empty picture adds neither a column nor a tab, so the line ends right after the tab of
    // the empty pid.
    EXPECT_EQ(app::JournalLine(t, "closed", L"C:\\s.exe", L"", 0, L""), "2026-12-15 03:12:00\tclosed\tC:\\s.exe\t\t\r\n");
    // A reader that knows five columns finds them where they were.
    const std::vector<vktest::JournalEntry> read =
        vktest::ParseJournal(app::JournalLine(t, "launched", L"C:\\s.exe", L"", 42, L"p.png"));
    // The five columns and the picture must be read back as one entry; a stray line break in the
    // line would make more.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].pid, "42");
    EXPECT_EQ(read[0].picture, "p.png");
}

// A window's text, the signature searched in it, and the line of the text that goes into the
// journal as the restart's detail.
struct SignatureLineCase {
    const wchar_t* text;
    const wchar_t* signature;
    const wchar_t* line;
};

// The signature is found whatever its letter case, and the detail keeps the case of the window's
// text. Lines end at CRLF, a lone LF or a lone CR, and empty lines above the match are passed
// over.
TEST(JournalLine, RestartDetailIsTheLineThatHoldsTheSignature)
{
    const SignatureLineCase cases[] = {
        {L"Runtime error 217", L"error", L"Runtime error 217"},
        {L"status ok\r\nfatal ERROR here\r\nlast", L"error", L"fatal ERROR here"},
        {L"a\nb error\nc", L"ERROR", L"b error"},
        {L"first\rsecond error", L"error", L"second error"},
        {L"\r\n\r\nerror below empty lines", L"error", L"error below empty lines"},
        // Held only across a line break: the first line stands for the text.
        {L"err\r\nor", L"error", L"err"},
    };
    for (const SignatureLineCase& c : cases) {
        SCOPED_TRACE(util::Utf8(c.text));
        EXPECT_EQ(app::SignatureLine(c.text, c.signature), c.line);
    }
}

// ---------------------------------------------------------------- journal file

TEST(JournalFile, AppendsEachLineAndRotatesPastOneMebibyte)
{
    vktest::TempDir dir;
    const std::string path = dir.File("VoktaCheck.log");
    const app::JournalFile journal(util::FromUtf8(path));
    // With its CRLF this line is 1002 bytes long. The sizes below are counted in bytes, as the
    // journal is on disk.
    const std::string line(1000, 'x');
    const std::string lineEnd = line + "\r\n";
    ASSERT_TRUE(journal.Append("first\r\n"));
    EXPECT_EQ(vktest::ReadFileBytes(path), "first\r\n") << "each line is on disk as soon as it is written";

    // Fill to just under the limit; the line that would pass it starts a new file.
    std::string filler(app::kJournalLimit - 7 - lineEnd.size(), 'f');
    // The file already holds the 7 bytes of "first" and its CRLF. 7 plus the filler plus the 1002
    // bytes of lineEnd is exactly kJournalLimit, so the append after this one lands on the limit
    // and not past it.
    ASSERT_TRUE(journal.Append(filler));
    ASSERT_TRUE(journal.Append(lineEnd));
    EXPECT_EQ(vktest::ReadFileBytes(path).size(), app::kJournalLimit);
    // A journal exactly at its limit is still within it: nothing has been moved to the old file
    // yet.
    EXPECT_EQ(GetFileAttributesA((path + ".1").c_str()), INVALID_FILE_ATTRIBUTES);

    // These 6 bytes would pass the limit. The full file is moved aside first, and the line becomes
    // the start of a new journal, so no line is split between the two files.
    ASSERT_TRUE(journal.Append("next\r\n"));
    EXPECT_EQ(vktest::ReadFileBytes(path), "next\r\n");
    EXPECT_EQ(vktest::ReadFileBytes(path + ".1").size(), app::kJournalLimit);

    // A second rotation replaces the old file: one is kept.
    ASSERT_TRUE(journal.Append(std::string(app::kJournalLimit - 6, 'g')));
    ASSERT_TRUE(journal.Append("last\r\n"));
    EXPECT_EQ(vktest::ReadFileBytes(path), "last\r\n");
    // The old file now begins with "next", so the one from the first rotation, which began with
    // "first", has been replaced.
    EXPECT_EQ(vktest::ReadFileBytes(path + ".1").substr(0, 6), "next\r\n");
}

// A reader (an editor, a log viewer) holds the journal without sharing its deletion, so it cannot
// be renamed: its lines are copied to the old file and it starts over in place, bounded still.
TEST(JournalFile, AJournalThatCannotBeRenamedStartsOverInPlace)
{
    vktest::TempDir dir;
    const std::string path = dir.File("VoktaCheck.log");
    const app::JournalFile journal(util::FromUtf8(path));
    // 7 + (limit - 100) + 2 bytes, which is 91 below the limit. The first 1000-byte line of the
    // loop already passes it and makes the journal start over.
    const std::string older = "older\r\n" + std::string(app::kJournalLimit - 100, 'f') + "\r\n";
    ASSERT_TRUE(journal.Append(older));
    // Without FILE_SHARE_DELETE in its sharing, this handle makes Windows refuse a rename of the
    // journal. It does share writing, so the journal can still be appended to and emptied while
    // the handle is open.
    const util::FileHandle reader(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);

    // Three times the limit in lines of 1000 bytes, each written whole.
    const std::string line = std::string(998, 'x') + "\r\n";
    // The size comes from the file's attributes, so no second handle is opened on the journal
    // between appends. The struct starts zeroed, so a failed query reads as size 0.
    auto sizeOf = [](const std::string& file) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data);
        return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    };
    // before is the size after the previous append. An append can only make the file longer, so a
    // smaller size is the sign that the journal has started over.
    std::uint64_t largest = 0, before = sizeOf(path);
    int startsOver = 0;
    for (int i = 0; i < 3 * 1024; ++i) {
        ASSERT_TRUE(journal.Append(line)) << i;
        const std::uint64_t size = sizeOf(path);
        // The count goes up only when the size has dropped, as && evaluates its right side only
        // then. The old file is compared at the first start over alone, because later ones replace
        // it with lines of the loop.
        if (size < before && ++startsOver == 1) {
            EXPECT_EQ(vktest::ReadFileBytes(path + ".1"), older) << "the first start over keeps the older lines";
        }
        largest = std::max(largest, size);
        before = size;
    }
    ASSERT_TRUE(journal.Append("last\r\n"));

    // At a limit of 1048576 bytes, 1048 lines of 1000 bytes fit. The journal starts over at the
    // 1st, the 1049th and the 2097th line; the next time would be the 3145th, and the loop writes
    // 3072.
    EXPECT_EQ(startsOver, 3);
    EXPECT_LE(largest, app::kJournalLimit);
    LARGE_INTEGER held{};
    ASSERT_TRUE(GetFileSizeEx(reader.get(), &held));
    EXPECT_LT(static_cast<std::uint64_t>(held.QuadPart), app::kJournalLimit) << "the file the reader holds started over";
    // After the third start over the journal holds 976 lines, far below the limit, so the closing
    // line joins them in the same file.
    EXPECT_TRUE(vktest::ReadFileBytes(path).ends_with(line + "last\r\n"));
    const std::string old = vktest::ReadFileBytes(path + ".1");
    EXPECT_LE(old.size(), app::kJournalLimit);
    // The old file ends with a whole line and not with a part of one, so the copy was taken at a
    // line's end.
    EXPECT_TRUE(old.ends_with(line)) << "the lines before the last start over are in the old file";
}

// Past its limit, a journal that can be neither moved nor copied aside loses no line: it grows up
// to its bound, then drops new lines, and it moves aside whole once it can.
TEST(JournalFile, AJournalThatCanBeNeitherMovedNorCopiedKeepsEveryLineUpToItsBound)
{
    // Two ways to block both the rename and the copy. The rest of the test is the same for both,
    // as the journal must behave alike.
    const struct {
        const char* name;
        bool oldIsFolder;  // else: a reader holds the journal and another the old file
    } cases[] = {{"a folder named as the old file", true}, {"both files held by readers", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vktest::TempDir dir;
        const std::string path = dir.File("VoktaCheck.log"), old = path + ".1";
        const app::JournalFile journal(util::FromUtf8(path));
        // 91 bytes below the limit, so the 100-byte line that follows is the first to pass it.
        const std::string first = "first\r\n" + std::string(app::kJournalLimit - 100, 'f') + "\r\n";
        ASSERT_TRUE(journal.Append(first));
        // Declared outside the branch so that the handles stay open until they are reset further
        // down. Left empty in the folder case, where resetting them does nothing.
        util::FileHandle journalReader, oldReader;
        if (c.oldIsFolder) {
            // A folder that holds the old file's name can be neither replaced by a rename nor
            // overwritten by a copy.
            ASSERT_TRUE(CreateDirectoryA(old.c_str(), nullptr));
        } else {
            // The old file must exist before a reader can hold it open.
            ASSERT_TRUE(vktest::WriteFileBytes(old, "older\r\n"));
            // Not sharing deletion blocks the rename. Appending still works, as writing is shared.
            journalReader.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
            // Shares reading only, so the old file cannot be opened for writing and the copy onto
            // it fails as well.
            oldReader.reset(CreateFileA(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(journalReader && oldReader);
        }

        const std::string line = std::string(98, 'x') + "\r\n";
        // The two flags are independent. Written tells whether this line reached the file, Stuck
        // whether the journal is past its limit and could not be moved or copied aside. Here both
        // are true: the line is 9 bytes past the limit and is kept.
        app::JournalWrite write = journal.Append(line);
        EXPECT_TRUE(write.Written);
        EXPECT_TRUE(write.Stuck);
        EXPECT_EQ(vktest::ReadFileBytes(path), first + line) << "the old lines were lost";

        // Up to the bound exactly; the line past it is dropped.
        const std::string rest(app::kJournalBound - first.size() - line.size(), 'g');
        write = journal.Append(rest);
        EXPECT_TRUE(write.Written && write.Stuck);
        // The file is at its bound, so even a short line is refused whole: the new line is given
        // up and the older ones stay.
        write = journal.Append(line);
        EXPECT_FALSE(write.Written);
        EXPECT_TRUE(write.Stuck);
        // Kept to compare with the old file after the move; it has to arrive there unchanged.
        const std::string whole = vktest::ReadFileBytes(path);
        EXPECT_EQ(whole.size(), app::kJournalBound);
        EXPECT_TRUE(whole.starts_with(first + line)) << "the old lines were touched";

        // Once the way is free, the whole journal moves aside and a new one starts.
        journalReader.reset();
        oldReader.reset();
        if (c.oldIsFolder) {
            ASSERT_TRUE(RemoveDirectoryA(old.c_str()));
        }
        // There is no call to retry the move: the next append tries it again by itself. Stuck goes
        // back to false once the journal has been moved.
        write = journal.Append("next\r\n");
        EXPECT_TRUE(write.Written);
        EXPECT_FALSE(write.Stuck);
        EXPECT_EQ(vktest::ReadFileBytes(path), "next\r\n");
        // The old file is the whole journal up to its bound, larger than the usual limit, since it
        // was moved and not trimmed.
        EXPECT_EQ(vktest::ReadFileBytes(old), whole);
    }
}

TEST(JournalFile, AFolderThatCannotBeWrittenGivesFalse)
{
    vktest::TempDir dir;
    // Append does not create the missing folder. It reports the failure through its result, and so
    // does the case below.
    EXPECT_FALSE(app::JournalFile(util::FromUtf8(dir.File("missing folder\\VoktaCheck.log"))).Append("x\r\n"));
    // A folder where the file should be.
    ASSERT_TRUE(CreateDirectoryA(dir.File("VoktaCheck.log").c_str(), nullptr));
    EXPECT_FALSE(app::JournalFile(util::FromUtf8(dir.File("VoktaCheck.log"))).Append("x\r\n"));
    RemoveDirectoryA(dir.File("VoktaCheck.log").c_str());
}

// ---------------------------------------------------------------- settings

struct SettingsCase {
    std::map<std::wstring, std::wstring> values;
    // Expected values in the order limit, window, longest wait, quiet run; the last three are in
    // minutes. With nothing set they are 0, 10, 60 and 60.
    int limit, window, backoffMax, stable;
    // The refused settings as "Key=value" with the text as it was given, so that the operator can
    // recognise them.
    std::vector<std::wstring> ignored;
};

// Blanks around a number are dropped; a sign, a fraction, a trailing letter or a number too large
// for an int refuses it whole. A refused value leaves its own setting at the default and the
// others as they are. A written RestartLimit=0 counts as refused, although 0 is also the default.
TEST(Settings, NumbersInRangeAreTakenAndEverythingElseGivesTheDefault)
{
    const SettingsCase cases[] = {
        {{}, 0, 10, 60, 60, {}},
        {{{L"RestartLimit", L"3"}}, 3, 10, 60, 60, {}},
        {{{L"RestartLimit", L"3"}, {L"RestartWindowMinutes", L"5"}, {L"BackoffMaxMinutes", L"30"}, {L"StableMinutes", L"15"}},
         3, 5, 30, 15, {}},
        {{{L"RestartLimit", L" 4 "}}, 4, 10, 60, 60, {}},
        {{{L"RestartLimit", L"abc"}}, 0, 10, 60, 60, {L"RestartLimit=abc"}},
        {{{L"RestartLimit", L"-1"}}, 0, 10, 60, 60, {L"RestartLimit=-1"}},
        {{{L"RestartLimit", L"0"}}, 0, 10, 60, 60, {L"RestartLimit=0"}},
        {{{L"RestartLimit", L"3x"}}, 0, 10, 60, 60, {L"RestartLimit=3x"}},
        {{{L"RestartLimit", L"99999999999"}}, 0, 10, 60, 60, {L"RestartLimit=99999999999"}},
        {{{L"RestartWindowMinutes", L"1000000"}, {L"BackoffMaxMinutes", L"1"}, {L"StableMinutes", L"1.5"}},
         0, 10, 60, 60, {L"RestartWindowMinutes=1000000", L"BackoffMaxMinutes=1", L"StableMinutes=1.5"}},
    };
    for (const SettingsCase& c : cases) {
        // The map takes the place of the file. A missing key gives an empty string, which means
        // "not set": it gives the default and is not listed as ignored.
        const app::Settings s = app::ParseSettings([&](std::wstring_view key) {
            auto it = c.values.find(std::wstring(key));
            return it == c.values.end() ? std::wstring() : it->second;
        });
        EXPECT_EQ(s.RestartLimit, c.limit);
        EXPECT_EQ(s.RestartWindowMinutes, c.window);
        EXPECT_EQ(s.BackoffMaxMinutes, c.backoffMax);
        EXPECT_EQ(s.StableMinutes, c.stable);
        // The order counts too. In the last case the window comes before the longest wait, unlike
        // in the sorted map, so the list follows the order in which ParseSettings asks for its
        // keys.
        EXPECT_EQ(s.Ignored, c.ignored);
    }
}

// Evidence takes only 0 and 1, with or without blanks around them. Another value leaves it on and
// is reported, so a mistyped "off" does not switch it off unnoticed.
TEST(Settings, EvidenceIsOnUnlessItIsZero)
{
    const struct {
        const wchar_t* value;
        int evidence;
        bool ignored;
    } cases[] = {{L"", 1, false}, {L"0", 0, false}, {L"1", 1, false}, {L" 0 ", 0, false}, {L"2", 1, true}, {L"off", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const app::Settings s =
            app::ParseSettings([&](std::wstring_view key) { return key == L"Evidence" ? std::wstring(c.value) : std::wstring(); });
        EXPECT_EQ(s.Evidence, c.evidence);
        EXPECT_EQ(s.Ignored.size(), c.ignored ? 1u : 0u);
    }
}

TEST(Settings, AreReadFromTheListFilesSettingsSection)
{
    vktest::TempDir dir;
    const std::string ini = dir.File("VoktaCheck.ini");
    // The section is not the first in the file, one key is in another letter case with blanks
    // around its equals sign, and OnEvent is there twice.
    vktest::WriteFileBytes(ini, "[Item]\r\nItem001=1\tStatic\tError\tC:\\a.exe\t\r\n[Settings]\r\nRestartLimit=3\r\n"
                                     "StableMinutes=soon\r\nonevent = \"C:\\tools\\mail.exe\" \"-q x\"\r\n"
                                     "OnEvent=second\r\n");
    const app::Settings s = app::ReadSettings(util::FromUtf8(ini));
    EXPECT_EQ(s.RestartLimit, 3);
    EXPECT_EQ(s.StableMinutes, 60);
    EXPECT_EQ(s.Ignored, std::vector<std::wstring>{L"StableMinutes=soon"});
    // The value both begins and ends with a quote. The Windows profile functions would take such a
    // pair off and leave C:\tools\mail.exe" "-q x, a broken command line, so the quotes must
    // survive the reading.
    EXPECT_EQ(s.OnEvent, L"\"C:\\tools\\mail.exe\" \"-q x\"") << L"quoted at both ends, and the first key counts";
}

// ---------------------------------------------------------------- row options

struct HungCase {
    // The rest of a row after its fifth field, beginning with the tab that opens the sixth; empty
    // when the row has five fields.
    const wchar_t* tail;
    // 0 means that the row has no hung option that can be used.
    int scans;
};

// The sixth field is a list of name=value pairs parted by semicolons. The name must match whole
// and in lower case, blanks around name and value are dropped, and the value runs from 1 to 10.
// The first pair with a usable value counts, so hung=bad;hung=5 gives 5.
TEST(RowOptions, HungIsReadFromTheSixthField)
{
    const HungCase cases[] = {
        {L"", 0},
        {L"\t", 0},
        {L"\thung=2", 2},
        {L"\thung=10", 10},
        {L"\thung=11", 0},
        {L"\thung=0", 0},
        {L"\thung=x", 0},
        {L"\thung=", 0},
        {L"\t hung = 3 ", 3},
        {L"\tcolor=red;hung=4;x", 4},
        {L"\thung=bad;hung=5", 5},
        {L"\tHUNG=2", 0},
        {L"\tnohung=2", 0},
        {L"\t\thung=2", 0},       // a seventh field is not an option
        {L"\thung=3\tmore", 3},
    };
    for (const HungCase& c : cases) {
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(app::HungScans(c.tail), c.scans);
    }
}

struct WithHungCase {
    // The tail before the change, the number of scans to set (0 takes the option out) and the tail
    // after it.
    const wchar_t* tail;
    int scans;
    const wchar_t* result;
};

// An existing pair is changed where it stands and a new one goes to the end. Further hung pairs
// are dropped, so hung=x;hung=4 becomes a single hung=2. When the sixth field is emptied its tab
// goes too, unless a seventh follows: then the empty field stays, or the seventh would move into
// its place.
TEST(RowOptions, SettingHungKeepsEveryOtherPairAndWhatFollowsAsTheyAre)
{
    const WithHungCase cases[] = {
        {L"", 2, L"\thung=2"},
        {L"", 0, L""},
        {L"\t", 2, L"\thung=2"},
        {L"\thung=2", 0, L""},
        {L"\thung=2", 5, L"\thung=5"},
        {L"\tcolor=red", 2, L"\tcolor=red;hung=2"},
        {L"\tcolor=red;hung=3;=odd;;plain", 0, L"\tcolor=red;=odd;;plain"},
        {L"\tcolor=red;hung=3;=odd;;plain", 2, L"\tcolor=red;hung=2;=odd;;plain"},
        {L"\thung=x;hung=4", 2, L"\thung=2"},
        {L"\thung=2\tseventh\teighth", 0, L"\t\tseventh\teighth"},
        {L"\t\tseventh", 2, L"\thung=2\tseventh"},
    };
    for (const WithHungCase& c : cases) {
        SCOPED_TRACE(std::wstring(c.tail) + L" <- " + std::to_wstring(c.scans));
        // The table's 0 is turned into nullopt, which is what removes an option. WithOption cannot
        // use 0 for that, as crash=0 and daily=00:00 are real values.
        EXPECT_EQ(app::WithOption(c.tail, app::kHungOption, c.scans > 0 ? std::optional<int>(c.scans) : std::nullopt),
                  c.result);
    }
}

// crash, memory and daily in their forms and ranges; a value out of range or of another form is no
// option at all.
TEST(RowOptions, EachOptionIsReadInItsFormAndRange)
{
    const struct {
        const wchar_t* tail;
        // The option's own description carries its name, form and range, so one table can test all
        // of them through the same call.
        const app::RowOption& option;
        // nullopt is "no such option" and differs from 0. A daily time is held as minutes after
        // midnight: 07:30 is 7 * 60 + 30 = 450, and 23:59, the last one, is 1439. It must be
        // written as two digits, a colon and two digits.
        std::optional<int> value;
    } cases[] = {
        {L"", app::kCrashOption, std::nullopt},
        {L"\tcrash=0", app::kCrashOption, 0},
        {L"\tcrash=1", app::kCrashOption, 1},
        {L"\tcrash=2", app::kCrashOption, std::nullopt},
        {L"\tcrash=no", app::kCrashOption, std::nullopt},
        {L"\tmemory=1", app::kMemoryOption, 1},
        {L"\tmemory=4095", app::kMemoryOption, 4095},
        // The x86 build cannot see a figure of 4 GiB or more.
        {L"\tmemory=4096", app::kMemoryOption, kWide ? std::optional<int>(4096) : std::nullopt},
        {L"\tmemory=1048576", app::kMemoryOption, kWide ? std::optional<int>(1048576) : std::nullopt},
        {L"\tmemory=1048577", app::kMemoryOption, std::nullopt},
        {L"\tmemory=0", app::kMemoryOption, std::nullopt},
        {L"\tmemory=99999999999", app::kMemoryOption, std::nullopt},
        {L"\thung=2;memory=512;daily=04:00", app::kMemoryOption, 512},
        {L"\tdaily=04:00", app::kDailyOption, 240},
        {L"\tdaily=00:00", app::kDailyOption, 0},
        {L"\tdaily=23:59", app::kDailyOption, 1439},
        {L"\tdaily= 07:30 ", app::kDailyOption, 450},
        {L"\tdaily=24:00", app::kDailyOption, std::nullopt},
        {L"\tdaily=04:60", app::kDailyOption, std::nullopt},
        {L"\tdaily=4:00", app::kDailyOption, std::nullopt},
        {L"\tdaily=0400", app::kDailyOption, std::nullopt},
        {L"\tdaily=04-00", app::kDailyOption, std::nullopt},
        {L"\tdaily=-1:00", app::kDailyOption, std::nullopt},
        {L"\tdaily=01:-5", app::kDailyOption, std::nullopt},
        {L"\tdaily=240", app::kDailyOption, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(app::OptionValue(c.tail, c.option), c.value);
    }
}

// A memory limit the x64 build takes and the x86 build refuses is named for the started line, in
// the x86 build only; one no build takes, or one this build takes, is not.
TEST(RowOptions, AMemoryLimitOnlyTheX64BuildTakesIsNamedInTheX86Build)
{
    const struct {
        // In the last case the first memory pair is one that both builds take, so the 5000 behind
        // it does not matter and nothing is named.
        const wchar_t* tail;
        const wchar_t* refusedInX86;
    } cases[] = {
        {L"", nullptr},
        {L"\tmemory=4095", nullptr},
        {L"\tmemory=4096", L"memory=4096"},
        {L"\thung=2;memory= 5000 ;daily=04:00", L"memory=5000"},
        {L"\tmemory=1048576", L"memory=1048576"},
        {L"\tmemory=1048577", nullptr},
        {L"\tmemory=lots", nullptr},
        {L"\tmemory=512;memory=5000", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        // The result is the pair as name=value without the blanks around the number, ready to be
        // put into a message.
        const std::optional<std::wstring> refused = app::MemoryRefusedHere(c.tail);
        if (kWide || !c.refusedInX86) {
            // The dereference runs only when the expectation fails, which is when refused holds a
            // value.
            EXPECT_FALSE(refused.has_value()) << *refused;
        } else {
            EXPECT_EQ(refused, std::optional<std::wstring>(c.refusedInX86));
        }
    }
}

// The stored number is written in the option's own form: 605 minutes become 10:05, with both parts
// padded to two digits. Taking memory out also takes the semicolon before it, and a seventh field
// stays behind the changed sixth.
TEST(RowOptions, SettingAnOptionWritesItsFormAndKeepsTheRest)
{
    const struct {
        const wchar_t* tail;
        const app::RowOption& option;
        std::optional<int> value;
        const wchar_t* result;
    } cases[] = {
        {L"", app::kDailyOption, 240, L"\tdaily=04:00"},
        {L"", app::kDailyOption, 0, L"\tdaily=00:00"},
        {L"", app::kDailyOption, 1439, L"\tdaily=23:59"},
        {L"\thung=2", app::kDailyOption, 605, L"\thung=2;daily=10:05"},
        {L"\tdaily=04:00;memory=5", app::kMemoryOption, std::nullopt, L"\tdaily=04:00"},
        {L"\tmemory=5\tseventh", app::kMemoryOption, 1024, L"\tmemory=1024\tseventh"},
        {L"\tcolor=red", app::kCrashOption, 0, L"\tcolor=red;crash=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(app::WithOption(c.tail, c.option, c.value), c.result);
    }
}

// Options this build does not know, malformed pairs, extra fields and a lone tab at the end must
// all survive reading and saving, or saving the list would destroy what someone else wrote there.
TEST(RowOptions, TheTailGoesBackToTheFileByteForByte)
{
    const wchar_t* const values[] = {
        L"1\tStatic\tError\tC:\\a.exe\t-auto",
        L"1\tStatic\tError\tC:\\a.exe\t",
        L"1\tStatic\tError\tC:\\a.exe\t-auto\thung=2;future=yes",
        L"0\tStatic\tError\tC:\\a.exe\t\t;;=;broken\tseventh\t",
        L"1\tStatic\tError\tC:\\a.exe\t-auto\t",
    };
    for (const wchar_t* value : values) {
        SCOPED_TRACE(value);
        const app::WatchEntry e = app::ParseListValue(value);
        // Compared with the very text that was parsed, so that a lost or added tab fails as well.
        EXPECT_EQ(app::FormatListValue(e), value);
    }
    const app::WatchEntry e = app::ParseListValue(L"1\tStatic\tError\tC:\\a.exe\t-auto\thung=2");
    EXPECT_EQ(e.RunParams, L"-auto") << L"the sixth field does not reach the run parameters";
    // The tail keeps its leading tab. A row with five fields (empty tail) and one with an empty
    // sixth field (a single tab) can thus be told apart when they are written back.
    EXPECT_EQ(e.Tail, L"\thung=2");
}

// ---------------------------------------------------------------- budget

struct BudgetStep {
    // A count of whole minutes. The budget looks only at differences between them, so the tests
    // can start at 0 or at 100.
    std::int64_t minute;
    app::BudgetVerdict verdict;
    // The minute at which the next restart may be tried. It is not compared for a Restart, where
    // the tables hold 0.
    std::int64_t nextTry;  // for BackOff and Waiting
};

// Plays the steps in order on a single budget. DecideRestart records what it decides, so each
// result depends on the steps before it; a step left out or moved changes those that follow.
void RunSteps(const app::BudgetRules& rules, const std::vector<BudgetStep>& steps)
{
    app::RestartBudget budget;
    for (const BudgetStep& step : steps) {
        SCOPED_TRACE("minute " + std::to_string(step.minute));
        const app::BudgetDecision d = app::DecideRestart(budget, rules, step.minute);
        // Compared as numbers so that a failure prints a readable value for the verdict.
        EXPECT_EQ(static_cast<int>(d.Verdict), static_cast<int>(step.verdict));
        if (step.verdict != app::BudgetVerdict::Restart) {
            EXPECT_EQ(d.NextTry, step.nextTry);
        }
    }
}

using V = app::BudgetVerdict;

TEST(Budget, WithoutALimitEveryRestartGoesAhead)
{
    std::vector<BudgetStep> steps;
    for (int m = 0; m < 50; ++m)
        steps.push_back({m, V::Restart, 0});
    // The rules are the limit, the window, the longest wait and the quiet run, the last three in
    // minutes. A limit of 0 switches the budget off, so even a restart every minute goes ahead.
    RunSteps({0, 10, 60, 60}, steps);
}

TEST(Budget, RestartsFurtherApartThanTheWindowNeverWait)
{
    // A restart exactly ten minutes old no longer counts: at 15 the one at 5 is out. At 17 those
    // at 15 and 16 use up the limit of 2, and the first wait of 2 minutes gives 19.
    RunSteps({2, 10, 60, 60}, {
                                  {0, V::Restart, 0},
                                  {5, V::Restart, 0},
                                  {15, V::Restart, 0},  // the restarts at 0 and 5 have left the window
                                  {16, V::Restart, 0},
                                  {17, V::BackOff, 19},
                              });
}

// The waits are 2, 4 and 8 minutes, then 10 instead of 16, each counted from the minute of its
// BackOff: 103 + 2 = 105, 106 + 4 = 110, 111 + 8 = 119, 120 + 10 = 130. Asking again during a wait
// gives Waiting with the same time and does not lengthen it. At that time itself the restart goes
// ahead.
TEST(Budget, PastTheLimitTheWaitDoublesFromTwoMinutesUpToTheCeiling)
{
    // Three restarts within ten minutes; a signature every minute from then on.
    RunSteps({3, 10, 10, 60}, {
                                  {100, V::Restart, 0},
                                  {101, V::Restart, 0},
                                  {102, V::Restart, 0},
                                  {103, V::BackOff, 105},
                                  {104, V::Waiting, 105},
                                  {105, V::Restart, 0},  // the try the wait was for
                                  {106, V::BackOff, 110},
                                  {109, V::Waiting, 110},
                                  {110, V::Restart, 0},
                                  {111, V::BackOff, 119},
                                  {119, V::Restart, 0},
                                  // The window has emptied, but the budget refills only with a quiet run.
                                  {120, V::BackOff, 130},  // 16 is past the ceiling of 10
                                  {130, V::Restart, 0},
                                  {131, V::BackOff, 141},
                              });
}

// The budget refills after StableMinutes of checks that found the program well; minutes in which
// it was not checked well (a wait, a program that does not run) do not count.
TEST(Budget, RefillsOnlyAfterTheProgramWasFoundWellForStableMinutes)
{
    // A limit of 2 in ten minutes, waits of up to 60 minutes, and a refill after 30 quiet ones.
    const app::BudgetRules rules{2, 10, 60, 30};
    app::RestartBudget budget;
    // Uses up the budget. The lines below then go through waits of 2 and 4 minutes, so that a
    // further wait without a refill would be a longer one.
    for (std::int64_t m : {0, 1})
        ASSERT_EQ(app::DecideRestart(budget, rules, m).Verdict, V::Restart);
    ASSERT_EQ(app::DecideRestart(budget, rules, 2).NextTry, 4);
    ASSERT_EQ(app::DecideRestart(budget, rules, 4).Verdict, V::Restart);
    ASSERT_EQ(app::DecideRestart(budget, rules, 5).NextTry, 9);
    ASSERT_EQ(app::DecideRestart(budget, rules, 9).Verdict, V::Restart);
    // Well from 10 on, but not running at 20: the run that counts begins again at 21.
    for (std::int64_t m = 10; m < 40; ++m)
        app::NoteCheck(budget, m, m != 20);
    // The restarts up to minute 9 have long left the ten-minute window, so a budget that refilled
    // with the window would allow this one. The check at 20 broke the quiet run.
    EXPECT_EQ(app::DecideRestart(budget, rules, 40).Verdict, V::BackOff) << "29 minutes well are not 30";
    for (std::int64_t m = 41; m < 80; ++m)
        app::NoteCheck(budget, m, true);
    // 30 minutes and more found well: full budget, and the next wait is short again.
    EXPECT_EQ(app::DecideRestart(budget, rules, 80).Verdict, V::Restart);
    // This second restart in a row shows the refill. The one at 80 alone would not, since a wait
    // begun at 40 is over by then even without one.
    EXPECT_EQ(app::DecideRestart(budget, rules, 81).Verdict, V::Restart);
    // 82 + 2: the length of the wait has gone back to its start along with the budget.
    EXPECT_EQ(app::DecideRestart(budget, rules, 82).NextTry, 84);
}

TEST(Budget, NeverGivesUpForGood)
{
    app::RestartBudget budget;
    // A limit of 1 and a quiet run longer than the day that is played, so the budget does not
    // refill and the waits only grow.
    const app::BudgetRules rules{1, 10, 60, 100000};
    int restarts = 0;
    // A signature is found every minute for a whole day, 1440 minutes.
    for (std::int64_t m = 0; m < 24 * 60; ++m) {
        if (app::DecideRestart(budget, rules, m).Verdict == V::Restart)
            ++restarts;
    }
    // Once the wait is at its ceiling, one restart an hour.
    EXPECT_GE(restarts, 20);
    // Restarts come at 0, 3, 8, 17, 34, 67 and 128, then every 61 minutes: the wait of 60 and the
    // minute in which the signature is found again. That makes 28 in the day; the bounds leave
    // some room around it.
    EXPECT_LE(restarts, 30);
}

TEST(Budget, MinutesOfTheClockGoBackToTheSameTime)
{
    const SYSTEMTIME t = At(23, 59, 0);
    // Two minutes past 23:59 cross midnight, so the day has to move on from 15 to 16 together with
    // the hour.
    const SYSTEMTIME back = app::TimeOfMinute(app::MinuteOf(t) + 2);
    EXPECT_EQ(back.wDay, 16);
    EXPECT_EQ(back.wHour, 0);
    EXPECT_EQ(back.wMinute, 1);
}

// ---------------------------------------------------------------- alert environment

TEST(AlertEnvironment, InheritsTheEnvironmentAndReplacesAnyVoktaVariable)
{
    // An environment block: strings that each end with a null, then an empty string. The literal's
    // own closing null supplies the last one. The entry that begins with an equals sign is how
    // Windows keeps the current folder of a drive, so its name must not be taken for an empty one.
    const wchar_t inherited[] = L"=C:=C:\\work\0Path=C:\\windows\0vokta_event=stale\0ZED=1\0VOKTA_OTHER=x\0";
    // The event, the program, the detail, the count and the time; each comes out as a variable of
    // its own below.
    const app::AlertEvent e{L"restart", L"C:\\a.exe", L"line one\r\nline two", L"3", L"2026-12-15 12:00:00"};
    const std::wstring block = app::AlertEnvironment(e, inherited);
    std::vector<std::wstring> entries;
    // Walks the block string by string until the empty one. The step runs after the body, so
    // entries.back() is the string just added, and the 1 skips its null.
    for (size_t at = 0; at < block.size() && block[at]; at += entries.back().size() + 1)
        entries.emplace_back(block.c_str() + at);
    EXPECT_EQ(block.substr(block.size() - 2), std::wstring(L"\0\0", 2)) << "the block ends with an empty string";
    // Sorted by name without regard to case, as Windows expects of a block. The inherited
    // vokta_event goes because variable names ignore case, and VOKTA_OTHER goes although the alert
    // sets no such variable. The detail keeps its line break, unlike in the journal.
    const std::vector<std::wstring> expected{L"=C:=C:\\work",
                                             L"Path=C:\\windows",
                                             L"VOKTA_COUNT=3",
                                             L"VOKTA_DETAIL=line one\r\nline two",
                                             L"VOKTA_EVENT=restart",
                                             L"VOKTA_PROGRAM=C:\\a.exe",
                                             L"VOKTA_TIME=2026-12-15 12:00:00",
                                             L"ZED=1"};
    EXPECT_EQ(entries, expected);
}

// ---------------------------------------------------------------- alert command's program

// A folder standing for the system folder, one on PATH, one with spaces in its name with a
// planted "Program.exe" beside it, and a current folder holding a program of its own.
TEST(CommandProgram, IsFoundOnlyWhereTheOperatorSaid)
{
    vktest::TempDir dir;
    const std::wstring root = util::FromUtf8(dir.Path());
    // The unquoted cases below build on this path. A space in it would make them fail as "must be
    // quoted" instead of showing what they are for.
    ASSERT_EQ(root.find(L' '), std::wstring::npos);
    // tool.exe is both in the system folder and on PATH, to show which comes first. Program.exe is
    // what Windows would start for an unquoted path that runs through "Program Files".
    for (const char* file : {"sys\\tool.exe", "path1\\other.exe", "path1\\tool.exe", "Program Files\\App\\app.exe",
                             "Program.exe", "plain\\send.exe", "cwd\\cwdonly.exe"})
        ASSERT_FALSE(vktest::CopyFixture(dir, file, vktest::FixturePath("vkenvdump")).empty()) << file;
    const std::wstring sys = root + L"sys";
    // The entries ".", the empty one and "rel" depend on the current folder and must not be
    // searched. The last one is in quotes, as PATH allows.
    const std::wstring path = L".;;rel;" + root + L"path1;\"" + root + L"Program Files\"";
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    // From here on cwdonly.exe lies in the current folder. A search that used that folder, or the
    // "." in PATH, would find it.
    ASSERT_TRUE(SetCurrentDirectoryW((root + L"cwd").c_str()));

    struct Case {
        std::wstring command;
        std::wstring path;   // the program found, or
        std::wstring error;  // a piece of the reason it was refused
    };
    // A missing .exe is added, and the name keeps the letter case of the command. An unquoted path
    // is accepted when it has no space of its own, even with arguments behind it. A path that
    // begins with a single backslash, or with a drive but no backslash after it, still depends on
    // the current folder or drive and is refused as relative.
    const Case cases[] = {
        {L"tool /x", root + L"sys\\tool.exe", {}},
        {L"  \ttool", root + L"sys\\tool.exe", {}},
        {L"TOOL.EXE arg", root + L"sys\\TOOL.EXE", {}},
        {L"other.exe", root + L"path1\\other.exe", {}},
        {L"cwdonly", {}, L"not in the system folder or PATH"},
        {L"nosuch -x", {}, L"nosuch.exe is not in the system folder or PATH"},
        {L"\"" + root + L"Program Files\\App\\app.exe\" -a", root + L"Program Files\\App\\app.exe", {}},
        {root + L"Program Files\\App\\app.exe -a", {}, L"must be quoted"},
        {root + L"Program Files\\App\\app.exe", {}, L"must be quoted"},
        {root + L"plain\\send.exe " + root + L"out.txt", root + L"plain\\send.exe", {}},
        {root + L"plain\\send -x", root + L"plain\\send.exe", {}},
        {L"plain\\send.exe", {}, L"relative"},
        {L".\\send.exe", {}, L"relative"},
        {L"\\plain\\send.exe", {}, L"relative"},
        {L"C:send.exe", {}, L"relative"},
        {L"\"" + root + L"plain\\\" x", {}, L"ends with a backslash"},
        {L"\"" + root + L"plain\\send.exe", {}, L"not closed"},
        {root + L"missing.exe", {}, L"not found"},
        {L"", {}, L"no program"},
        {L"   ", {}, L"no program"},
        {L"\"\" x", {}, L"no program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(util::Utf8(c.command));
        const app::CommandProgram found = app::FindCommandProgram(c.command, sys, path);
        // For a refused command the expected path is empty, so a reason never comes together with
        // a program.
        EXPECT_EQ(found.Path, c.path);
        if (c.error.empty())
            EXPECT_EQ(found.Error, L"");
        else
            EXPECT_NE(found.Error.find(c.error), std::wstring::npos) << util::Utf8(found.Error);
    }
    // Must come before dir is destroyed: Windows does not remove a folder that is a process's
    // current one.
    SetCurrentDirectoryW(before);
}

// ---------------------------------------------------------------- elevation prompt

TEST(ElevationPrompt, ComesOnlyWhereTheManifestAsksForRightsTheWatchdogLacks)
{
    using app::Elevation;
    const std::string require = R"(<trustInfo><security><requestedPrivileges>
        <requestedExecutionLevel level="requireAdministrator" uiAccess="false"/></requestedPrivileges></security></trustInfo>)";
    // Single quotes, blanks around the equals sign and level as the second attribute, all of them
    // valid XML that a plain text search would miss.
    const std::string highest = R"(<requestedExecutionLevel uiAccess='false' level = 'highestAvailable' />)";
    const std::string invoker = R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)";
    const struct {
        std::string manifest;
        Elevation own;
        // Given apart from the kind of token, because a Default token can be either: with
        // requireAdministrator it prompts when not elevated and does not when elevated. With
        // highestAvailable a Default token has nothing higher to ask for, so only the Limited one
        // prompts.
        bool elevated;
        bool prompt;
    } cases[] = {
        {"", Elevation::Limited, false, false},
        {"<assembly/>", Elevation::Default, false, false},
        {invoker, Elevation::Limited, false, false},
        {require, Elevation::Limited, false, true},
        {require, Elevation::Default, false, true},
        {require, Elevation::Full, true, false},
        {require, Elevation::Default, true, false},
        {R"(<requestedExecutionLevel level="RequireAdministrator"/>)", Elevation::Limited, false, true},
        {highest, Elevation::Limited, false, true},
        {highest, Elevation::Default, false, false},
        {highest, Elevation::Full, true, false},
        {R"(<requestedExecutionLevel level="requireAdministrator)", Elevation::Limited, false, false},
        {R"(<requestedExecutionLevel xlevel="requireAdministrator"/>)", Elevation::Limited, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest + " own " + std::to_string(static_cast<int>(c.own)) + (c.elevated ? " elevated" : ""));
        // The last two manifests have no level attribute that can be read: one value is never
        // closed, the other attribute only ends in "level". Both count as asking for nothing.
        EXPECT_EQ(app::NeedsElevationPrompt(c.manifest, c.own, c.elevated), c.prompt);
    }
}

// ---------------------------------------------------------------- tray switch

TEST(TraySwitch, IsAnArgumentOfItsOwn)
{
    // The switch counts in either letter case and at any place after the program, but only as a
    // whole argument. Text inside the quoted program path does not count, even if it ends in
    // /tray.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"\"C:\\Program Files\\VoktaCheck.exe\" /tray", true},
        {L"C:\\VoktaCheck.exe /TRAY", true},
        {L"C:\\VoktaCheck.exe", false},
        {L"C:\\VoktaCheck.exe /trayx", false},
        {L"\"C:\\tray dir\\/tray\"", false},
        {L"\"C:\\VoktaCheck.exe\" other /tray", true},
    };
    for (const auto& [line, has] : cases) {
        SCOPED_TRACE(util::Utf8(line));
        EXPECT_EQ(app::HasTraySwitch(line), has);
    }
    // The path is put in quotes because of its space; without them it would be split and the
    // program not found.
    EXPECT_EQ(app::RunCommand(L"C:\\Program Files\\VoktaCheck.exe"), L"\"C:\\Program Files\\VoktaCheck.exe\" /tray");
    // What RunCommand writes has to be recognised by HasTraySwitch, so a change to the switch in
    // one of them alone fails here.
    EXPECT_TRUE(app::HasTraySwitch(app::RunCommand(L"C:\\Program Files\\VoktaCheck.exe").c_str()));
}

}  // namespace
