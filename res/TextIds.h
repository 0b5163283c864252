// The ids of the texts the user reads, shared by the resource script and the code (hence macros).
// Each text has a Chinese and an English entry in res/Texts.rc under the same id.
#pragma once

// The journal window.
#define IDS_HISTORY_TITLE 100

// The list's rows and the tray's tip.
#define IDS_ROW_NAMES_WATCHDOG 500
#define IDS_TIP_NEEDS_ELEVATION 501
