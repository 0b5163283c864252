// The ids of the texts the user reads, shared by the resource script and the code (hence macros).
// Each text has a Chinese and an English entry in res/Texts.rc under the same id. Ranges by area:
// 100.. the journal window, 500.. the rows' marks, tips and the start's own message, 1000.. the
// main window, 2000.. the menus, 3000.. message boxes, tips and the file picker; 4000.. belong to
// the tests.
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

// The list's rows and the tray's tip.
#define IDS_ROW_NAMES_WATCHDOG 500
#define IDS_TIP_NEEDS_ELEVATION 501

// A start that finds its list held in another session.
#define IDS_LIST_HELD_ELSEWHERE 510
#define IDS_LIST_HOLDER_USER 511
#define IDS_LIST_HOLDER_MACHINE 512
#define IDS_LIST_HOLDER_UNKNOWN 513
#define IDS_LOCK_UNOPENABLE 514

// The main window: the bottom panel's labels and buttons, the list's columns, the tips of the two
// small check boxes and the title's mode words.
#define IDS_LABEL_PROGRAM 1000
#define IDS_LABEL_PARAMS 1001
#define IDS_LABEL_CLASS 1002
#define IDS_LABEL_SIGNATURE 1003
#define IDS_DETECT 1004
#define IDS_BUTTON_ADD 1005
#define IDS_BUTTON_MODIFY 1006
#define IDS_BUTTON_DELETE 1007
#define IDS_COLUMN_COUNT 1008
#define IDS_COLUMN_CLASS 1009
#define IDS_COLUMN_SIGNATURE 1010
#define IDS_COLUMN_PROGRAM 1011
#define IDS_COLUMN_PARAMS 1012
#define IDS_HINT_ON_TOP 1013
#define IDS_HINT_RUN_MINIMIZED 1014
#define IDS_MODE_WATCHING 1015
#define IDS_MODE_DETECTING 1016
#define IDS_MODE_PAUSED 1017
#define IDS_MODE_UNREADABLE_CONTROL 1018
#define IDS_LIST_UNREADABLE 1019
#define IDS_LIST_UNSAFE 1020

// The row's and the tray icon's menus.
#define IDS_MENU_CHECK_NOW 2000
#define IDS_MENU_RESTART_NOW 2001
#define IDS_MENU_RESTART_WHEN_HUNG 2002
#define IDS_MENU_SHOW_WINDOW 2003
#define IDS_MENU_PAUSE 2004
#define IDS_MENU_RESUME 2005
#define IDS_MENU_JOURNAL 2006
#define IDS_MENU_START_AT_LOGON 2007
#define IDS_MENU_EXIT 2008
// %1: the row's own limit or time, else the one the item sets.
#define IDS_MENU_RESTART_ABOVE_MEMORY 2009
#define IDS_MENU_RESTART_DAILY 2010
#define IDS_MENU_RESTART_WHEN_GONE 2011

// Message boxes, the tray tip's lines and the file picker's filter. %1, %2: the values
// util::UiTextWith puts in.
#define IDS_ANSWER_NO_ANSWER 3000
#define IDS_ANSWER_NOT_FOUND 3001
#define IDS_ANSWER_RESTARTED 3002
#define IDS_ANSWER_PUT_OFF 3003
#define IDS_ANSWER_NOT_RESTARTED 3004
#define IDS_ANSWER_TEXT_READ 3005
#define IDS_ANSWER_NO_TEXT 3006
#define IDS_LIST_READ_REFUSED 3007
#define IDS_CLOSE_UNSAVED 3008
#define IDS_TIP_PAUSED_UNTIL 3009
#define IDS_TIP_JOURNAL_FAILED 3010
#define IDS_EXE_FILTER 3011
#define IDS_TIP_JOURNAL_STUCK 3012
#define IDS_TIP_JOURNAL_FULL 3013
// What /register-eventlog and /unregister-eventlog answer; %1: the system's text for the error.
#define IDS_EVENT_SOURCE_ADDED 3014
#define IDS_EVENT_SOURCE_REMOVED 3015
#define IDS_EVENT_SOURCE_NOT_ADDED 3016
#define IDS_EVENT_SOURCE_NOT_REMOVED 3017
#define IDS_EVENT_SOURCE_NEEDS_ADMIN 3018
