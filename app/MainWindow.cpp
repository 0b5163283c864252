#include "app/MainWindow.h"

#include <cwchar>

#include <set>
#include <vector>

#include "app/Alert.h"
#include "app/Evidence.h"
#include "app/ListFile.h"
#include "app/Metrics.h"
#include "app/OneWatchdog.h"
#include "app/StartAtLogon.h"
#include "res/TextIds.h"
#include "util/Digits.h"
#include "util/MessageFilter.h"
#include "util/IniFile.h"
#include "res/TextIds.h"
#include "util/Strings.h"
#include "util/UiText.h"

namespace app {

namespace {

constexpr int kPanelHeight = 72;
constexpr UINT kLabelBevel = BDR_RAISEDINNER | BDR_SUNKENOUTER;

SYSTEMTIME LocalNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

// The clock, then the mode.
std::wstring TitleText(const SYSTEMTIME& now, unsigned mode)
{
    using util::Digits;
    return Digits(now.wHour, 2) + L':' + Digits(now.wMinute, 2) + L':' + Digits(now.wSecond, 2) + L' ' +
           util::UiText(mode);
}

// What the title shows after the clock: a pause shows in place of the mode, and so does a list
// that could not be read (the scan then has nothing to watch) or that others can write (the scan
// does not run).
unsigned TitleMode(bool unsafe, bool paused, bool detecting, bool unreadable)
{
    return unsafe ? IDS_LIST_UNSAFE : paused ? IDS_MODE_PAUSED : detecting ? IDS_MODE_DETECTING
                                   : unreadable ? IDS_LIST_UNREADABLE : IDS_MODE_WATCHING;
}

// A combo box's list of earlier values, kept in a set so that "is an equal item there already?"
// costs no pass over the whole list. Equal ignores case under the box's locale, as the box's
// own exact search (CB_FINDSTRINGEXACT) compares.
class OfferedItems {
public:
    explicit OfferedItems(vcl::TComboBox& box)
        : box_(box), items_(Less{static_cast<LCID>(SendMessageW(box.Handle(), CB_GETLOCALE, 0, 0))})
    {
        for (int i = 0, n = box.Count(); i < n; ++i)
            items_.insert(util::Widen(box.Item(i)));
    }
    void Offer(const std::string& text)
    {
        if (items_.insert(util::Widen(text)).second)
            box_.Add(text);
    }

private:
    struct Less {
        LCID locale;
        bool operator()(const std::wstring& a, const std::wstring& b) const
        {
            return CompareStringW(locale, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size())) == CSTR_LESS_THAN;
        }
    };
    vcl::TComboBox& box_;
    std::set<std::wstring, Less> items_;
};

// The list's columns, by position.
enum RowColumn : int { kColumnCount, kColumnClass, kColumnSignature, kColumnProgram, kColumnParams };

// What a row shows in a column. The counter cell says why the watchdog's own row never counts.
std::wstring RowCell(const WatchRow& row, int column)
{
    switch (column) {
    case kColumnCount:
        return row.NamesWatchdog ? util::UiText(IDS_ROW_NAMES_WATCHDOG)
                                 : util::Digits(static_cast<std::uint64_t>(row.RestartCount));
    case kColumnClass:
        return util::Widen(row.Entry.ControlClass);
    case kColumnSignature:
        return util::Widen(row.Entry.Signature);
    case kColumnProgram:
        return util::Widen(row.Entry.ProgramPath);
    default:
        return util::Widen(row.Entry.RunParams);
    }
}

// The message that shows a check on demand's answer, once the check has ended.
constexpr UINT kShowAnswer = WM_APP + 1;
// The message a wait on a watched process posts when the process has ended.
constexpr UINT kProgramEnded = WM_APP + 2;
// The timer that does what the start need not wait for: a timer's message comes only when no
// other waits, the window's painting included.
constexpr UINT_PTR kShownTimer = 1;

std::wstring AnswerText(const CheckResult& result)
{
    if (result.NoAnswer)
        return util::UiText(IDS_ANSWER_NO_ANSWER);
    std::string text = result.Text;
    if (text.ends_with("\r\n"))
        text.resize(text.size() - 2);
    unsigned message = IDS_ANSWER_NOT_FOUND;
    if (result.Found) {
        switch (result.Outcome) {
        case RestartOutcome::Restarted:
            message = IDS_ANSWER_RESTARTED;
            break;
        case RestartOutcome::Waiting:
            message = IDS_ANSWER_PUT_OFF;
            break;
        default:
            message = IDS_ANSWER_NOT_RESTARTED;
            break;
        }
    }
    return util::UiText(message) + L"\n\n" + util::UiText(IDS_ANSWER_TEXT_READ) + L"\n" +
           (text.empty() ? util::UiText(IDS_ANSWER_NO_TEXT) : util::Widen(text));
}

}  // namespace

