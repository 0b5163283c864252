// The journal window: the newest lines of the journal first, a box that filters them by words,
// the restarts per program in the last 24 hours and 7 days, the picture of a restart line on a
// double click, and the raw file on request. It reads the journal only when it changed, and
// never keeps it open.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/History.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ReportView.h"

namespace app {

// The columns of the lines' list and of the counts' list, by position.
enum HistoryColumn : int { kColumnTime, kColumnEvent, kColumnProgram, kColumnDetail, kColumnPicture };
enum CountsColumn : int { kCountsProgram, kCountsDay, kCountsWeek };

// Opens the journal file itself in the program registered for it, or the system's Notepad.
void OpenJournalFile(HWND owner, const std::wstring& journal);

class JournalWindow : public vcl::TForm {
public:
    // journal: the journal's full path; clock: the local time now, which the counts count back from;
    // journalState: what the writer says of the journal (it fails, grows, drops lines), shown after
    // the title, empty while all is well.
    JournalWindow(std::wstring journal, std::function<SYSTEMTIME()> clock,
                 std::function<std::wstring()> journalState = {});

    std::unique_ptr<vcl::TPanel> FilterLabel;  // label "筛选" (filter)
    std::unique_ptr<vcl::TEdit> FilterBox;  // words every line shown holds
    std::unique_ptr<vcl::TButton> OpenFileButton;  // opens the journal file itself
    std::unique_ptr<vcl::TReportView> LineList;  // the lines, newest first
    std::unique_ptr<vcl::TReportView> CountList;  // restarts per program
    std::unique_ptr<vcl::TTimer> RefreshTicker;  // looks for new lines every second while shown

    // Shows the window with the journal read afresh.
    void Open();
    // Shows what is new in the journal, and counts again when the minute has moved on.
    void Refresh();
    // The line a row of the lines' list shows, or null.
    const HistoryLine* LineAt(int row) const;
    const std::vector<RestartCounts>& Counts() const noexcept { return counts_; }
    const JournalHistory& History() const noexcept { return history_; }
    // The row's picture in the system's viewer (a double click).
    void ShowPicture(int row);

protected:
    void WndProc(vcl::TMessage& message) override;

private:
    void LayoutClient(int width, int height);
    std::optional<HistoryLine> SelectedLine() const;
    // The lines the filter keeps, with keep selected again where it is still shown.
    void ApplyFilter(const std::optional<HistoryLine>& keep);
    void Recount();
    void ShowJournalState();

    JournalHistory history_;
    std::function<SYSTEMTIME()> clock_;
    std::function<std::wstring()> journalState_;
    std::vector<std::size_t> shown_;  // places in history_.Lines(), newest first
    std::vector<RestartCounts> counts_;
    std::int64_t countedMinute_ = -1;
};

}  // namespace app
