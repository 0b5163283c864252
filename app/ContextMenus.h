// The row's context menu (check now, restart now, restart when not responding, above a memory
// limit, at a time of day, when gone) and the tray icon's menu (show, pause, the journal window, start at
// logon, exit).
#pragma once
#include <windows.h>

#include <functional>
#include <memory>

#include "app/RowOptions.h"
#include "app/Watchdog.h"
#include "vcl/Menus.h"

namespace app {

// The items of the two menus, by position.
enum RowMenuItem : int { kRowCheckNow, kRowRestartNow, kRowHungOption, kRowMemoryOption, kRowDailyOption, kRowGoneOption };
enum TrayMenuItem : int { kTrayShowMain, kTrayPause, kTrayJournal, kTrayStartAtLogon, kTrayExit };

// What the menus ask of whoever shows them.
struct MenuHost {
    // Whether the list may be changed; when not, the user is told why.
    std::function<bool()> ListWritable;
    // Out of the tray or the taskbar, to the front.
    std::function<void()> ShowWindow;
    std::function<void()> OpenJournal;
    std::function<void()> Exit;
};

class MainMenus {
public:
    MainMenus(Watchdog& dog, MenuHost host);
    MainMenus(const MainMenus&) = delete;
    MainMenus& operator=(const MainMenus&) = delete;

    std::unique_ptr<vcl::TPopupMenu> RowMenu;
    std::unique_ptr<vcl::TPopupMenu> TrayMenu;

    // The row's menu at a screen point, for the row at that index.
    void ShowRowMenu(int row, POINT at);
    void CheckNowClick(int row);
    void RestartNowClick(int row);
    // Each switches its row option on with the menu's value, or off.
    void HungOptionClick(int row);
    void MemoryOptionClick(int row);
    void DailyOptionClick(int row);
    void GoneOptionClick(int row);
    void ShowMainClick();
    void PauseClick();
    void JournalClick();
    void StartAtLogonClick();
    void ExitClick();

private:
    void SwitchOption(int row, const RowOption& option, int menuValue);

    Watchdog& dog_;
    MenuHost host_;
    int menuRow_ = -1;
};

}  // namespace app
