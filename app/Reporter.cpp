#include "app/Reporter.h"

#include "app/Alert.h"
#include "res/TextIds.h"
#include "util/Digits.h"
#include "util/UiText.h"

namespace app {

Reporter::Reporter(std::wstring journalPath, std::wstring onEvent, std::function<SYSTEMTIME()> clock,
                   EventWriter eventLog)
    : EventLog(std::move(eventLog)), journal_(std::move(journalPath)), onEvent_(std::move(onEvent)), clock_(std::move(clock))
{
}

void Reporter::Record(JournalEvent event, std::wstring_view program, std::wstring_view detail, DWORD processId,
                      std::wstring_view picture)
{
    const JournalColumns columns = JournalColumnsOf(clock_(), event, program, detail, processId, picture);
    // A journal that cannot be written holds nothing up; the window says so until a line goes in.
    const JournalWrite write = journal_.Append(JournalLine(columns));
    if (EventLog)
        EventLog({event.Id(), event.Level(), columns});
    const bool failed = !write && !write.Stuck;
    const std::uint64_t dropped = write.Stuck ? dropped_ + (write ? 0 : 1) : 0;
    if (failed != journalFailed_ || write.Stuck != journalStuck_ || dropped != dropped_) {
        journalFailed_ = failed;
        journalStuck_ = write.Stuck;
        dropped_ = dropped;
        if (OnJournalStateChanged)
            OnJournalStateChanged();
    }
}

std::wstring Reporter::JournalStateText() const
{
    if (journalFailed_)
        return util::UiText(IDS_TIP_JOURNAL_FAILED);
    if (dropped_ > 0)
        return util::UiText(IDS_TIP_JOURNAL_FULL) + util::Digits(dropped_);
    if (journalStuck_)
        return util::UiText(IDS_TIP_JOURNAL_STUCK);
    return {};
}

void Reporter::Report(JournalEvent event, std::wstring_view program, std::wstring_view detail,
                      const EventExtras& extras)
{
    Record(event, program, detail, extras.ProcessId, extras.Picture);
    if (event.Alerts())
        Alert(event, program, extras.AlertDetail ? std::wstring_view(*extras.AlertDetail) : detail, extras.Count);
}

void Reporter::Alert(JournalEvent event, std::wstring_view program, std::wstring_view detail,
                     const std::wstring& count)
{
    if (onEvent_.empty())
        return;
    const AlertEvent e{std::wstring(event.Word().begin(), event.Word().end()), std::wstring(program), std::wstring(detail), count,
                       JournalTime(clock_())};
    std::wstring error;
    if (StartAlert(onEvent_, e, error)) {
        alertFailed_ = false;
        return;
    }
    // Said once until an alert starts again; an alert about the alert would only fail the same way.
    if (!alertFailed_)
        Record("launch-failed", onEvent_, error);
    alertFailed_ = true;
}

}  // namespace app
