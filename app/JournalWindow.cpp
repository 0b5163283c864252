#include "app/JournalWindow.h"

#include <shellapi.h>

#include "app/Alert.h"
#include "app/Budget.h"
#include "res/TextIds.h"
#include "util/Digits.h"
#include "util/UiText.h"

namespace app {

namespace {

constexpr int kTopHeight = 24;
constexpr int kLabelWidth = 64;
constexpr int kButtonWidth = 128;
constexpr int kCountsHeight = 110;
constexpr UINT kRefreshMs = 1000;

bool SameLine(const HistoryLine& a, const HistoryLine& b)
{
    return a.When == b.When && a.Event == b.Event && a.Program == b.Program && a.Detail == b.Detail &&
           a.Picture == b.Picture;
}

}  // namespace

void OpenJournalFile(HWND owner, const std::wstring& journal)
{
    // Where no program is registered for the file, Notepad reads it: the system's, never one
    // lying in our folder or the current one.
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", journal.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    const CommandProgram notepad = FindCommandProgram(L"notepad.exe");
    if (opened <= 32 && !notepad.Path.empty())
        ShellExecuteW(owner, L"open", notepad.Path.c_str(), (L"\"" + journal + L"\"").c_str(), nullptr,
                      SW_SHOWNORMAL);
}

JournalWindow::JournalWindow(std::wstring journal, std::function<SYSTEMTIME()> clock,
                           std::function<std::wstring()> journalState)
    : vcl::TForm(util::UiText(IDS_HISTORY_TITLE) + L" - " + journal, 120, 80, 780, 460),
      history_(std::move(journal)),
      clock_(std::move(clock)),
      journalState_(std::move(journalState))
{
    SetFont(vcl::TFont{});
    FilterLabel = std::make_unique<vcl::TPanel>(this, 0, 0, kLabelWidth, kTopHeight - 1,
                                                 util::UiText(IDS_HISTORY_FILTER));
    FilterBox = std::make_unique<vcl::TEdit>(this, kLabelWidth, 0, 500, kTopHeight - 1);
    OpenFileButton = std::make_unique<vcl::TButton>(this, 630, 0, kButtonWidth, kTopHeight - 1,
                                                   util::UiText(IDS_HISTORY_OPEN_FILE));
    LineList = std::make_unique<vcl::TReportView>(
        this, 0, kTopHeight, 760, 280,
        std::vector<vcl::TListColumn>{{util::UiText(IDS_HISTORY_TIME), 150},
                                      {util::UiText(IDS_HISTORY_EVENT), 110},
                                      {util::UiText(IDS_HISTORY_PROGRAM), 170},
                                      {util::UiText(IDS_HISTORY_DETAIL), 200},
                                      {util::UiText(IDS_HISTORY_PICTURE), 130}});
    CountList = std::make_unique<vcl::TReportView>(
        this, 0, 310, 760, kCountsHeight,
        std::vector<vcl::TListColumn>{{util::UiText(IDS_HISTORY_PROGRAM), 480},
                                      {util::UiText(IDS_HISTORY_DAY), 120},
                                      {util::UiText(IDS_HISTORY_WEEK), 120}});
    RefreshTicker = std::make_unique<vcl::TTimer>();

    FilterLabel->SetBevel(BDR_RAISEDINNER | BDR_SUNKENOUTER);
    FilterLabel->SetFont(vcl::SongTi(12, RGB(255, 0, 0)));
    FilterBox->SetFont(vcl::SongTi(12));
    OpenFileButton->SetFont(vcl::SongTi(12));
    LineList->SetFont(vcl::SongTi(14));
    CountList->SetFont(vcl::SongTi(14));

    LineList->CellText = [this](int row, int column) -> std::wstring {
        const HistoryLine* line = LineAt(row);
        if (!line)
            return {};
        switch (column) {
        case kColumnTime:
            return line->Time;
        case kColumnEvent:
            return line->Event;
        case kColumnProgram:
            return line->Program;
        case kColumnDetail:
            return line->Detail;
        default:
            return line->Picture;
        }
    };
    CountList->CellText = [this](int row, int column) -> std::wstring {
        if (row < 0 || static_cast<std::size_t>(row) >= counts_.size())
            return {};
        const RestartCounts& c = counts_[static_cast<std::size_t>(row)];
        return column == kCountsProgram ? c.Program : util::Digits(static_cast<std::uint64_t>(column == kCountsDay ? c.Day : c.Week));
    };
    LineList->OnActivate = [this](int row) { ShowPicture(row); };
    FilterBox->OnChange = [this] { ApplyFilter(SelectedLine()); };
    OpenFileButton->OnClick = [this] { OpenJournalFile(Handle(), history_.Journal()); };
    OnClose = [this](vcl::TCloseAction&) {
        // Nothing is read while the window is away, and its lines are let go.
        RefreshTicker->SetEnabled(false);
        history_.Clear();
        shown_.clear();
        LineList->SetRowCount(0);
    };
    RefreshTicker->SetEnabled(false);
    RefreshTicker->SetInterval(kRefreshMs);
    RefreshTicker->SetOnTimer([this] { Refresh(); });

    RECT client;
    GetClientRect(Handle(), &client);
    LayoutClient(client.right, client.bottom);
}

void JournalWindow::Open()
{
    const std::optional<HistoryLine> keep = SelectedLine();
    history_.Refresh();
    ApplyFilter(keep);
    Recount();
    ShowJournalState();
    RefreshTicker->SetEnabled(true);
    if (WindowState() == vcl::TWindowState::wsMinimized)
        SetWindowState(vcl::TWindowState::wsNormal);
    Show();
}

void JournalWindow::Refresh()
{
    const std::optional<HistoryLine> keep = SelectedLine();
    if (history_.Refresh()) {
        ApplyFilter(keep);
        Recount();
    } else if (MinuteOf(clock_()) != countedMinute_) {
        Recount();
    }
    ShowJournalState();
}

void JournalWindow::ShowJournalState()
{
    const std::wstring state = journalState_ ? journalState_() : std::wstring();
    const std::wstring caption =
        util::UiText(IDS_HISTORY_TITLE) + L" - " + history_.Journal() + (state.empty() ? L"" : L" - " + state);
    if (Caption() != caption)
        SetCaption(caption);
}

const HistoryLine* JournalWindow::LineAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size())
        return nullptr;
    return &history_.Lines()[shown_[static_cast<std::size_t>(row)]];
}

