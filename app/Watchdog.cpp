#include "app/Watchdog.h"

#include "app/Alert.h"
#include "app/Evidence.h"
#include "app/Launch.h"
#include "app/ListFile.h"
#include "app/Metrics.h"
#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "res/TextIds.h"
#include "vcl/Forms.h"
#include "util/Digits.h"
#include "util/IniFile.h"
#include "util/UiText.h"

namespace app {

namespace {

// The message a wait on a watched process posts when the process has ended.
constexpr UINT kProgramEnded = WM_APP + 2;

SYSTEMTIME LocalNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

}  // namespace

// Gets the ends of the processes the programs wait on, on this thread.
class Watchdog::ExitWindow : public vcl::TMessageWindow {
public:
    explicit ExitWindow(Watchdog& dog) : dog_(dog) {}

protected:
    void WndProc(vcl::TMessage& message) override
    {
        if (message.Msg == kProgramEnded) {
            dog_.ProgramEnded(message.LParam);
            return;
        }
        vcl::TMessageWindow::WndProc(message);
    }

private:
    Watchdog& dog_;
};

Watchdog::Watchdog(std::wstring listFile, WrapPrograms wrap)
    : Clock(LocalNow), WaitClock([] { return GetTickCount64(); }), listFile_(std::move(listFile))
{
    const ListFileRead read = ReadListFilePatiently(listFile_, kListReadPatienceMs);
    for (const ListLine& line : read.Lines) {
        if (IsRowKey(line.Key))
            listed_.push_back(ParseListValue(Unquoted(line.Value)));
    }
    rows_.Load(read);

    settings_ = ReadSettings(listFile_);
    // With administrator rights, what others could have written would run with them: the rows'
    // programs and the alert command.
    if (RunsElevated())
        unsafe_ = FindUnsafeList(listFile_, ProgramFolder(OwnExePath()));
    reporter_ = std::make_unique<Reporter>(JournalFileOf(listFile_),
                                           unsafe_ ? std::wstring() : settings_.OnEvent,
                                           [this] { return Clock(); },
                                           settings_.EventLog ? SystemEventLog() : EventWriter());
    startTime_ = UnixSeconds();
    metricsFolder_ = settings_.Metrics;
    while (metricsFolder_.size() > 3 && (metricsFolder_.back() == L'\\' || metricsFolder_.back() == L'/'))
        metricsFolder_.pop_back();
    exitWindow_ = std::make_unique<ExitWindow>(*this);
    system_ = std::make_unique<SystemPrograms>(vcl::Application->Handle(),
                                               settings_.Evidence ? EvidenceFolderOf(listFile_) : std::wstring(),
                                               exitWindow_->Handle(), kProgramEnded);
    if (wrap)
        wrapped_ = wrap(*system_);
    Wire();
}

// Apart from the constructor, so that its functions' type names stay short in the exe.
void Watchdog::Wire()
{
    reporter_->OnJournalStateChanged = [this] {
        if (Screen.StateChanged)
            Screen.StateChanged();
    };
    Supervisor::Host host;
    host.LaunchMinimized = [this] { return Screen.LaunchMinimized && Screen.LaunchMinimized(); };
    host.WakeAfter = [this](unsigned ms) {
        wake_.SetInterval(ms);
        wake_.SetEnabled(true);
    };
    host.BusyChanged = [this](bool busy) {
        if (Screen.BusyChanged)
            Screen.BusyChanged(busy);
        if (!busy)
            WriteMetrics();
    };
    host.Checked = [this](const CheckResult& result) {
        if (!result.NoAnswer)
            lastText_ = result.Text;
        if (Screen.Checked)
            Screen.Checked(result);
    };
    host.PauseChanged = [this] {
        if (Screen.StateChanged)
            Screen.StateChanged();
        WriteMetrics();
    };
    const BudgetRules rules{settings_.RestartLimit, settings_.RestartWindowMinutes, settings_.BackoffMaxMinutes,
                            settings_.StableMinutes};
    supervisor_ = std::make_unique<Supervisor>(rows_, wrapped_ ? *wrapped_ : *system_, *reporter_, rules,
                                               [this] { return Clock(); }, [this] { return WaitClock(); },
                                               std::move(host));
    if (unsafe_)
        supervisor_->Halt();
    wake_.SetEnabled(false);
    wake_.SetOnTimer([this] {
        wake_.SetEnabled(false);
        supervisor_->Advance();
    });
}

Watchdog::~Watchdog() = default;

void Watchdog::Start()
{
    reporter_->Report("started", OwnExePath(), StartedDetail(rows_, settings_));
    if (rows_.ReadError() != 0)
        reporter_->Record("list-unreadable", listFile_, SystemErrorText(rows_.ReadError()));
    if (unsafe_)
        reporter_->Record("unsafe-list", unsafe_->Path, unsafe_->Detail);
    supervisor_->Start();
    WriteMetrics();
}

void Watchdog::Save()
{
    // True when this save turned the file into UTF-16, which the journal says once.
    if (rows_.Save(listFile_))
        reporter_->Record("list-utf16", listFile_, L"a row holds characters the ANSI code page cannot spell");
}

void Watchdog::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    // A restart under way ends here: nothing is launched once the watchdog has stopped.
    supervisor_->Stop();
    wake_.SetEnabled(false);
    reporter_->Record("exited", OwnExePath(), {});
    WriteMetrics(false);
}

