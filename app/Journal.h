// The restart journal: one UTF-8 line per event in a text file beside the list file, so an
// operator can tell afterwards what the watchdog did while nobody watched.
#pragma once
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace app {

// How the Windows event log rates an event: by what it means for the programs watched.
enum class EventLevel : WORD {
    Information = EVENTLOG_INFORMATION_TYPE,
    Warning = EVENTLOG_WARNING_TYPE,
    Error = EVENTLOG_ERROR_TYPE,
};

// Every event the journal names: its id in the Windows event log (the message of that id in
// res/Events.mc is its sentence there), its level, whether it also starts the alert command, and
// whether it begins a restart of a watched program (what the journal window counts). Ids go by
// hundreds: 1xx the watchdog, 2xx a restart's cause, 3xx a restart's steps, 4xx the list file,
// 5xx the pause. The user's guides explain each word; a test holds them to this table.
struct JournalEventWord {
    std::string_view Word;
    WORD Id;
    EventLevel Level;
    bool Alerts;
    bool BeginsRestart = false;
};
inline constexpr JournalEventWord kJournalEvents[] = {
    // the watchdog itself
    {"started", 101, EventLevel::Information, false},
    {"exited", 102, EventLevel::Information, false},
    {"error", 104, EventLevel::Error, true},
    // a restart's cause
    {"restart", 201, EventLevel::Warning, true, true},
    {"not-responding", 202, EventLevel::Warning, true, true},
    {"crashed", 203, EventLevel::Warning, true, true},
    {"memory", 204, EventLevel::Warning, true, true},
    {"scheduled", 205, EventLevel::Warning, false, true},
    {"gone", 206, EventLevel::Warning, true, true},
    {"manual", 207, EventLevel::Warning, false, true},
    // a restart's steps
    {"closed", 301, EventLevel::Information, false},
    {"killed", 302, EventLevel::Information, false},
    {"stop-failed", 303, EventLevel::Error, true},
    {"launched", 304, EventLevel::Information, false},
    {"launch-failed", 305, EventLevel::Error, true},
    {"backing-off", 306, EventLevel::Warning, true},
    // the list file
    {"unsafe-list", 401, EventLevel::Error, false},
    {"list-unreadable", 402, EventLevel::Error, false},
    {"list-utf16", 403, EventLevel::Information, false},
    // the pause
    {"paused", 501, EventLevel::Information, false},
    {"resumed", 502, EventLevel::Information, false},
};

// What the metrics count restarts by: the events that begin one, a signature's under "signature".
inline constexpr std::string_view kRestartCauses[] = {"signature", "crashed", "not-responding", "memory",
                                                     "scheduled", "manual",  "gone"};
inline constexpr std::size_t kNoRestartCause = std::size(kRestartCauses);
// For each event of kJournalEvents, its place in kRestartCauses, worked out when the program is built.
inline constexpr auto kEventCauses = [] {
    std::array<std::size_t, std::size(kJournalEvents)> causes{};
    for (std::size_t e = 0; e < causes.size(); ++e) {
        const JournalEventWord& event = kJournalEvents[e];
        const std::string_view cause = event.Word == "restart" ? std::string_view("signature") : event.Word;
        causes[e] = kNoRestartCause;
        for (std::size_t i = 0; event.BeginsRestart && i < std::size(kRestartCauses); ++i) {
            if (kRestartCauses[i] == cause)
                causes[e] = i;
        }
    }
    return causes;
}();

// An event as the code names it: a word from kJournalEvents, looked up when the program is built,
// so a word missing from the table does not compile and the table stays the whole list.
class JournalEvent {
public:
    consteval JournalEvent(const char* word) : index_(IndexOf(word)) {}
    constexpr std::string_view Word() const { return kJournalEvents[index_].Word; }
    constexpr bool Alerts() const { return kJournalEvents[index_].Alerts; }
    constexpr WORD Id() const { return kJournalEvents[index_].Id; }
    constexpr EventLevel Level() const { return kJournalEvents[index_].Level; }
    constexpr bool BeginsRestart() const { return kJournalEvents[index_].BeginsRestart; }
    // The event's place in kRestartCauses; kNoRestartCause for one that begins no restart.
    constexpr std::size_t RestartCause() const;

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

constexpr std::size_t JournalEvent::RestartCause() const { return kEventCauses[index_]; }

// Every event that begins a restart is counted under a cause.
consteval bool EveryRestartHasACause()
{
    for (std::size_t e = 0; e < std::size(kJournalEvents); ++e) {
        if (kJournalEvents[e].BeginsRestart && kEventCauses[e] == kNoRestartCause)
            return false;
    }
    return true;
}
static_assert(EveryRestartHasACause(), "a restart's event needs its cause in kRestartCauses");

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
// The columns of a line: time, event, program, detail, pid (empty for 0) and picture (a
// restart's: the evidence file's name, or why there is none). The program, detail and picture are
// cleaned as JournalDetail cleans a detail (the path is not cut). The event log gets the same.
using JournalColumns = std::array<std::wstring, 6>;
JournalColumns JournalColumnsOf(const SYSTEMTIME& time, JournalEvent event, std::wstring_view program,
                                std::wstring_view detail, DWORD processId = 0, std::wstring_view picture = {});
// The columns joined by tabs, CR LF, in UTF-8; the picture column only where there is one, so
// readers that know five columns ignore it.
std::string JournalLine(const JournalColumns& columns);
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
