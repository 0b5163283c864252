#include "app/ContextMenus.h"

#include <shellapi.h>

#include "app/Alert.h"
#include "app/RowOptions.h"
#include "app/StartAtLogon.h"
#include "app/Vokta_Main.h"
#include "util/Strings.h"

namespace app {

MainMenus::MainMenus(TForm_Main& form) : form_(form)
{
    Menu_Row = std::make_unique<vcl::TPopupMenu>();
    Menu_Row->Add(L"立即检查", [this] { CheckNowClick(menuRow_); });
    Menu_Row->Add(L"立即重启", [this] { RestartNowClick(menuRow_); });
    Menu_Row->Add(L"无响应时重启", [this] { HungOptionClick(menuRow_); });
    Menu_Row->OnPopup = [this] {
        const WatchRows& rows = form_.Rows();
        const bool there = menuRow_ >= 0 && static_cast<std::size_t>(menuRow_) < rows.Count();
        Menu_Row->SetChecked(kRowHungOption, there && HungScans(rows[static_cast<std::size_t>(menuRow_)].Entry.Tail) > 0);
        // A check or restart of its own would have to wait for the scan's: they wait for its end.
        // The watchdog's own row is never checked or restarted.
        const bool actions = there && !rows[static_cast<std::size_t>(menuRow_)].NamesWatchdog && !form_.Supervision().Busy();
        Menu_Row->SetEnabled(kRowCheckNow, actions);
        Menu_Row->SetEnabled(kRowRestartNow, actions);
    };

    Menu_Tray = std::make_unique<vcl::TPopupMenu>();
    Menu_Tray->Add(L"显示主窗口", [this] { ShowMainClick(); });
    Menu_Tray->Add(L"暂停监控 15 分钟", [this] { PauseClick(); });
    Menu_Tray->Add(L"重启记录", [this] { JournalClick(); });
    Menu_Tray->Add(L"开机自动运行", [this] { StartAtLogonClick(); });
    Menu_Tray->Add(L"退出", [this] { ExitClick(); });
    Menu_Tray->OnPopup = [this] {
        Menu_Tray->SetCaption(kTrayPause, form_.Supervision().Paused() ? L"恢复监控" : L"暂停监控 15 分钟");
        Menu_Tray->SetChecked(kTrayStartAtLogon, StartsAtLogon(OwnExePath()));
    };
}

void MainMenus::List_InfoUsedContextPopup(int row, POINT at)
{
    if (row < 0 || static_cast<std::size_t>(row) >= form_.Rows().Count())
        return;
    menuRow_ = row;
    Menu_Row->PopupComponent = form_.List_InfoUsed.get();
    Menu_Row->Popup(at.x, at.y);
}

void MainMenus::CheckNowClick(int row)
{
    if (row >= 0 && static_cast<std::size_t>(row) < form_.Rows().Count())
        form_.Supervision().CheckNow(form_.Rows()[static_cast<std::size_t>(row)].Id);
}

void MainMenus::RestartNowClick(int row)
{
    if (row >= 0 && static_cast<std::size_t>(row) < form_.Rows().Count())
        form_.Supervision().RestartNow(form_.Rows()[static_cast<std::size_t>(row)].Id);
}

void MainMenus::HungOptionClick(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= form_.Rows().Count() || !form_.ListWritable())
        return;
    const WatchRow& r = form_.Rows()[static_cast<std::size_t>(row)];
    form_.Rows().SetTail(r.Id, WithHungScans(r.Entry.Tail, HungScans(r.Entry.Tail) > 0 ? 0 : kMenuHungScans));
    // A change of the row like any other: on disk at once.
    form_.SaveList();
}

void MainMenus::ShowMainClick()
{
    // As a double click on the icon brings it back, from the tray or from the taskbar.
    vcl::Application->Restore();
    if (form_.WindowState() == vcl::TWindowState::wsMinimized)
        form_.SetWindowState(vcl::TWindowState::wsNormal);
    form_.Show();
}

void MainMenus::PauseClick() { form_.Supervision().TogglePause(); }

void MainMenus::JournalClick()
{
    const std::wstring journal = util::Widen(JournalFileOf(ListFileOf(vcl::Application->ExeName())));
    // Where no program is registered for the file, Notepad reads it: the system's, never one
    // lying in our folder or the current one.
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(form_.Handle(), L"open", journal.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    const CommandProgram notepad = FindCommandProgram(L"notepad.exe");
    if (opened <= 32 && !notepad.Path.empty())
        ShellExecuteW(form_.Handle(), L"open", notepad.Path.c_str(), (L"\"" + journal + L"\"").c_str(), nullptr,
                      SW_SHOWNORMAL);
}

void MainMenus::StartAtLogonClick()
{
    const std::wstring exe = OwnExePath();
    SetStartAtLogon(exe, !StartsAtLogon(exe));
}

void MainMenus::ExitClick() { form_.Close(); }

}  // namespace app