void Watchdog::EndSession()
{
    if (stopped_)
        return;
    // The session ends with this process: a restart under way launches nothing more.
    supervisor_->Stop();
    wake_.SetEnabled(false);
    try {
        Save();
    } catch (const util::IniWriteError&) {
        // The file keeps the list of the last save that worked.
    }
}

void Watchdog::WriteMetrics(bool up)
{
    if (metricsFolder_.empty())
        return;
    // A folder that refuses is written again after the next scan; the scan does not wait for it.
    WriteMetricsFile(metricsFolder_, MetricsText({up, startTime_, &rows_, supervisor_.get()}));
}

void Watchdog::ProgramEnded(LPARAM id)
{
    // Once the watchdog has stopped, nothing is relaunched.
    if (const std::optional<ProcessExit> exit = system_->TakeExit(id); exit && !stopped_)
        supervisor_->Exited(exit->ProgramPath, exit->ExitCode);
}

std::wstring StartedDetail(const WatchRows& rows, const Settings& settings)
{
    std::wstring detail;
    if (const std::size_t kept = rows.KeptRows())
        detail = util::Digits(kept) + (kept == 1 ? L" row" : L" rows") + L" kept but not shown";
    for (std::size_t i = 0; i < settings.Ignored.size(); ++i)
        detail += (i == 0 ? std::wstring(detail.empty() ? L"" : L"; ") + L"ignored setting " : L", ") +
                  settings.Ignored[i];
    // A memory limit this build could never see passed is ignored, not left to fail in silence.
    std::wstring refused;
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        if (const std::optional<std::wstring> option = MemoryRefusedHere(rows[i].Entry.Tail))
            refused += (refused.empty() ? L"" : L", ") + *option;
    }
    if (!refused.empty())
        detail += std::wstring(detail.empty() ? L"" : L"; ") + L"ignored row option " + refused +
                  L" (the 32-bit build reads memory up to " + util::Digits(static_cast<std::uint64_t>(kMemoryMiBHere)) +
                  L" MiB)";
    return detail;
}

std::wstring TipText(const std::wstring& title, const Watchdog& dog)
{
    std::wstring tip = title;
    const Supervisor& supervision = dog.Supervision();
    if (supervision.Paused())
        tip += L"\n" + util::UiTextWith(IDS_TIP_PAUSED_UNTIL, {JournalTime(supervision.PausedUntil()).substr(11)});
    const WatchRows& rows = dog.Rows();
    if (rows.ReadError() != 0)
        tip += L"\n" + util::UiText(IDS_LIST_UNREADABLE);
    if (dog.Unsafe())
        tip += L"\n" + util::UiText(IDS_LIST_UNSAFE);
    if (const std::wstring journal = dog.JournalStateText(); !journal.empty())
        tip += L"\n" + journal;
    // A program the watchdog cannot start without a person's consent: the tip names one.
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        if (rows[i].NeedsElevation) {
            const std::wstring& path = rows[i].Entry.ProgramPath;
            tip += L"\n" + util::UiText(IDS_TIP_NEEDS_ELEVATION) + path.substr(path.find_last_of(L"\\/") + 1);
            break;
        }
    }
    return tip;
}

}  // namespace app
