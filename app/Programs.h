// What the supervisor asks of the system about a watched program, behind one interface so that
// its rules can be driven by a program list the test makes up. The real one goes to the windows
// and processes of this session.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ExitWatch.h"
#include "app/Journal.h"
#include "app/Launch.h"
#include "app/WatchList.h"
#include "inspect/CrashReports.h"
#include "inspect/ScanCache.h"

namespace app {

// The window a restart's decision was made on, for its picture.
enum class Sight {
    Text,         // the window under which the check read the row's text
    CrashDialog,  // the crash dialog that holds the program
    Program,      // the program's window
    None,         // no window: the program is not running
};

// A crash reporter that holds a process of the program.
struct CrashHold {
    DWORD Reporter = 0;
    std::wstring DialogText;
};

class ProgramQueries {
public:
    virtual ~ProgramQueries() = default;
    // What was seen of the windows is out of date: a new pass begins, or a restart changed them.
    virtual void Forget() = 0;
    // The text the row's check looks at: of the controls of its class, the one that shows its
    // signature, else the first direct child of the class; empty when there is none.
    virtual std::wstring ControlText(const WatchEntry& row) = 0;
    virtual bool Running(const std::wstring& programPath) = 0;
    // The same from this pass's one process walk, which later rows share.
    virtual bool RunningInPass(const std::wstring& programPath) = 0;
    // The program has a window that the system takes for hung or that does not answer in time.
    virtual bool NotResponding(const std::wstring& programPath) = 0;
    // Asks the program's window to close, without waiting for it to go.
    virtual void RequestClose(const std::wstring& programPath) = 0;
    // Terminates every process of the program.
    virtual void Kill(const std::wstring& programPath) = 0;
    // awaitExit: the process started is waited on (AwaitRunning).
    virtual LaunchResult Launch(const std::wstring& programPath, const std::wstring& runParams, bool minimized,
                                bool awaitExit) = 0;
    // Whether the program runs, waiting on each of its processes that can be opened to be waited
    // on (once each); the end of each is told to the supervisor (Supervisor::Exited) by whoever
    // shows it. A process that has ended but is still listed (a handle keeps it) does not run.
    virtual bool AwaitRunning(const std::wstring& programPath) = 0;
    // The crash reporter that names a process of the program, if one does.
    virtual std::optional<CrashHold> HeldByCrashReporter(const std::wstring& programPath) = 0;
    // Ends that reporter, one found in this pass, through the handle it was found with (and no other).
    virtual void EndReporter(DWORD reporterId) = 0;
    // The private memory of the program's largest process in bytes; std::nullopt when no process
    // of it could be read.
    virtual std::optional<std::uint64_t> PrivateBytes(const std::wstring& programPath) = 0;
    // Before a restart: the picture of the window seen as sight says, named for the time and the
    // event. The file's name, "no picture: <reason>", or empty when pictures are off.
    virtual std::wstring Picture(const std::wstring& programPath, Sight sight, const SYSTEMTIME& time,
                                 JournalEvent event) = 0;
};

// The system's answers. The windows of one pass are walked once; Forget starts afresh.
class SystemPrograms final : public ProgramQueries {
public:
    // owner: the window a launch's messages belong to; evidenceFolder: where pictures go (none
    // when empty); the end of a process waited on is posted to notify as message (TakeExit).
    SystemPrograms(HWND owner, std::wstring evidenceFolder, HWND notify, UINT message)
        : owner_(owner), evidenceFolder_(std::move(evidenceFolder)), exits_(notify, message)
    {
    }

    void Forget() override;
    std::wstring ControlText(const WatchEntry& row) override;
    bool Running(const std::wstring& programPath) override;
    bool RunningInPass(const std::wstring& programPath) override;
    bool NotResponding(const std::wstring& programPath) override;
    void RequestClose(const std::wstring& programPath) override;
    void Kill(const std::wstring& programPath) override;
    LaunchResult Launch(const std::wstring& programPath, const std::wstring& runParams, bool minimized,
                        bool awaitExit) override;
    bool AwaitRunning(const std::wstring& programPath) override;
    // The end the posted message with this lParam told of.
    std::optional<ProcessExit> TakeExit(LPARAM id) { return exits_.Take(id); }
    // Processes waited on now.
    std::size_t Awaited() const noexcept { return exits_.Count(); }
    std::optional<CrashHold> HeldByCrashReporter(const std::wstring& programPath) override;
    void EndReporter(DWORD reporterId) override;
    std::optional<std::uint64_t> PrivateBytes(const std::wstring& programPath) override;
    std::wstring Picture(const std::wstring& programPath, Sight sight, const SYSTEMTIME& time,
                         JournalEvent event) override;

private:
    // Calls visit(handle) for each process of this pass's walk that runs the program in this
    // session, opened for queries, until visit returns false.
    template <class Visit>
    void ForEachProcessInPass(const std::wstring& programPath, Visit visit);

    HWND owner_;
    std::wstring evidenceFolder_;
    inspect::ScanCache cache_;
    // Of this pass: the reporters found, the window the last text was read under, the last
    // crash dialog found.
    std::optional<std::vector<inspect::CrashReport>> reports_;
    HWND textWindow_ = nullptr;
    HWND crashDialog_ = nullptr;
    ExitWatch exits_;
    // The window the last row read through UI Automation found its text in.
    HWND drawnWindow_ = nullptr;
    // Programs whose last read through UI Automation got no answer, and those of this pass: a
    // program that did not answer is not asked again until its windows answer.
    std::set<std::wstring> uiaSilent_;
    std::set<std::wstring> uiaSilentNow_;
};

}  // namespace app