void JournalWindow::ShowPicture(int row)
{
    const HistoryLine* line = LineAt(row);
    if (!line)
        return;
    const std::wstring path = PicturePath(*line, history_.Journal());
    // The viewer gets the file's path alone: no command line is made of the journal's text.
    if (!path.empty() && reinterpret_cast<INT_PTR>(ShellExecuteW(Handle(), L"open", path.c_str(), nullptr, nullptr,
                                                                 SW_SHOWNORMAL)) > 32)
        return;
    // A line with a reason in place of a picture has nothing to show; one that names a picture does.
    const std::wstring& name = line->Picture;
    if (name.size() > 4 && CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".png", 4, TRUE) == CSTR_EQUAL)
        MessageBoxW(Handle(), (util::UiText(IDS_HISTORY_NO_PICTURE) + name).c_str(), Caption().c_str(),
                    MB_OK | MB_ICONWARNING);
}

std::optional<HistoryLine> JournalWindow::SelectedLine() const
{
    const HistoryLine* line = LineAt(LineList->Selected());
    return line ? std::optional<HistoryLine>(*line) : std::nullopt;
}

void JournalWindow::ApplyFilter(const std::optional<HistoryLine>& keep)
{
    shown_ = FilterHistory(history_.Lines(), FilterBox->Caption());
    LineList->SetRowCount(static_cast<int>(shown_.size()));
    for (std::size_t row = 0; keep && row < shown_.size(); ++row) {
        if (SameLine(history_.Lines()[shown_[row]], *keep)) {
            LineList->SetSelected(static_cast<int>(row));
            return;
        }
    }
}

void JournalWindow::Recount()
{
    const SYSTEMTIME now = clock_();
    countedMinute_ = MinuteOf(now);
    counts_ = CountRestarts(history_.Lines(), now);
    CountList->SetRowCount(static_cast<int>(counts_.size()));
}

void JournalWindow::LayoutClient(int width, int height)
{
    const int top = Scaled(kTopHeight);
    const int label = Scaled(kLabelWidth);
    const int button = Scaled(kButtonWidth);
    const int counts = Scaled(kCountsHeight);
    FilterBox->SetBounds(label, 0, width > label + button ? width - label - button : 0, top - 1);
    OpenFileButton->SetBounds(width > button ? width - button : 0, 0, button, top - 1);
    LineList->SetBounds(0, top, width, height > top + counts ? height - top - counts : 0);
    CountList->SetBounds(0, height > counts ? height - counts : 0, width, counts);
}

void JournalWindow::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WM_SIZE && message.WParam != SIZE_MINIMIZED && CountList)
        LayoutClient(LOWORD(message.LParam), HIWORD(message.LParam));
    vcl::TForm::WndProc(message);
}

}  // namespace app
