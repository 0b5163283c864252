// The main window: the watch list, the entry fields, the options and the clock in the title.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Budget.h"
#include "app/Journal.h"
#include "app/Launch.h"
#include "app/Monitor.h"
#include "app/Settings.h"
#include "app/WatchList.h"
#include "tray/hTrayIcon.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace app {

// The title's mode and a line of the tray tip when the list could not be read at start.
inline constexpr wchar_t kListUnreadable[] = L"监控列表无法读取";

class TForm_Main : public vcl::TForm {
public:
    // startInTray: the window starts hidden, only the tray icon shows (the /tray switch).
    explicit TForm_Main(bool startInTray = false);
    ~TForm_Main() override;

    // Controls, in the window's design order.
    std::unique_ptr<vcl::TTimer> Time_Main;  // the minute scan and the title clock, every second
    std::unique_ptr<vcl::TMemo> Memo1;  // hidden scratch: the last control text the check read
    std::unique_ptr<vcl::TPanel> Panel1;  // the editing strip below the list
    std::unique_ptr<vcl::TPanel> Pane_TTYPath;  // label "被监控程序" (watched program)
    std::unique_ptr<vcl::TComboBox> Edit_File;  // the watched program's path; dropping it down opens a file picker
    std::unique_ptr<vcl::TListView> List_InfoUsed;  // the watch list, one row per entry
    std::unique_ptr<vcl::TPanel> Panel2;  // label "控件名称" (control class)
    std::unique_ptr<vcl::TPanel> Panel3;  // label "特征码" (signature)
    std::unique_ptr<vcl::TComboBox> Edit_Comp;  // the control class to read
    std::unique_ptr<vcl::TComboBox> Edit_Code;  // the signature text that calls for a restart
    std::unique_ptr<vcl::TButton> Butt_add;  // adds the fields as a new row
    std::unique_ptr<vcl::TButton> Butt_mod;  // puts the fields into the chosen row
    std::unique_ptr<vcl::TCheckBox> Check_AutoTest;  // detect mode: fill the fields from the control under the pointer
    std::unique_ptr<tray::ThTrayIcon> Tray_Main;  // the notification-area icon
    std::unique_ptr<vcl::TCheckBox> Check_showMin;  // minimize to the tray
    std::unique_ptr<vcl::TCheckBox> Check_OnTop;  // keep the window on top
    std::unique_ptr<vcl::TButton> Butt_del;  // deletes the chosen row
    std::unique_ptr<vcl::TPanel> Panel4;  // label "运行参数" (run parameters)
    std::unique_ptr<vcl::TEdit> Edit_Para;  // the run parameters the program is started with

    // The local time the tick reads; tests set it to say what time it is.
    std::function<SYSTEMTIME()> Clock;

    // Window events.
    void FormCreate();
    void FormClose(vcl::TCloseAction& action);
    void WMActivateApp(WPARAM active);
    // At a log-off or shut-down the list is saved before the session ends; a failure is kept
    // quiet, since nobody is there to answer a message.
    void WMEndSession(bool ending);
    // A second start with this list asked for the window: out of the tray and to the front.
    void WakeFromSecondStart();
    void OnClick_Check(vcl::TWinControl* sender);
    void Time_MainTimer();

    // Detect mode and watch list editing.
    // False when the control at the point (not the desktop) gives no text the scan could find again.
    bool DetectAtPoint(POINT point);
    void Check_AutoTestClick();
    void Edit_CodeKeyPress(wchar_t& key);
    void Butt_addClick();
    void Butt_modClick();
    void Butt_delClick();
    void List_InfoUsedClick();
    void List_InfoUsedItemChecked(int row);
    void Edit_FileDropDown();
    // Without a sender (the start-up call) the minimize pass runs only if none has run yet.
    void OnClick_ShowMin(vcl::TWinControl* sender);

    // Monitoring: the check of one row and the restart of its program (the scan runs from the tick).
    void CheckEntry(int index);
    void RestartProgram(std::string programPath, std::string runParams, bool closeFirst = true);

    // The list file beside the exe, and the one way a row enters the list.
    std::string ListFileName() const;
    void LoadSaveList(bool save);
    void AddEntry(vcl::TListView* list, const std::string& controlClass, const std::string& signature,
                  const std::string& programPath, const std::string& runParams, bool enabled);
    WatchEntry Row(int row) const;
    // The row of list that is the same as entry by RowKey's rule, other than except; -1 when none.
    static int FindRow(const vcl::TListView& list, const WatchEntry& entry, int except = -1);
    // The list file could not be read at start (the system's error; 0 when it was read): the
    // session then never writes it.
    DWORD ListReadError() const noexcept { return listError_; }

