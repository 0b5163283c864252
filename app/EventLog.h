// The Windows event log: every journal event also goes to the Application log under our own
// source, where the tools that watch many machines collect it. The sentence Event Viewer shows for
// an event id comes from the message table in this exe (res/Events.mc), once the source is
// registered; unregistered, the viewer shows the event's strings alone.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/Journal.h"

namespace app {

inline constexpr wchar_t kEventSource[] = L"VoktaCheck";
inline constexpr wchar_t kEventSourceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\VoktaCheck";
inline constexpr wchar_t kRegisterSwitch[] = L"/register-eventlog";
inline constexpr wchar_t kUnregisterSwitch[] = L"/unregister-eventlog";

// One event as the log gets it: the journal event's id and level, the journal's columns as the
// insertion strings (%1 time to %6 picture, all six always given, empty ones as empty strings).
struct EventRecord {
    WORD Id = 0;
    EventLevel Level = EventLevel::Information;
    JournalColumns Strings;
};
using EventWriter = std::function<void(const EventRecord& record)>;

// ReportEventW to the Application log. The source is opened on the first event; a log that
// refuses it is not asked again this session, and a write that fails is let go: nothing waits on
// the log, and nothing tries again.
EventWriter SystemEventLog();

// What the command line asks of the event log, if anything.
enum class EventSourceSwitch { None, Register, Unregister };
EventSourceSwitch EventSourceSwitchOf(const wchar_t* commandLine);
// Writes the source's key (EventMessageFile: exePath; TypesSupported: error, warning and
// information), or removes it (a key that is not there is no error). ERROR_SUCCESS or the
// registry's error; HKLM needs an administrator.
LSTATUS AddEventSource(std::wstring_view exePath);
LSTATUS RemoveEventSource();
// The line /register-eventlog and /unregister-eventlog answer with, in the program's language.
std::wstring EventSourceAnswer(EventSourceSwitch which, LSTATUS status);

}  // namespace app
