// The row's context menu (check now, restart now, restart when not responding, above a memory
// limit, at a time of day, when gone) and the tray icon's menu (show, pause, the journal window, start at
// logon, exit).
#pragma once
#include <windows.h>

#include <memory>

#include "app/JournalWindow.h"
#include "app/RowOptions.h"
#include "vcl/Menus.h"

namespace app {

class MainWindow;

// The items of the two menus, by position.
enum RowMenuItem : int { kRowCheckNow, kRowRestartNow, kRowHungOption, kRowMemoryOption, kRowDailyOption, kRowGoneOption };
enum TrayMenuItem : int { kTrayShowMain, kTrayPause, kTrayJournal, kTrayStartAtLogon, kTrayExit };

class MainMenus {
public:
    explicit MainMenus(MainWindow& form);
    MainMenus(const MainMenus&) = delete;
    MainMenus& operator=(const MainMenus&) = delete;

    std::unique_ptr<vcl::TPopupMenu> RowMenu;
    std::unique_ptr<vcl::TPopupMenu> TrayMenu;
    // The journal window, made the first time it is asked for.
    std::unique_ptr<JournalWindow> History;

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

    MainWindow& form_;
    int menuRow_ = -1;
};

}  // namespace app