    // What happened while nobody watched: the journal, the restart budget, the alerts, the
    // not-responding trigger, the pause and the two context menus (app/Supervision.cpp, app/ContextMenus.cpp).
    std::unique_ptr<vcl::TPopupMenu> Menu_Row;
    std::unique_ptr<vcl::TPopupMenu> Menu_Tray;
    const Settings& CurrentSettings() const noexcept { return settings_; }
    std::wstring JournalFileName() const;
    // The row's tail: its options and whatever followed them in the file (see WatchEntry::Tail).
    std::string RowTail(int row) const;
    void SetRowTail(int row, std::string tail);
    bool PausedNow() const noexcept { return pausedUntil_ >= 0; }
    void List_InfoUsedContextPopup(int row, POINT at);
    void CheckNowClick(int row);
    void RestartNowClick(int row);
    void HungOptionClick(int row);
    void ShowMainClick();
    void PauseClick();
    void JournalClick();
    void StartAtLogonClick();
    void ExitClick();

protected:
    void WndProc(vcl::TMessage& message) override;

private:
    void LayoutClient(int width, int height);
    void OfferItem(vcl::TComboBox& box, const std::string& text);

    bool closed_ = false;

    // Monitoring: the minute scan, and whether one is running (waits in a restart dispatch ticks).
    void ScanList();
    bool scanning_ = false;
    // While it lives a scan (the minute's, or a menu's check or restart) runs: no other starts,
    // and Modify and Delete wait. Undone on every way out, an error escaping included, so that
    // the next minute scans again.
    class ScanScope {
    public:
        explicit ScanScope(TForm_Main& form);
        ~ScanScope();
        ScanScope(const ScanScope&) = delete;
        ScanScope& operator=(const ScanScope&) = delete;

    private:
        TForm_Main& form_;
    };

    // Journal, budget, alerts, not-responding trigger and pause.
    struct RowState {
        std::string Tail;
        int HungScans = 0;  // scans in a row in which the window did not answer
        RestartBudget Budget;
    };
    void StartSupervision();
    void StopSupervision();
    void BuildMenus();
    RowState& StateOf(int row);
    const RowState* FindState(int row) const;
    // One journal line at the clock's time, and the alert for the events that have one.
    void Report(std::string_view event, const std::wstring& program, const std::wstring& detail, DWORD processId = 0,
                const std::wstring* alertDetail = nullptr);
    // A journal line only.
    void Record(std::string_view event, const std::wstring& program, const std::wstring& detail, DWORD processId = 0);
    void ReportStop(const std::string& programPath, StopOutcome outcome);
    void ReportLaunch(const std::string& programPath, const LaunchResult& launched);
    // Whether the budget lets this restart go ahead; a wait that begins is journaled.
    bool WithinBudget(int index, const WatchEntry& row);
    // Called when the check found the signature: the restart, unless the budget makes it wait.
    void RestartOnSignature(int index, const WatchEntry& row, const std::string& text);
    // Every restart of a row: its count raised, the event reported, the program restarted.
    void RestartRow(int index, const WatchEntry& row, std::string_view event, const std::wstring& detail,
                    const std::wstring* alertDetail = nullptr, bool closeFirst = true);
    // Counts the scans in which the row's window did not answer, and restarts it after its N;
    // true when the check of the text is to be left out (the window would not answer it).
    bool RestartIfNotResponding(int index, const WatchEntry& row);
    // Whether a pause goes on at now; it ends by itself when its time has come.
    bool PauseGoesOn(const SYSTEMTIME& now);
    void UpdateTip();
    void Alert(std::string_view event, const std::wstring& program, const std::wstring& detail);

    // Whether the list may be written; when it could not be read at start, a message box says
    // why not.
    bool ListWritable();

    // The list section's lines the list does not show, written back after its rows by every save.
    std::vector<ListLine> keptLines_;
    size_t keptRows_ = 0;
    DWORD listError_ = 0;
    Settings settings_;
    JournalFile journal_;
    bool journalFailed_ = false;
    bool alertFailed_ = false;
    std::map<LPARAM, RowState> rowStates_;
    std::wstring alertCount_;    // the restart counter of the restart under way, for VOKTA_COUNT
    std::int64_t pausedUntil_ = -1;  // in FILETIME units of the clock's local time; -1: not paused
    // What the last check found, for the row menu's check now.
    bool noteCheck_ = false;
    bool checkFound_ = false;
    bool checkNoAnswer_ = false;
    std::string checkText_;
    int menuRow_ = -1;
};

}  // namespace app