MainWindow::MainWindow(bool startInTray)
    : vcl::TForm(L"", 616, 279, 400, 300), Clock(LocalNow), WaitClock([] { return GetTickCount64(); })
{
    SetMaxSize(400, 300);
    SetFont(vcl::TFont{});

    const COLORREF red = RGB(255, 0, 0);
    Ticker = std::make_unique<vcl::TTimer>();
    Memo1 = std::make_unique<vcl::TMemo>(this, 0, 0, 392, 198);
    EditStrip = std::make_unique<vcl::TPanel>(this, 0, 198, 392, kPanelHeight);
    ProgramLabel = std::make_unique<vcl::TPanel>(EditStrip.get(), 0, 0, 64, 23, util::UiText(IDS_LABEL_PROGRAM));
    ProgramBox = std::make_unique<vcl::TComboBox>(EditStrip.get(), 64, 0, 128, 22, vcl::TComboStyle::csDropDownList);
    RowList = std::make_unique<vcl::TReportView>(this, 0, 0, 392, 198,
                                                 std::vector<vcl::TListColumn>{{util::UiText(IDS_COLUMN_COUNT), 40},
                                                                               {util::UiText(IDS_COLUMN_CLASS), 100},
                                                                               {util::UiText(IDS_COLUMN_SIGNATURE), 100},
                                                                               {util::UiText(IDS_COLUMN_PROGRAM), 500},
                                                                               {util::UiText(IDS_COLUMN_PARAMS), 100}},
                                                 LVS_EX_CHECKBOXES | LVS_EX_TRACKSELECT);
    ClassLabel = std::make_unique<vcl::TPanel>(EditStrip.get(), 0, 24, 64, 23, util::UiText(IDS_LABEL_CLASS));
    SignatureLabel = std::make_unique<vcl::TPanel>(EditStrip.get(), 200, 24, 64, 23, util::UiText(IDS_LABEL_SIGNATURE));
    ClassBox = std::make_unique<vcl::TComboBox>(EditStrip.get(), 64, 24, 128, 22, vcl::TComboStyle::csDropDown);
    SignatureBox = std::make_unique<vcl::TComboBox>(EditStrip.get(), 264, 24, 128, 22, vcl::TComboStyle::csDropDown);
    AddButton = std::make_unique<vcl::TButton>(EditStrip.get(), 200, 48, 64, 22, util::UiText(IDS_BUTTON_ADD));
    ModifyButton = std::make_unique<vcl::TButton>(EditStrip.get(), 264, 48, 64, 22, util::UiText(IDS_BUTTON_MODIFY));
    DetectBox = std::make_unique<vcl::TCheckBox>(EditStrip.get(), 1, 50, 97, 17, util::UiText(IDS_DETECT));
    MinimizeToTrayBox = std::make_unique<vcl::TCheckBox>(EditStrip.get(), 176, 50, 15, 15);
    OnTopBox = std::make_unique<vcl::TCheckBox>(EditStrip.get(), 161, 50, 15, 15);
    DeleteButton = std::make_unique<vcl::TButton>(EditStrip.get(), 328, 48, 64, 22, util::UiText(IDS_BUTTON_DELETE));
    ParamsLabel = std::make_unique<vcl::TPanel>(EditStrip.get(), 200, 0, 64, 23, util::UiText(IDS_LABEL_PARAMS));
    ParamsBox = std::make_unique<vcl::TEdit>(EditStrip.get(), 264, 0, 128, 22);

    // The scratch buffer shares the list's place but is never seen.
    Memo1->SetVisible(false);
    Memo1->SetTabStop(false);

    for (vcl::TPanel* label : {ProgramLabel.get(), ClassLabel.get(), SignatureLabel.get(), ParamsLabel.get()}) {
        label->SetBevel(kLabelBevel);
        label->SetFont(vcl::SongTi(12, red));
    }
    for (vcl::TComboBox* box : {ProgramBox.get(), ClassBox.get(), SignatureBox.get()}) {
        box->SetFont(vcl::SongTi(14));
        box->SetDropDownCount(20);
    }
    RowList->SetFont(vcl::SongTi(14));
    ParamsBox->SetFont(vcl::SongTi(12));
    DetectBox->SetFont(vcl::SongTi(12));
    MinimizeToTrayBox->SetFont(vcl::SongTi(12));
    for (vcl::TButton* b : {AddButton.get(), ModifyButton.get(), DeleteButton.get()})
        b->SetFont(vcl::SongTi(14));
    SendMessageW(OnTopBox->Handle(), BM_SETCHECK, BST_CHECKED, 0);

    OnTopBox->OnClick = [this] { OnTopClicked(OnTopBox.get()); };
    DetectBox->OnClick = [this] { SignatureBox->SetFocus(); };
    ClassBox->OnKeyPress = [this](wchar_t& key) { FieldKeyPressed(key); };
    SignatureBox->OnKeyPress = [this](wchar_t& key) { FieldKeyPressed(key); };
    AddButton->OnClick = [this] { AddClicked(); };
    ModifyButton->OnClick = [this] { ModifyClicked(); };
    DeleteButton->OnClick = [this] { DeleteClicked(); };
    // The list shows the rows; a row's place in the list is its place in the model.
    RowList->CellText = [this](int row, int column) { return RowCell(rows_[static_cast<std::size_t>(row)], column); };
    RowList->RowChecked = [this](int row) { return rows_[static_cast<std::size_t>(row)].Entry.Enabled; };
    RowList->OnCheckClick = [this](int row) {
        const WatchRow& clicked = rows_[static_cast<std::size_t>(row)];
        rows_.SetEnabled(clicked.Id, !clicked.Entry.Enabled);
        SaveList();
    };
    RowList->OnClick = [this] { RowChosen(); };
    ProgramBox->OnDropDown = [this] { ChooseProgramFile(); };
    MinimizeToTrayBox->OnClick = [this] { MinimizeToTrayClicked(MinimizeToTrayBox.get()); };
    OnClose = [this](vcl::TCloseAction& action) { Closing(action); };
    SetFormStyle(vcl::TFormStyle::fsStayOnTop);

    RECT client;
    GetClientRect(Handle(), &client);
    LayoutClient(client.right, client.bottom);

    // The timer counts from its creation; its first tick comes about a second later.
    Ticker->SetOnTimer([this] { Tick(); });
    wake_.SetEnabled(false);
    wake_.SetOnTimer([this] {
        wake_.SetEnabled(false);
        if (supervisor_)
            supervisor_->Advance();
    });
    rows_.OnAdded = [this](std::size_t) { RowList->AddRow(); };
    rows_.OnRemoving = [this](std::size_t index) { RowList->DeleteRow(static_cast<int>(index)); };
    rows_.OnChanged = [this](std::size_t index) { RowList->RedrawRow(static_cast<int>(index)); };

    // A second start runs with the user's rights, which may be fewer than ours.
    util::AllowMessageFromAnyProcess(Handle(), WakeMessage());

    // Started with /tray the window never shows; the icon, made once the loop runs, says so too.
    startInTray_ = startInTray;
    if (startInTray_)
        vcl::Application->ShowMainForm = false;
    Build();
    // The window shows with its title, as a second may pass before the first tick writes it.
    SetCaption(TitleText(Clock(), TitleMode(unsafe_.has_value(), supervisor_->Paused(), DetectBox->Checked(),
                                            rows_.ReadError() != 0)));
    SetTimer(Handle(), kShownTimer, USER_TIMER_MINIMUM, nullptr);
}

