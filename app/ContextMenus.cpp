// The row's context menu (check now, restart now, restart when not responding) and the tray
// icon's menu (show, pause, journal, start at logon, exit).
#include <windows.h>
#include <shellapi.h>

#include "app/ContextMenus.h"
#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "app/Vokta_Main.h"
#include "inspect/ScanCache.h"
#include "vcl/Strings.h"

namespace app {

void TForm_Main::BuildMenus()
{
    Menu_Row = std::make_unique<vcl::TPopupMenu>();
    Menu_Row->Add(L"立即检查", [this] { CheckNowClick(menuRow_); });
    Menu_Row->Add(L"立即重启", [this] { RestartNowClick(menuRow_); });
    Menu_Row->Add(L"无响应时重启", [this] { HungOptionClick(menuRow_); });
    Menu_Row->OnPopup = [this] {
        Menu_Row->SetChecked(kRowHungOption, HungScans(RowTail(menuRow_)) > 0);
        // A check or restart of its own would run inside the scan's: they wait for its end.
        Menu_Row->SetEnabled(kRowCheckNow, !scanning_);
        Menu_Row->SetEnabled(kRowRestartNow, !scanning_);
    };
    List_InfoUsed->OnContextPopup = [this](int row, POINT at) { List_InfoUsedContextPopup(row, at); };

    Menu_Tray = std::make_unique<vcl::TPopupMenu>();
    Menu_Tray->Add(L"显示主窗口", [this] { ShowMainClick(); });
    Menu_Tray->Add(L"暂停监控 15 分钟", [this] { PauseClick(); });
    Menu_Tray->Add(L"重启记录", [this] { JournalClick(); });
    Menu_Tray->Add(L"开机自动运行", [this] { StartAtLogonClick(); });
    Menu_Tray->Add(L"退出", [this] { ExitClick(); });
    Menu_Tray->OnPopup = [this] {
        Menu_Tray->SetCaption(kTrayPause, PausedNow() ? L"恢复监控" : L"暂停监控 15 分钟");
        Menu_Tray->SetChecked(kTrayStartAtLogon, StartsAtLogon(OwnExePath()));
    };
    Tray_Main->SetPopupMenu(Menu_Tray.get());
}

void TForm_Main::List_InfoUsedContextPopup(int row, POINT at)
{
    if (row < 0 || row >= List_InfoUsed->Count())
        return;
    menuRow_ = row;
    Menu_Row->PopupComponent = List_InfoUsed.get();
    Menu_Row->Popup(at.x, at.y);
}

void TForm_Main::CheckNowClick(int row)
{
    if (row < 0 || row >= List_InfoUsed->Count() || scanning_)
        return;
    const std::string countBefore = List_InfoUsed->Caption(row);
    {
        // As the minute scan runs it: Modify and Delete wait, and no scan starts meanwhile.
        ScanScope scan(*this);
        noteCheck_ = true;
        checkFound_ = checkNoAnswer_ = false;
        checkText_.clear();
        inspect::ScanCache cache;
        CheckEntry(row);
    }
    std::wstring message;
    if (checkNoAnswer_) {
        message = L"程序窗口无响应。";
    } else {
        // Not found: the text is still in the scratch buffer, as the check left it.
        std::string text = checkFound_ ? checkText_ : Memo1->Text();
        if (text.ends_with("\r\n"))
            text.resize(text.size() - 2);
        const bool restarted = row < List_InfoUsed->Count() && List_InfoUsed->Caption(row) != countBefore;
        message = checkFound_ ? (restarted ? L"找到特征码，程序已重启。" : L"找到特征码，重启推迟（见重启记录）。")
                              : L"未找到特征码。";
        message += L"\n\n读到的文字：\n" + (text.empty() ? std::wstring(L"（无）") : vcl::Widen(text));
    }
    MessageBoxW(Handle(), message.c_str(), vcl::Application->Title().c_str(),
                MB_OK | (checkFound_ ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void TForm_Main::RestartNowClick(int row)
{
    if (row < 0 || row >= List_InfoUsed->Count() || scanning_)
        return;
    const WatchEntry entry = Row(row);
    ScanScope scan(*this);
    RestartRow(row, entry, "manual", {});
}

void TForm_Main::HungOptionClick(int row)
{
    if (row < 0 || row >= List_InfoUsed->Count() || !ListWritable())
        return;
    const std::string tail = RowTail(row);
    SetRowTail(row, WithHungScans(tail, HungScans(tail) > 0 ? 0 : kMenuHungScans));
    // A change of the row like any other: on disk at once.
    LoadSaveList(true);
}

void TForm_Main::ShowMainClick()
{
    // As a double click on the icon brings it back, from the tray or from the taskbar.
    vcl::Application->Restore();
    if (WindowState() == vcl::TWindowState::wsMinimized)
        SetWindowState(vcl::TWindowState::wsNormal);
    Show();
}

void TForm_Main::JournalClick()
{
    const std::wstring journal = JournalFileName();
    // Where no program is registered for the file, Notepad reads it.
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(Handle(), L"open", journal.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32)
        ShellExecuteW(Handle(), L"open", L"notepad.exe", (L"\"" + journal + L"\"").c_str(), nullptr, SW_SHOWNORMAL);
}

void TForm_Main::StartAtLogonClick()
{
    const std::wstring exe = OwnExePath();
    SetStartAtLogon(exe, !StartsAtLogon(exe));
}

void TForm_Main::ExitClick() { Close(); }

}  // namespace app
