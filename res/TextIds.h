// The ids of the texts the user reads, shared by the resource script and the code (hence macros).
// Each text has a Chinese and an English entry in res/Texts.rc under the same id.
#pragma once

// The journal window.
#define IDS_HISTORY_TITLE 100

// The list's rows and the tray's tip.
#define IDS_ROW_NAMES_WATCHDOG 500
#define IDS_TIP_NEEDS_ELEVATION 501

// A start that finds its list held in another session.
#define IDS_LIST_HELD_ELSEWHERE 510
#define IDS_LIST_HOLDER_USER 511
#define IDS_LIST_HOLDER_MACHINE 512
#define IDS_LIST_HOLDER_UNKNOWN 513