MainWindow::~MainWindow()
{
    // The menu goes before the component that points to it.
    if (Tray)
        Tray->SetPopupMenu(nullptr);
}

void MainWindow::ShowResult(const CheckResult& result)
{
    if (!result.NoAnswer) {
        Memo1->Clear();
        Memo1->Add(result.Text);
    }
    if (!result.OnDemand)
        return;
    // Shown from the queue: a box opened here would keep the supervisor busy until it closed.
    answer_ = result;
    PostMessageW(Handle(), kShowAnswer, 0, 0);
}

void MainWindow::ShowAnswer()
{
    if (!answer_)
        return;
    const CheckResult result = *answer_;
    answer_.reset();
    MessageBoxW(Handle(), AnswerText(result).c_str(), vcl::Application->Title().c_str(),
                MB_OK | (result.Found ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void MainWindow::UpdateTip()
{
    if (!Tray)
        return;
    std::wstring tip = vcl::Application->Title();
    if (supervisor_ && supervisor_->Paused())
        tip += L"\n" + util::UiTextWith(IDS_TIP_PAUSED_UNTIL, {JournalTime(supervisor_->PausedUntil()).substr(11)});
    if (rows_.ReadError() != 0)
        tip += L"\n" + util::UiText(IDS_LIST_UNREADABLE);
    if (unsafe_)
        tip += L"\n" + util::UiText(IDS_LIST_UNSAFE);
    if (const std::wstring journal = JournalStateText(); !journal.empty())
        tip += L"\n" + journal;
    // A program the watchdog cannot start without a person's consent: the tip names one.
    for (std::size_t i = 0; i < rows_.Count(); ++i) {
        if (rows_[i].NeedsElevation) {
            const std::string& path = rows_[i].Entry.ProgramPath;
            tip += L"\n" + util::UiText(IDS_TIP_NEEDS_ELEVATION) + util::Widen(path.substr(path.find_last_of("\\/") + 1));
            break;
        }
    }
    Tray->SetHint(tip);
}

void MainWindow::WriteMetrics(bool up)
{
    if (metricsFolder_.empty())
        return;
    // A folder that refuses is written again after the next scan; the scan does not wait for it.
    WriteMetricsFile(metricsFolder_, MetricsText({up, startTime_, &rows_, supervisor_.get()}));
}

void MainWindow::LayoutClient(int width, int height)
{
    const int panelHeight = Scaled(kPanelHeight);
    int listHeight = height > panelHeight ? height - panelHeight : 0;
    Memo1->SetBounds(0, 0, width, listHeight);
    RowList->SetBounds(0, 0, width, listHeight);
    EditStrip->SetBounds(0, listHeight, width, panelHeight);
}

void MainWindow::Build()
{
    vcl::Application->HintColor = RGB(255, 255, 0);
    vcl::Application->HintPause = 0;
    vcl::Application->HintShortPause = 100;
    vcl::Application->HintHidePause = 100000;
    vcl::Application->ApplyHintSettings();

    const std::string listFile = ListFileOf(vcl::Application->ExeName());
    const ListFileRead read = ReadListFilePatiently(listFile, kListReadPatienceMs);
    // The boxes offer even the rows the list refuses.
    OfferedItems classes(*ClassBox), signatures(*SignatureBox);
    for (const ListLine& line : read.Lines) {
        if (!IsRowKey(line.Key))
            continue;
        const WatchEntry r = ParseListValue(Unquoted(line.Value));
        classes.Offer(r.ControlClass);
        signatures.Offer(r.Signature);
    }
    rows_.Load(read);

    settings_ = ReadSettings(listFile);
    // With administrator rights, what others could have written would run with them: the rows'
    // programs and the alert command.
    if (RunsElevated())
        unsafe_ = FindUnsafeList(util::Widen(listFile), util::Widen(ProgramFolder(vcl::Application->ExeName())));
    reporter_ = std::make_unique<Reporter>(util::Widen(JournalFileOf(listFile)),
                                           unsafe_ ? std::wstring() : util::Widen(settings_.OnEvent),
                                           [this] { return Clock(); },
                                           settings_.EventLog ? SystemEventLog() : EventWriter());
    startTime_ = UnixSeconds();
    metricsFolder_ = util::Widen(settings_.Metrics);
    while (metricsFolder_.size() > 3 && (metricsFolder_.back() == L'\\' || metricsFolder_.back() == L'/'))
        metricsFolder_.pop_back();
    reporter_->OnJournalStateChanged = [this] { UpdateTip(); };
    programs_ = std::make_unique<SystemPrograms>(vcl::Application->Handle(),
                                                 settings_.Evidence ? EvidenceFolderOf(listFile) : std::wstring(),
                                                 Handle(), kProgramEnded);
    Supervisor::Host host;
    host.LaunchMinimized = [this] { return MinimizeToTrayBox->Checked(); };
    host.WakeAfter = [this](unsigned ms) {
        wake_.SetInterval(ms);
        wake_.SetEnabled(true);
    };
    host.BusyChanged = [this](bool busy) {
        // Modify and Delete wait while a scan runs, as the rows they would change are being checked.
        ModifyButton->SetEnabled(!busy);
        DeleteButton->SetEnabled(!busy);
        if (!busy) {
            UpdateTip();
            WriteMetrics();
        }
    };
    host.Checked = [this](const CheckResult& result) { ShowResult(result); };
    host.PauseChanged = [this] {
        UpdateTip();
        WriteMetrics();
    };
    const BudgetRules rules{settings_.RestartLimit, settings_.RestartWindowMinutes, settings_.BackoffMaxMinutes,
                            settings_.StableMinutes};
    supervisor_ = std::make_unique<Supervisor>(rows_, *programs_, *reporter_, rules, [this] { return Clock(); },
                                               [this] { return WaitClock(); }, std::move(host));
    if (unsafe_)
        supervisor_->Halt();

    Menus = std::make_unique<MainMenus>(*this);
    RowList->OnContextPopup = [this](int row, POINT at) { Menus->ShowRowMenu(row, at); };
}

void MainWindow::AfterShow()
{
    // A close that came first has ended the run.
    if (closed_)
        return;
    std::wstring detail;
    if (const std::size_t kept = rows_.KeptRows())
        detail = util::Digits(kept) + (kept == 1 ? L" row" : L" rows") + L" kept but not shown";
    for (std::size_t i = 0; i < settings_.Ignored.size(); ++i)
        detail += (i == 0 ? std::wstring(detail.empty() ? L"" : L"; ") + L"ignored setting " : L", ") +
                  util::Widen(settings_.Ignored[i]);
    // A memory limit this build could never see passed is ignored, not left to fail in silence.
    std::wstring refused;
    for (std::size_t i = 0; i < rows_.Count(); ++i) {
        if (const std::optional<std::string> option = MemoryRefusedHere(rows_[i].Entry.Tail))
            refused += (refused.empty() ? L"" : L", ") + util::Widen(*option);
    }
    if (!refused.empty())
        detail += std::wstring(detail.empty() ? L"" : L"; ") + L"ignored row option " + refused +
                  L" (the 32-bit build reads memory up to " + util::Digits(static_cast<std::uint64_t>(kMemoryMiBHere)) +
                  L" MiB)";
    reporter_->Report("started", OwnExePath(), detail);
    if (rows_.ReadError() != 0)
        reporter_->Record("list-unreadable", util::Widen(ListFileOf(vcl::Application->ExeName())),
                          SystemErrorText(rows_.ReadError()));
    if (unsafe_)
        reporter_->Record("unsafe-list", unsafe_->Path, unsafe_->Detail);
    // The icon's window, and the shell's answers from another process. Its design sets only
    // Visible: the icon shows the application's icon and title.
    Tray = std::make_unique<tray::TrayIcon>(this);
    Tray->SetVisible(true);
    Tray->StartupToTray = startInTray_;
    Tray->Loaded();
    Tray->SetPopupMenu(Menus->TrayMenu.get());
    MinimizeToTrayClicked(nullptr);
    UpdateTip();
    supervisor_->Start();
    WriteMetrics();
    // The tip window is made with the first hint.
    OnTopBox->SetHint(util::UiText(IDS_HINT_ON_TOP));
    MinimizeToTrayBox->SetHint(util::UiText(IDS_HINT_RUN_MINIMIZED));
}

std::wstring MainWindow::JournalStateText() const { return reporter_ ? reporter_->JournalStateText() : std::wstring(); }

void MainWindow::SaveList()
{
    const std::string listFile = ListFileOf(vcl::Application->ExeName());
    if (rows_.Save(listFile) && reporter_)
        reporter_->Record("list-utf16", util::Widen(listFile), L"a row holds characters the ANSI code page cannot spell");
}

bool MainWindow::ListWritable()
{
    if (rows_.ReadError() == 0)
        return true;
    const std::wstring text = util::UiTextWith(
        IDS_LIST_READ_REFUSED, {util::Widen(ListFileOf(vcl::Application->ExeName())), SystemErrorText(rows_.ReadError())});
    MessageBoxW(Handle(), text.c_str(), vcl::Application->Title().c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

void MainWindow::Closing(vcl::TCloseAction& action)
{
    // A close that comes again while the first one is still unwinding has nothing left to do.
    if (!closed_) {
        try {
            SaveList();
        } catch (const util::IniWriteError& e) {
            // The user can always quit: the list on disk is then the one of the last good save.
            // Asked after the error report: close without saving?
            const std::wstring question = util::Widen(e.what()) + L"\n\n" + util::UiText(IDS_CLOSE_UNSAVED);
            if (MessageBoxW(Handle(), question.c_str(), vcl::Application->Title().c_str(),
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
                action = vcl::TCloseAction::caNone;
                return;
            }
        }
        // A close before the window had shown ends a run that began all the same.
        if (KillTimer(Handle(), kShownTimer))
            AfterShow();
        // A restart under way ends here: nothing is launched once the window has gone.
        supervisor_->Stop();
        wake_.SetEnabled(false);
        reporter_->Record("exited", OwnExePath(), {});
        WriteMetrics(false);
        // The icon leaves the notification area, and the component goes while this window still exists.
        Tray->SetPopupMenu(nullptr);
        Tray->SetVisible(false);
        Tray.reset();
        closed_ = true;
    }
    action = vcl::TCloseAction::caFree;
}

void MainWindow::SessionEnding(bool ending)
{
    if (!ending || closed_)
        return;
    // The session ends with this process: a restart under way launches nothing more.
    supervisor_->Stop();
    wake_.SetEnabled(false);
    try {
        SaveList();
    } catch (const util::IniWriteError&) {
        // The file keeps the list of the last save that worked.
    }
}

void MainWindow::WakeFromSecondStart()
{
    if (Tray) {
        Tray->DisplayMainForm(true);
    } else {
        vcl::Application->Restore();
        SetVisible(true);
    }
    SetForegroundWindow(Handle());
}

void MainWindow::OnTopClicked(vcl::TWinControl* sender)
{
    if (sender != OnTopBox.get())
        return;
    SetFormStyle(OnTopBox->Checked() ? vcl::TFormStyle::fsStayOnTop : vcl::TFormStyle::fsNormal);
}

void MainWindow::Tick()
{
    // A tick already queued when the window closed has nothing left to do.
    if (closed_)
        return;
    SYSTEMTIME now = Clock();
    Ticker->SetInterval(1000u - now.wMilliseconds);

    const bool detecting = DetectBox->Checked();
    // The title first: the scan looks only at windows that have one, this window included.
    SetCaption(TitleText(now, TitleMode(unsafe_.has_value(), supervisor_->PausedNow(), detecting,
                                        rows_.ReadError() != 0)));
    supervisor_->Tick(now, detecting);
    POINT pointer;
    // A control whose text the scan could not read says so while the pointer rests on it.
    if (detecting && GetCursorPos(&pointer) && !DetectAtPoint(pointer))
        SetCaption(TitleText(now, IDS_MODE_UNREADABLE_CONTROL));
}

void MainWindow::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WakeMessage()) {
        WakeFromSecondStart();
        message.Result = 1;
        return;
    }
    if (message.Msg == kShowAnswer) {
        ShowAnswer();
        return;
    }
    if (message.Msg == kProgramEnded) {
        // Once the window has closed, nothing is relaunched.
        if (const std::optional<ProcessExit> exit = programs_->TakeExit(message.LParam); exit && !closed_)
            supervisor_->Exited(exit->ProgramPath, exit->ExitCode);
        return;
    }
    switch (message.Msg) {
    case WM_TIMER:
        if (message.WParam == kShownTimer) {
            KillTimer(Handle(), kShownTimer);
            AfterShow();
            return;
        }
        break;
    case WM_ACTIVATEAPP:
        // Turning to another application ends detect mode.
        if (message.WParam == 0)
            DetectBox->SetChecked(false);
        break;
    case WM_ENDSESSION:
        SessionEnding(message.WParam != 0);
        return;
    case WM_SIZE:
        if (message.WParam != SIZE_MINIMIZED && EditStrip)
            LayoutClient(LOWORD(message.LParam), HIWORD(message.LParam));
        break;
    }
    vcl::TForm::WndProc(message);
}

}  // namespace app
