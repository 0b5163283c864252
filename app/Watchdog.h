// The watchdog as one object: made from the list file's path, it reads the list and the settings
// and builds the reporter, the system programs and the supervisor; it journals its start and
// its end, and saves the list. The main window only shows it and hands it what the user does.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ListGuard.h"
#include "app/Programs.h"
#include "app/Reporter.h"
#include "app/Settings.h"
#include "app/Supervisor.h"
#include "app/WatchRows.h"
#include "vcl/ExtCtrls.h"

namespace app {

class Watchdog {
public:
    // What whoever shows the watchdog is told; each may be empty.
    struct View {
        // Read when a program is launched: show it minimized?
        std::function<bool()> LaunchMinimized;
        // A scan, a check on demand or a restart on demand begins or ends.
        std::function<void(bool busy)> BusyChanged;
        std::function<void(const CheckResult& result)> Checked;
        // What the tip says may have changed: a pause, the journal's state.
        std::function<void()> StateChanged;
    };
    // The supervisor's questions to the system go to the real one; wrap may put its own in
    // front of it (a test's refused kill).
    using WrapPrograms = std::function<std::unique_ptr<ProgramQueries>(ProgramQueries& system)>;

    // listFile: the list's full path, which names the journal, the pictures' folder and the lock.
    explicit Watchdog(std::wstring listFile, WrapPrograms wrap = {});
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    const std::wstring& ListFile() const noexcept { return listFile_; }
    WatchRows& Rows() noexcept { return rows_; }
    const WatchRows& Rows() const noexcept { return rows_; }
    Supervisor& Supervision() noexcept { return *supervisor_; }
    const Supervisor& Supervision() const noexcept { return *supervisor_; }
    const Settings& CurrentSettings() const noexcept { return settings_; }
    Reporter& Reports() noexcept { return *reporter_; }
    // Elevated, a list file or folder that others can write: nothing of the list is run.
    const std::optional<UnsafeList>& Unsafe() const noexcept { return unsafe_; }
    // Every row line the file held, the ones the list refused included, for the entry boxes to
    // offer; given once, as nothing else needs them.
    std::vector<WatchEntry> TakeListed() noexcept { return std::move(listed_); }
    // The text the last check read (a check on demand's included); the detect mode's reading too.
    const std::wstring& LastText() const noexcept { return lastText_; }
    void SetLastText(std::wstring text) { lastText_ = std::move(text); }
    // What the journal's state calls for saying; empty while it is written as it should be.
    std::wstring JournalStateText() const { return reporter_->JournalStateText(); }

    // Local time, which the journal and the schedule read; tests set it to say what time it is.
    std::function<SYSTEMTIME()> Clock;
    // Milliseconds of a clock that only moves forward, which every duration is counted in (the
    // restart's waits, the budget, the pause); tests may move it on.
    std::function<std::uint64_t()> WaitClock;
    View Screen;

    // Journals the start (and a list that could not be read or that others can write), and
    // begins watching for programs that have gone.
    void Start();
    // Writes the list file from the rows; an error escapes to the caller.
    void Save();
    // The end of the run: no restart is begun any more, the journal says `exited`, the metrics
    // say down. Again, it does nothing.
    void Stop();
    // At a log-off or shut-down: nothing more is launched, and the list is saved; a failure is
    // kept quiet, since nobody is there to answer a message.
    void EndSession();
    bool Stopped() const noexcept { return stopped_; }
    // voktacheck.prom in the Metrics folder, when there is one.
    void WriteMetrics(bool up = true);

private:
    class ExitWindow;
    void Wire();
    void ProgramEnded(LPARAM id);

    std::wstring listFile_;
    WatchRows rows_;
    Settings settings_;
    std::vector<WatchEntry> listed_;
    std::optional<UnsafeList> unsafe_;
    std::unique_ptr<Reporter> reporter_;
    std::unique_ptr<ExitWindow> exitWindow_;
    std::unique_ptr<SystemPrograms> system_;
    std::unique_ptr<ProgramQueries> wrapped_;
    std::unique_ptr<Supervisor> supervisor_;
    // Wakes the supervisor when a restart's wait is over.
    vcl::TTimer wake_;
    std::wstring metricsFolder_;
    std::int64_t startTime_ = 0;  // seconds since 1970
    std::wstring lastText_;
    bool stopped_ = false;
};

// The `started` line's detail: rows kept but not shown, settings ignored, memory limits this
// build cannot see passed; empty when there is nothing to say.
std::wstring StartedDetail(const WatchRows& rows, const Settings& settings);

// The tray icon's tip: the title, then what stands in the way of the watching (a pause, a list
// that could not be read or that others can write, the journal's state, a program that cannot
// be started without a person's consent).
std::wstring TipText(const std::wstring& title, const Watchdog& dog);

}  // namespace app
