// The items of the row's context menu and of the tray icon's menu, by position.
#pragma once

namespace app {

enum RowMenuItem : int { kRowCheckNow, kRowRestartNow, kRowHungOption };
enum TrayMenuItem : int { kTrayShowMain, kTrayPause, kTrayJournal, kTrayStartAtLogon, kTrayExit };

}  // namespace app
