// The ids of the texts the user reads, shared by the resource script and the code (hence macros).
// Each text has a Chinese and an English entry in res/Texts.rc under the same id.
#pragma once

// The journal window.
#define IDS_HISTORY_TITLE 100
#define IDS_HISTORY_FILTER 101
#define IDS_HISTORY_OPEN_FILE 102
#define IDS_HISTORY_TIME 103
#define IDS_HISTORY_EVENT 104
#define IDS_HISTORY_PROGRAM 105
#define IDS_HISTORY_DETAIL 106
#define IDS_HISTORY_PICTURE 107
#define IDS_HISTORY_DAY 108
#define IDS_HISTORY_WEEK 109
#define IDS_HISTORY_NO_PICTURE 110
