// The journal as its window shows it: the last lines of the journal and of its old file, read
// without holding either, taken leniently line by line, filtered by words, and the restarts
// counted per program. Nothing here needs a window.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The window shows at most this many lines of the two files together.
inline constexpr std::size_t kHistoryLines = 5000;
// The tail is read in a first window of this many bytes, four times larger at each try that found
// too few lines, up to the last; a journal of lines longer than that shows fewer lines.
inline constexpr std::uint64_t kTailFirstBytes = 256 * 1024;
inline constexpr std::uint64_t kTailMostBytes = 16 * 1024 * 1024;

// One journal line: time TAB event TAB program TAB detail TAB pid [TAB picture].
struct HistoryLine {
    std::int64_t When = 0;  // the time column as TicksOf gives it
    std::wstring Time, Event, Program, Detail, Picture;
};

// A line of the journal (without its line end) as the window takes it: false when it does not
// begin with a time "YYYY-MM-DD HH:MM:SS" and a tab, or the time is not one. Missing columns are
// empty, columns past the sixth are ignored, bytes that are not UTF-8 show as U+FFFD and control
// characters as spaces.
bool ParseHistoryLine(std::string_view line, HistoryLine& out);

// The lines of text (ended by CR LF, LF or CR alone; the last may lack its end) that parse, in
// the text's order, at most the last most of them.
std::vector<HistoryLine> ParseHistoryText(std::string_view text, std::size_t most);

// The last bytes of a file read for the window, opened so that the writer, a rename and a delete
// all go on meanwhile, and closed before it returns.
struct FileTail {
    bool Opened = false;
    std::string Text;        // whole lines: a first line cut by the start of the read is left out
    std::uint64_t End = 0;   // the offset just past the last line end (the unended rest is not in Text)
    std::uint64_t Read = 0;  // bytes read, over every try
};
// At least the last lines lines of the file (fewer when the file holds fewer, or they need more
// than kTailMostBytes). wholeFile: the file is done with, so an unended last line counts too.
FileTail ReadFileTail(const std::wstring& path, std::size_t lines, bool wholeFile);
// The whole lines from offset on (none when the file is shorter).
FileTail ReadFileFrom(const std::wstring& path, std::uint64_t offset);

// The journal's lines and its old file's ("<journal>.1"), kept up to date by Refresh.
class JournalHistory {
public:
    explicit JournalHistory(std::wstring journal, std::size_t most = kHistoryLines);

    // Reads what changed since the last call: the new lines of a journal that grew, the tail again
    // after a rotation (the old file changed, or the journal shrank) or when more than
    // kTailFirstBytes were appended at once. Costs two attribute queries when nothing changed.
    // True when the lines changed.
    bool Refresh();
    // Lets go of the lines; the next Refresh reads them again.
    void Clear();

    // Oldest first.
    const std::vector<HistoryLine>& Lines() const noexcept { return lines_; }
    const std::wstring& Journal() const noexcept { return journal_; }
    // Bytes read by the last Refresh.
    std::uint64_t BytesRead() const noexcept { return read_; }

private:
    struct Stamp {
        bool Exists = false;
        std::uint64_t Size = 0;
        FILETIME Written{};
        bool operator==(const Stamp& o) const noexcept;
    };
    static Stamp StampOf(const std::wstring& path);
    void ReadAll(const Stamp& old);

    std::wstring journal_;
    std::size_t most_;
    std::vector<HistoryLine> lines_;
    bool loaded_ = false;
    Stamp old_;
    std::uint64_t offset_ = 0;  // where the journal's next unread line begins
    std::uint64_t read_ = 0;
};

// The places in lines (newest first) of the lines that hold every word of filter (words apart
// by spaces) in any column, without regard to case. An empty filter keeps every line.
std::vector<std::size_t> FilterHistory(const std::vector<HistoryLine>& lines, std::wstring_view filter);

// Whether the event word begins a restart (kJournalEvents).
bool BeginsRestart(std::wstring_view event);

// How often a program was restarted in the last 24 hours and 7 days before now (lines after now
// count as well: a clock set back). One entry per program (paths compared without regard to case,
// shown as first met), most restarts in 24 hours first, then in 7 days, then by name.
struct RestartCounts {
    std::wstring Program;
    int Day = 0;
    int Week = 0;
};
std::vector<RestartCounts> CountRestarts(const std::vector<HistoryLine>& lines, const SYSTEMTIME& now);

// The picture a line names, as a full path: a bare file name (no folder, drive or share) that is
// a plain file in the evidence folder beside the journal (named after it, "VoktaCheck-evidence"
// for "VoktaCheck.log"), itself a plain folder; empty for anything else.
std::wstring PicturePath(const HistoryLine& line, const std::wstring& journal);

}  // namespace app
