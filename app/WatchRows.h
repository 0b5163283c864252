// The watch list while the program runs: the rows in list order (scan order, file order), each
// with its restart counter and the state the supervisor keeps for it. The list view shows it and
// hands the user's edits to it; nothing is read back out of the view.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Budget.h"
#include "app/Journal.h"
#include "app/ListFile.h"
#include "app/WatchList.h"

namespace app {

// A row's own id: given when it is added, never given again.
using RowId = std::uint64_t;

struct WatchRow {
    RowId Id = 0;
    WatchEntry Entry;  // the stored fields, the row's options (its tail) included
    int RestartCount = 0;
    int HungScans = 0;  // scans in a row in which the program's window did not answer
    RestartBudget Budget;
    // The row names the watchdog itself (a hand-edited file): it is shown, never checked, stopped
    // or launched.
    bool NamesWatchdog = false;
    // Its last launch was refused because it needs rights the watchdog lacks; the tip says so
    // until a launch succeeds.
    bool NeedsElevation = false;
    int MemoryScans = 0;  // scans in a row at which its memory was above the row's limit
    std::int64_t DailyDay = -1;  // the day of its last restart on schedule (DayOf), -1 for none
    // For the metrics, since the watchdog started: restarts by cause (kRestartCauses), the last
    // one's time (seconds since 1970, 0 for none), and what the last scan or restart saw.
    std::array<std::uint32_t, std::size(kRestartCauses)> Restarts{};
    std::int64_t LastRestart = 0;
    std::optional<bool> Running{};
    std::optional<std::uint64_t> MemoryBytes{};
    // With the gone option: since when (on the supervisor's forward clock) its program has been
    // seen not running, and how its last process ended when a wait on it told.
    std::optional<std::uint64_t> GoneSince{};
    std::optional<std::uint32_t> ExitCode{};
};

class WatchRows {
public:
    std::size_t Count() const noexcept { return rows_.size(); }
    const WatchRow& operator[](std::size_t index) const { return rows_[index]; }
    std::optional<std::size_t> IndexOf(RowId id) const;
    // The row, for the supervisor's state; null when it has gone.
    WatchRow* Find(RowId id);

    // The one way a row enters the list, at its end: the fields cleaned, and refused when the
    // class, signature or path is empty, when the stored value would come back cut, when the
    // row would repeat one in the list, or when it names the watchdog itself (its restart would
    // close and kill the watchdog). The new row's id, or nothing.
    std::optional<RowId> Add(const std::wstring& controlClass, const std::wstring& signature,
                             const std::wstring& programPath, const std::wstring& runParams, bool enabled);
    // What the list file gave: the rows the list takes are added, each keeping its options; the
    // lines it refuses (and keys that name no row) are kept, to go back to the file as they stood.
    // A file that is there but could not be read is never written in this session.
    void Load(const ListFileRead& read);
    // Writes the rows and the kept lines to the list file; nothing when the file could not be
    // read at the start. An error of the write escapes to the caller. True when the save turned
    // the file into UTF-16 (see SaveListFile).
    bool Save(const std::wstring& fileName) const;
    // The system's error for a list file that could not be read at the start; 0 when it was read.
    DWORD ReadError() const noexcept { return readError_; }
    // How many rows of the file the list keeps without showing them.
    std::size_t KeptRows() const noexcept { return keptRows_; }
    // New class, signature and path for the row, its counter back to 0; refused (false) by the
    // rules Add refuses by, a repeat of another row and the watchdog itself included.
    bool Modify(RowId id, const std::wstring& controlClass, const std::wstring& signature,
                const std::wstring& programPath);
    void Remove(RowId id);
    // A row switched off forgets that its program has gone: no relaunch waits for it.
    void SetEnabled(RowId id, bool enabled);
    // The row's options and whatever followed them in the file (see WatchEntry::Tail).
    void SetTail(RowId id, std::wstring tail);
    // One more restart of the row; its new count.
    int RaiseCount(RowId id);

    // The rows as the file stores them, in order.
    std::vector<WatchEntry> Entries() const;

    // For the view: a row was added (always the last), is about to be removed, or changed.
    std::function<void(std::size_t index)> OnAdded;
    std::function<void(std::size_t index)> OnRemoving;
    std::function<void(std::size_t index)> OnChanged;

private:
    void Push(WatchEntry entry);
    void Changed(std::size_t index);

    std::vector<WatchRow> rows_;
    std::unordered_map<RowId, std::size_t> indexOf_;
    // RowKey of every row: the duplicate rule.
    std::unordered_map<std::wstring, RowId> keys_;
    RowId nextId_ = 1;
    std::vector<ListLine> kept_;
    std::size_t keptRows_ = 0;
    DWORD readError_ = 0;
};

}  // namespace app
