// Alerts: the operator's own command (OnEvent) started once per event. The event reaches it only
// through environment variables, never through its command line: the detail is text read from
// another program's window.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace app {

struct AlertEvent {
    std::wstring Event;    // VOKTA_EVENT: the journal's event word
    std::wstring Program;  // VOKTA_PROGRAM
    std::wstring Detail;   // VOKTA_DETAIL: whole, line breaks and all
    std::wstring Count;    // VOKTA_COUNT: the entry's restart counter
    std::wstring Time;     // VOKTA_TIME: as the journal writes it
};

// The environment block for the command: the inherited block (a run of "name=value" strings,
// each NUL-ended, the run ended by one more NUL) without any VOKTA_ variable of its own, and the
// event's five variables; sorted by name without regard to case, as the system expects.
std::wstring AlertEnvironment(const AlertEvent& event, const wchar_t* inherited);

// The program a command line starts, found only where the operator said: a path as written
// (absolute, ".exe" added where its name has no extension), or a bare name in systemFolder and
// then in the absolute folders of pathVariable. Never the watchdog's own folder or the current
// one, where a planted copy could wait. An unquoted path with spaces is refused, not guessed.
struct CommandProgram {
    std::wstring Path;   // the file to start; empty when refused
    std::wstring Error;  // why it was refused
};
CommandProgram FindCommandProgram(std::wstring_view commandLine, std::wstring_view systemFolder,
                                  std::wstring_view pathVariable);
// The same with the system folder and this process's PATH.
CommandProgram FindCommandProgram(std::wstring_view commandLine);

// Starts commandLine's program (FindCommandProgram) with that environment, without a window, and
// does not wait for it. On a failure, error gets the reason or the system's text for it.
bool StartAlert(std::wstring_view commandLine, const AlertEvent& event, std::wstring& error);

// The system's text for an error code, without the line break it ends with.
std::wstring SystemErrorText(DWORD code);

}  // namespace app
