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
            items_.insert(box.Item(i));
    }
    void Offer(const std::wstring& text)
    {
        if (items_.insert(text).second)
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
        return row.Entry.ControlClass;
    case kColumnSignature:
        return row.Entry.Signature;
    case kColumnProgram:
        return row.Entry.ProgramPath;
    default:
        return row.Entry.RunParams;
    }
}

// The message that shows a check on demand's answer, once the check has ended.
constexpr UINT kShowAnswer = WM_APP + 1;
// The timer that does what the start need not wait for: a timer's message comes only when no
// other waits, the window's painting included.
constexpr UINT_PTR kShownTimer = 1;

std::wstring AnswerText(const CheckResult& result)
{
    if (result.NoAnswer)
        return util::UiText(IDS_ANSWER_NO_ANSWER);
    std::wstring text = result.Text;
    if (text.ends_with(L"\r\n"))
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
           (text.empty() ? util::UiText(IDS_ANSWER_NO_TEXT) : text);
}

}  // namespace

MainWindow::MainWindow(Watchdog& dog, bool startInTray)
    : vcl::TForm(L"", 616, 279, 400, 300), dog_(dog), startInTray_(startInTray)
{
    SetMaxSize(400, 300);
    SetFont(vcl::TFont{});

    const COLORREF red = RGB(255, 0, 0);
    Ticker = std::make_unique<vcl::TTimer>();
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

    OnTopBox->OnClick = [this] { OnTopClicked(); };
    DetectBox->OnClick = [this] { SignatureBox->SetFocus(); };
    ClassBox->OnKeyPress = [this](wchar_t& key) { FieldKeyPressed(key); };
    SignatureBox->OnKeyPress = [this](wchar_t& key) { FieldKeyPressed(key); };
    AddButton->OnClick = [this] { AddClicked(); };
    ModifyButton->OnClick = [this] { ModifyClicked(); };
    DeleteButton->OnClick = [this] { DeleteClicked(); };
    // The list shows the rows; a row's place in the list is its place in the model.
    RowList->CellText = [this](int row, int column) { return RowCell(dog_.Rows()[static_cast<std::size_t>(row)], column); };
    RowList->RowChecked = [this](int row) { return dog_.Rows()[static_cast<std::size_t>(row)].Entry.Enabled; };
    RowList->OnCheckClick = [this](int row) {
        WatchRows& rows = dog_.Rows();
        const WatchRow& clicked = rows[static_cast<std::size_t>(row)];
        rows.SetEnabled(clicked.Id, !clicked.Entry.Enabled);
        dog_.Save();
    };
    RowList->OnClick = [this] { RowChosen(); };
    ProgramBox->OnDropDown = [this] { ChooseProgramFile(); };
    MinimizeToTrayBox->OnClick = [this] { MinimizeToTrayClicked(); };
    OnClose = [this](vcl::TCloseAction& action) { Closing(action); };
    SetFormStyle(vcl::TFormStyle::fsStayOnTop);

    RECT client;
    GetClientRect(Handle(), &client);
    LayoutClient(client.right, client.bottom);

    // The timer counts from its creation; its first tick comes about a second later.
    Ticker->SetOnTimer([this] { Tick(); });
    WatchRows& rows = dog_.Rows();
    rows.OnAdded = [this](std::size_t) { RowList->AddRow(); };
    rows.OnRemoving = [this](std::size_t index) { RowList->DeleteRow(static_cast<int>(index)); };
    rows.OnChanged = [this](std::size_t index) { RowList->RedrawRow(static_cast<int>(index)); };
    RowList->SetRowCount(static_cast<int>(rows.Count()));
    // The boxes offer even the rows the list refuses.
    OfferedItems classes(*ClassBox), signatures(*SignatureBox);
    for (const WatchEntry& entry : dog_.TakeListed()) {
        classes.Offer(entry.ControlClass);
        signatures.Offer(entry.Signature);
    }

    Watchdog::View view;
    view.LaunchMinimized = [this] { return MinimizeToTrayBox->Checked(); };
    view.BusyChanged = [this](bool busy) {
        // Modify and Delete wait while a scan runs, as the rows they would change are being checked.
        ModifyButton->SetEnabled(!busy);
        DeleteButton->SetEnabled(!busy);
        if (!busy)
            UpdateTip();
    };
    view.Checked = [this](const CheckResult& result) { ShowResult(result); };
    view.StateChanged = [this] { UpdateTip(); };
    dog_.Screen = std::move(view);

    MenuHost host;
    host.ListWritable = [this] { return ListWritable(); };
    host.ShowWindow = [this] {
        // As a double click on the icon brings it back, from the tray or from the taskbar.
        vcl::Application->Restore();
        if (WindowState() == vcl::TWindowState::wsMinimized)
            SetWindowState(vcl::TWindowState::wsNormal);
        Show();
    };
    host.OpenJournal = [this] {
        if (!Journal)
            Journal = std::make_unique<JournalWindow>(JournalFileOf(dog_.ListFile()),
                                                      [this] { return dog_.Clock(); },
                                                      [this] { return dog_.JournalStateText(); });
        // Not hidden behind the main window when that one stays on top.
        Journal->SetFormStyle(FormStyle());
        Journal->Open();
    };
    host.Exit = [this] { Close(); };
    Menus = std::make_unique<MainMenus>(dog_, std::move(host));
    Menus->RowMenu->PopupComponent = RowList.get();
    RowList->OnContextPopup = [this](int row, POINT at) { Menus->ShowRowMenu(row, at); };

    vcl::Application->HintColor = RGB(255, 255, 0);
    vcl::Application->HintPause = 0;
    vcl::Application->HintShortPause = 100;
    vcl::Application->HintHidePause = 100000;
    vcl::Application->ApplyHintSettings();

    // A second start runs with the user's rights, which may be fewer than ours.
    util::AllowMessageFromAnyProcess(Handle(), WakeMessage());

    // Started with /tray the window never shows; the icon, made once the loop runs, says so too.
    if (startInTray_)
        vcl::Application->ShowMainForm = false;
    // The window shows with its title, as a second may pass before the first tick writes it.
    SetCaption(TitleText(dog_.Clock(), TitleMode(dog_.Unsafe().has_value(), dog_.Supervision().Paused(),
                                                 DetectBox->Checked(), dog_.Rows().ReadError() != 0)));
    SetTimer(Handle(), kShownTimer, USER_TIMER_MINIMUM, nullptr);
}

