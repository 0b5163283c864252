#include "app/Vokta_Main.h"

#include <cwchar>

#include "app/OneWatchdog.h"
#include "util/MessageFilter.h"
#include "vcl/IniFiles.h"
#include "vcl/Strings.h"

namespace app {

namespace {

constexpr int kPanelHeight = 72;
constexpr UINT kLabelBevel = BDR_RAISEDINNER | BDR_SUNKENOUTER;
// Asked after the error report when the list cannot be saved at close: close without saving?
constexpr wchar_t kCloseUnsaved[] = L"监控列表未能保存。不保存就关闭吗？";

SYSTEMTIME LocalNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

// The clock, then the mode.
std::wstring TitleText(const SYSTEMTIME& now, const wchar_t* mode)
{
    wchar_t title[64];
    std::swprintf(title, std::size(title), L"%02d:%02d:%02d %ls", now.wHour, now.wMinute, now.wSecond, mode);
    return title;
}

}  // namespace

TForm_Main::TForm_Main(bool startInTray) : vcl::TForm(L"", 616, 279, 400, 300), Clock(LocalNow)
{
    SetMaxSize(400, 300);
    SetFont(vcl::TFont{});

    const COLORREF red = RGB(255, 0, 0);
    Time_Main = std::make_unique<vcl::TTimer>();
    Memo1 = std::make_unique<vcl::TMemo>(this, 0, 0, 392, 198);
    Panel1 = std::make_unique<vcl::TPanel>(this, 0, 198, 392, kPanelHeight);
    Pane_TTYPath = std::make_unique<vcl::TPanel>(Panel1.get(), 0, 0, 64, 23, L"被监控程序");
    Edit_File = std::make_unique<vcl::TComboBox>(Panel1.get(), 64, 0, 128, 22, vcl::TComboStyle::csDropDownList);
    List_InfoUsed = std::make_unique<vcl::TListView>(this, 0, 0, 392, 198,
                                                     std::vector<vcl::TListColumn>{{L"重启次数", 40},
                                                                                   {L"控件名称", 100},
                                                                                   {L"特征码", 100},
                                                                                   {L"被监控程序", 500},
                                                                                   {L"运行参数", 100}});
    Panel2 = std::make_unique<vcl::TPanel>(Panel1.get(), 0, 24, 64, 23, L"控件名称");
    Panel3 = std::make_unique<vcl::TPanel>(Panel1.get(), 200, 24, 64, 23, L"特征码");
    Edit_Comp = std::make_unique<vcl::TComboBox>(Panel1.get(), 64, 24, 128, 22, vcl::TComboStyle::csDropDown);
    Edit_Code = std::make_unique<vcl::TComboBox>(Panel1.get(), 264, 24, 128, 22, vcl::TComboStyle::csDropDown);
    Butt_add = std::make_unique<vcl::TButton>(Panel1.get(), 200, 48, 64, 22, L"增加[&A]");
    Butt_mod = std::make_unique<vcl::TButton>(Panel1.get(), 264, 48, 64, 22, L"修改[&M]");
    Check_AutoTest = std::make_unique<vcl::TCheckBox>(Panel1.get(), 1, 50, 97, 17, L"自动侦测");
    // Its design sets only Visible: the icon shows the application's icon and title from the start.
    Tray_Main = std::make_unique<tray::ThTrayIcon>(this);
    Tray_Main->SetVisible(true);
    Check_showMin = std::make_unique<vcl::TCheckBox>(Panel1.get(), 176, 50, 15, 15);
    Check_OnTop = std::make_unique<vcl::TCheckBox>(Panel1.get(), 161, 50, 15, 15);
    Butt_del = std::make_unique<vcl::TButton>(Panel1.get(), 328, 48, 64, 22, L"删除[&D]");
    Panel4 = std::make_unique<vcl::TPanel>(Panel1.get(), 200, 0, 64, 23, L"运行参数");
    Edit_Para = std::make_unique<vcl::TEdit>(Panel1.get(), 264, 0, 128, 22);

    // The scratch buffer shares the list's place but is never seen.
    Memo1->SetVisible(false);
    Memo1->SetTabStop(false);

    for (vcl::TPanel* label : {Pane_TTYPath.get(), Panel2.get(), Panel3.get(), Panel4.get()}) {
        label->SetBevel(kLabelBevel);
        label->SetFont(vcl::SongTi(12, red));
    }
    for (vcl::TComboBox* box : {Edit_File.get(), Edit_Comp.get(), Edit_Code.get()}) {
        box->SetFont(vcl::SongTi(14));
        box->SetDropDownCount(20);
    }
    List_InfoUsed->SetFont(vcl::SongTi(14));
    Edit_Para->SetFont(vcl::SongTi(12));
    Check_AutoTest->SetFont(vcl::SongTi(12));
    Check_showMin->SetFont(vcl::SongTi(12));
    for (vcl::TButton* b : {Butt_add.get(), Butt_mod.get(), Butt_del.get()}) {
        b->SetFont(vcl::SongTi(14));
        AddMnemonic(b);
    }
    Check_OnTop->SetHint(L"置顶显示");
    Check_showMin->SetHint(L"最小化运行");
    SendMessageW(Check_OnTop->Handle(), BM_SETCHECK, BST_CHECKED, 0);

    SetTabOrder({Edit_File.get(), Edit_Comp.get(), Edit_Code.get(), Butt_add.get(), Butt_mod.get(),
                 Check_AutoTest.get(), Check_showMin.get(), Check_OnTop.get(), Butt_del.get(), Edit_Para.get(),
                 List_InfoUsed.get()});

    Check_OnTop->OnClick = [this] { OnClick_Check(Check_OnTop.get()); };
    Check_AutoTest->OnClick = [this] { Check_AutoTestClick(); };
    Edit_Comp->OnKeyPress = [this](wchar_t& key) { Edit_CodeKeyPress(key); };
    Edit_Code->OnKeyPress = [this](wchar_t& key) { Edit_CodeKeyPress(key); };
    Butt_add->OnClick = [this] { Butt_addClick(); };
    Butt_mod->OnClick = [this] { Butt_modClick(); };
    Butt_del->OnClick = [this] { Butt_delClick(); };
    List_InfoUsed->OnClick = [this] { List_InfoUsedClick(); };
    List_InfoUsed->OnItemChecked = [this](int row) { List_InfoUsedItemChecked(row); };
    Edit_File->OnDropDown = [this] { Edit_FileDropDown(); };
    Check_showMin->OnClick = [this] { OnClick_ShowMin(Check_showMin.get()); };
    OnClose = [this](vcl::TCloseAction& action) { FormClose(action); };
    SetFormStyle(vcl::TFormStyle::fsStayOnTop);

    RECT client;
    GetClientRect(Handle(), &client);
    LayoutClient(client.right, client.bottom);

    // The timer counts from its creation; its first tick comes about a second later.
    Time_Main->SetOnTimer([this] { Time_MainTimer(); });

    // A second start runs with the user's rights, which may be fewer than ours.
    util::AllowMessageFromAnyProcess(Handle(), WakeMessage());

    Tray_Main->StartupToTray = startInTray;
    Tray_Main->Loaded();
    FormCreate();
}

TForm_Main::~TForm_Main()
{
    // The menu goes before the component that points to it.
    if (Tray_Main)
        Tray_Main->SetPopupMenu(nullptr);
}

void TForm_Main::LayoutClient(int width, int height)
{
    const int panelHeight = Scaled(kPanelHeight);
    int listHeight = height > panelHeight ? height - panelHeight : 0;
    Memo1->SetBounds(0, 0, width, listHeight);
    List_InfoUsed->SetBounds(0, 0, width, listHeight);
    Panel1->SetBounds(0, listHeight, width, panelHeight);
}

void TForm_Main::FormCreate()
{
    vcl::Application->HintColor = RGB(255, 255, 0);
    vcl::Application->HintPause = 0;
    vcl::Application->HintShortPause = 100;
    vcl::Application->HintHidePause = 100000;
    vcl::Application->ApplyHintSettings();
    LoadSaveList(false);
    StartSupervision();
    OnClick_ShowMin(nullptr);
}

void TForm_Main::FormClose(vcl::TCloseAction& action)
{
    // A close that comes again while the first one is still unwinding has nothing left to do.
    if (!closed_) {
        try {
            LoadSaveList(true);
        } catch (const vcl::EIniFileException& e) {
            // The user can always quit: the list on disk is then the one of the last good save.
            const std::wstring question = vcl::Widen(e.what()) + L"\n\n" + kCloseUnsaved;
            if (MessageBoxW(Handle(), question.c_str(), vcl::Application->Title().c_str(),
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
                action = vcl::TCloseAction::caNone;
                return;
            }
        }
        StopSupervision();
        // The icon leaves the notification area, and the component goes while this window still exists.
        Tray_Main->SetVisible(false);
        Tray_Main.reset();
        closed_ = true;
    }
    action = vcl::TCloseAction::caFree;
}

void TForm_Main::WMEndSession(bool ending)
{
    if (!ending || closed_)
        return;
    try {
        LoadSaveList(true);
    } catch (const vcl::EIniFileException&) {
        // The file keeps the list of the last save that worked.
    }
}

void TForm_Main::WakeFromSecondStart()
{
    if (Tray_Main) {
        Tray_Main->DisplayMainForm(true);
    } else {
        vcl::Application->Restore();
        SetVisible(true);
    }
    SetForegroundWindow(Handle());
}

void TForm_Main::WMActivateApp(WPARAM active)
{
    if (active == 0)
        Check_AutoTest->SetChecked(false);
}

void TForm_Main::OnClick_Check(vcl::TWinControl* sender)
{
    if (sender != Check_OnTop.get())
        return;
    SetFormStyle(Check_OnTop->Checked() ? vcl::TFormStyle::fsStayOnTop : vcl::TFormStyle::fsNormal);
}

void TForm_Main::Time_MainTimer()
{
    SYSTEMTIME now = Clock();
    Time_Main->SetInterval(1000u - now.wMilliseconds);

    // A pause shows in place of the mode word, and ends by itself.
    const bool paused = PauseGoesOn(now);
    // A list that could not be read stands where the monitor mode would: the scan has nothing to watch.
    const wchar_t* mode = paused                     ? L"暂停状态"
                          : Check_AutoTest->Checked() ? L"侦测状态"
                          : listError_ != 0          ? kListUnreadable
                                                     : L"监控状态";
    SetCaption(TitleText(now, mode));

    // Detect mode rests the scan, at second 0 too; that minute is not made up later.
    if (Check_AutoTest->Checked()) {
        POINT pointer;
        // A control whose text the scan could not read says so while the pointer rests on it.
        if (GetCursorPos(&pointer) && !DetectAtPoint(pointer))
            SetCaption(TitleText(now, L"无法读取状态"));
        return;
    }
    if (now.wSecond == 0 && !paused)
        ScanList();
}

void TForm_Main::WndProc(vcl::TMessage& message)
{
    if (message.Msg == WakeMessage()) {
        WakeFromSecondStart();
        message.Result = 1;
        return;
    }
    switch (message.Msg) {
    case WM_ACTIVATEAPP:
        WMActivateApp(message.WParam);
        break;
    case WM_ENDSESSION:
        WMEndSession(message.WParam != 0);
        return;
    case WM_SIZE:
        if (message.WParam != SIZE_MINIMIZED && Panel1)
            LayoutClient(LOWORD(message.LParam), HIWORD(message.LParam));
        break;
    }
    vcl::TForm::WndProc(message);
}

}  // namespace app
