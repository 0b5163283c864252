// The restart journal: one UTF-8 line per event in a text file beside the list file, so an
// operator can tell afterwards what the watchdog did while nobody watched.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace app {

// Every event the journal names, whether it also starts the alert command, and whether it begins
// a restart of a watched program (what the journal window counts). The user's guides explain each
// word; a test holds them to this table.
struct JournalEventWord {
    std::string_view Word;
    bool Alerts;
    bool BeginsRestart = false;
};
inline constexpr JournalEventWord kJournalEvents[] = {
    // the watchdog itself
    {"started", false}, {"exited", false}, {"paused", false}, {"resumed", false}, {"error", true},
    // a watched program
    {"restart", true, true}, {"not-responding", true, true}, {"crashed", true, true}, {"memory", true, true},
    {"scheduled", false, true}, {"manual", false, true}, {"gone", true, true}, {"closed", false}, {"killed", false},
    {"stop-failed", true}, {"launched", false}, {"launch-failed", true}, {"backing-off", true},
    // the list file
    {"list-unreadable", false}, {"unsafe-list", false},
};

// An event as the code names it: a word from kJournalEvents, looked up when the program is built,
// so a word missing from the table does not compile and the table stays the whole list.
class JournalEvent {
public:
    consteval JournalEvent(const char* word) : index_(IndexOf(word)) {}
    constexpr std::string_view Word() const { return kJournalEvents[index_].Word; }
    constexpr bool Alerts() const { return kJournalEvents[index_].Alerts; }

private:
    static consteval std::size_t IndexOf(std::string_view word)
    {
        for (std::size_t i = 0; i < std::size(kJournalEvents); ++i) {
            if (kJournalEvents[i].Word == word)
                return i;
        }
        throw "not a journal event: add it to kJournalEvents";
    }
    std::size_t index_;
};

// Past this size the file becomes "<name>.1" (one old file kept) and a new one starts; where the
// file cannot be moved (a reader holds it), it is copied to "<name>.1" and starts over in place.
inline constexpr std::uint64_t kJournalLimit = 1024 * 1024;
// Where it can be neither moved nor copied aside, it grows up to this size; past it new lines are
// dropped, and the old ones are never touched.
inline constexpr std::uint64_t kJournalBound = 16 * 1024 * 1024;
// A detail keeps at most this many characters of its first line.
inline constexpr size_t kJournalDetailChars = 200;

// "YYYY-MM-DD HH:MM:SS".
std::wstring JournalTime(const SYSTEMTIME& time);
// The first line of text (up to a CR or LF), tabs as spaces, cut to kJournalDetailChars
// characters without splitting a surrogate pair.
std::wstring JournalDetail(std::wstring_view text);
// The line of the control's text that holds the signature (the first such line, lines ended by
// CR, LF or both); the first line when none holds it on its own.
std::string SignatureLine(std::string_view text, std::string_view signature);
// time TAB event TAB program TAB detail TAB pid, CR LF, in UTF-8; the pid column is empty for 0.
// A restart's line has a sixth column, picture: the evidence file's name, or why there is none;
// readers that know five columns ignore it. The program, detail and picture are cleaned as
// JournalDetail cleans a detail (the path is not cut).
std::string JournalLine(const SYSTEMTIME& time, JournalEvent event, std::wstring_view program,
                        std::wstring_view detail, DWORD processId = 0, std::wstring_view picture = {});
std::string Utf8(std::wstring_view text);
// Back from UTF-8; invalid bytes become U+FFFD (the conversion's own replacement).
std::wstring FromUtf8(std::string_view text);

// How an append went: true when the line was written whole.
struct JournalWrite {
    bool Written = false;
    // Past its limit the journal could be neither moved nor copied aside: the line went on its
    // end, or was dropped past kJournalBound.
    bool Stuck = false;
    explicit operator bool() const noexcept { return Written; }
};

// The journal file. Each line is appended and flushed at once; nothing is kept open between
// lines, so a journal that cannot be written holds nothing up.
class JournalFile {
public:
    explicit JournalFile(std::wstring path = {}) : path_(std::move(path)) {}
    JournalWrite Append(std::string_view line) const;

private:
    std::wstring path_;
};

}  // namespace app