MainWindow::~MainWindow()
{
    // What the watchdog tells goes nowhere once the window has gone.
    dog_.Screen = {};
    WatchRows& rows = dog_.Rows();
    rows.OnAdded = nullptr;
    rows.OnRemoving = nullptr;
    rows.OnChanged = nullptr;
    // The menu goes before the component that points to it.
    if (Tray)
        Tray->SetPopupMenu(nullptr);
}

void MainWindow::ShowResult(const CheckResult& result)
{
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
    if (Tray)
        Tray->SetHint(TipText(vcl::Application->Title(), dog_));
}

void MainWindow::LayoutClient(int width, int height)
{
    const int panelHeight = Scaled(kPanelHeight);
    int listHeight = height > panelHeight ? height - panelHeight : 0;
    RowList->SetBounds(0, 0, width, listHeight);
    EditStrip->SetBounds(0, listHeight, width, panelHeight);
}

void MainWindow::AfterShow()
{
    // A close that came first has ended the run.
    if (closed_)
        return;
    dog_.Start();
    // The icon's window, and the shell's answers from another process. Its design sets only
    // Visible: the icon shows the application's icon and title.
    Tray = std::make_unique<tray::TrayIcon>(this);
    Tray->SetVisible(true);
    Tray->StartupToTray = startInTray_;
    Tray->Loaded();
    Tray->SetPopupMenu(Menus->TrayMenu.get());
    MinimizeToTrayClicked(false);
    UpdateTip();
    // The tip window is made with the first hint.
    OnTopBox->SetHint(util::UiText(IDS_HINT_ON_TOP));
    MinimizeToTrayBox->SetHint(util::UiText(IDS_HINT_RUN_MINIMIZED));
}

bool MainWindow::ListWritable()
{
    const DWORD error = dog_.Rows().ReadError();
    if (error == 0)
        return true;
    const std::wstring text =
        util::UiTextWith(IDS_LIST_READ_REFUSED, {dog_.ListFile(), SystemErrorText(error)});
    MessageBoxW(Handle(), text.c_str(), vcl::Application->Title().c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

void MainWindow::Closing(vcl::TCloseAction& action)
{
    // A close that comes again while the first one is still unwinding has nothing left to do.
    if (!closed_) {
        try {
            dog_.Save();
        } catch (const util::IniWriteError& e) {
            // The user can always quit: the list on disk is then the one of the last good save.
            // Asked after the error report: close without saving?
            const std::wstring question = util::FromUtf8(e.what()) + L"\n\n" + util::UiText(IDS_CLOSE_UNSAVED);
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
        dog_.Stop();
        // The icon leaves the notification area, and the component goes while this window still exists.
        Tray->SetPopupMenu(nullptr);
        Tray->SetVisible(false);
        Tray.reset();
        closed_ = true;
    }
    action = vcl::TCloseAction::caFree;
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

void MainWindow::OnTopClicked()
{
    SetFormStyle(OnTopBox->Checked() ? vcl::TFormStyle::fsStayOnTop : vcl::TFormStyle::fsNormal);
}

void MainWindow::Tick()
{
    // A tick already queued when the window closed has nothing left to do.
    if (closed_)
        return;
    SYSTEMTIME now = dog_.Clock();
    Ticker->SetInterval(1000u - now.wMilliseconds);

    const bool detecting = DetectBox->Checked();
    // The title first: the scan looks only at windows that have one, this window included.
    Supervisor& supervision = dog_.Supervision();
    SetCaption(TitleText(now, TitleMode(dog_.Unsafe().has_value(), supervision.PausedNow(), detecting,
                                        dog_.Rows().ReadError() != 0)));
    supervision.Tick(now, detecting);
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
        // At a log-off or shut-down the list is saved before the session ends.
        if (message.WParam != 0 && !closed_)
            dog_.EndSession();
        return;
    case WM_SIZE:
        if (message.WParam != SIZE_MINIMIZED && EditStrip)
            LayoutClient(LOWORD(message.LParam), HIWORD(message.LParam));
        break;
    }
    vcl::TForm::WndProc(message);
}

}  // namespace app
