// What the watchdog tells of itself: a journal line for every event, the same event in the
// Windows event log, and for the events an operator wants to hear of at once, the alert command. It keeps whether the journal can be
// written, for the window to say so.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/EventLog.h"
#include "app/Journal.h"

namespace app {

// What a row's event carries besides its journal columns.
struct EventExtras {
    DWORD ProcessId = 0;                     // the journal's pid column
    const std::wstring* AlertDetail = nullptr;  // the alert's detail when it differs from the journal's
    std::wstring Count;                      // the row's restart counter, for the alert
    std::wstring Picture;                    // the journal's picture column (a restart's)
};

class Reporter {
public:
    // clock gives the local time the lines carry; onEvent is the alert command (none when empty);
    // eventLog gets every event (none when empty).
    Reporter(std::wstring journalPath, std::wstring onEvent, std::function<SYSTEMTIME()> clock,
             EventWriter eventLog = {});

    // A journal line, and the alert for the events that have one.
    void Report(JournalEvent event, std::wstring_view program, std::wstring_view detail,
                const EventExtras& extras = {});
    // A journal line and its event in the log, without the alert.
    void Record(JournalEvent event, std::wstring_view program, std::wstring_view detail, DWORD processId = 0,
                std::wstring_view picture = {});

    bool JournalFailed() const noexcept { return journalFailed_; }
    // Where the events go besides the journal; tests put a recorder here.
    EventWriter EventLog;
    // Past its limit the journal could not be moved aside: it grows, and past its bound drops lines.
    bool JournalStuck() const noexcept { return journalStuck_; }
    // The lines dropped since it got stuck.
    std::uint64_t JournalDropped() const noexcept { return dropped_; }
    // What the window says of the journal: empty while it is written as it should be.
    std::wstring JournalStateText() const;
    // Raised when the journal's state changes (it fails, gets stuck, drops a line, or works again).
    std::function<void()> OnJournalStateChanged;

private:
    void Alert(JournalEvent event, std::wstring_view program, std::wstring_view detail, const std::wstring& count);

    JournalFile journal_;
    std::wstring onEvent_;
    std::function<SYSTEMTIME()> clock_;
    bool journalFailed_ = false;
    bool journalStuck_ = false;
    std::uint64_t dropped_ = 0;
    bool alertFailed_ = false;
};

}  // namespace app
