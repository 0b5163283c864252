// The main window: it shows the watch list, the entry fields, the options and the clock in the
// title, and hands what the user does to the list (WatchRows) and the supervision (Supervisor).
#pragma once
#include <windows.h>

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ContextMenus.h"
#include "app/ListGuard.h"
#include "app/Programs.h"
#include "app/Reporter.h"
#include "app/Settings.h"
#include "app/Supervisor.h"
#include "app/WatchRows.h"
#include "tray/TrayIcon.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ReportView.h"

namespace app {

class MainWindow : public vcl::TForm {
public:
    // startInTray: the window starts hidden, only the tray icon shows (the /tray switch).
    explicit MainWindow(bool startInTray = false);
    ~MainWindow() override;

    // Controls, in the window's design order.
    std::unique_ptr<vcl::TTimer> Ticker;  // the minute scan and the title clock, every second
    std::unique_ptr<vcl::TMemo> Memo1;  // hidden: the last control text a check read
    std::unique_ptr<vcl::TPanel> EditStrip;  // the editing strip below the list
    std::unique_ptr<vcl::TPanel> ProgramLabel;  // label IDS_LABEL_PROGRAM
    std::unique_ptr<vcl::TComboBox> ProgramBox;  // the watched program's path; dropping it down opens a file picker
    std::unique_ptr<vcl::TReportView> RowList;  // the watch list, one row per entry
    std::unique_ptr<vcl::TPanel> ClassLabel;  // label IDS_LABEL_CLASS
    std::unique_ptr<vcl::TPanel> SignatureLabel;  // label IDS_LABEL_SIGNATURE
    std::unique_ptr<vcl::TComboBox> ClassBox;  // the control class to read
    std::unique_ptr<vcl::TComboBox> SignatureBox;  // the signature text that calls for a restart
    std::unique_ptr<vcl::TButton> AddButton;  // adds the fields as a new row
    std::unique_ptr<vcl::TButton> ModifyButton;  // puts the fields into the chosen row
    std::unique_ptr<vcl::TCheckBox> DetectBox;  // detect mode: fill the fields from the control under the pointer
    std::unique_ptr<tray::TrayIcon> Tray;  // the notification-area icon, there once the window has shown
    std::unique_ptr<vcl::TCheckBox> MinimizeToTrayBox;  // minimize to the tray
    std::unique_ptr<vcl::TCheckBox> OnTopBox;  // keep the window on top
    std::unique_ptr<vcl::TButton> DeleteButton;  // deletes the chosen row
    std::unique_ptr<vcl::TPanel> ParamsLabel;  // label IDS_LABEL_PARAMS
    std::unique_ptr<vcl::TEdit> ParamsBox;  // the run parameters the program is started with
    std::unique_ptr<MainMenus> Menus;  // the row's and the tray icon's menus

    // The local time the tick reads; tests set it to say what time it is.
    std::function<SYSTEMTIME()> Clock;
    // Milliseconds of a clock that only moves forward, which every duration is counted in (the
    // restart's waits, the budget, the pause); tests may move it on.
    std::function<std::uint64_t()> WaitClock;

    // What the window shows and drives, made when the window is created.
    WatchRows& Rows() noexcept { return rows_; }
    const WatchRows& Rows() const noexcept { return rows_; }
    Supervisor& Supervision() noexcept { return *supervisor_; }
    const Settings& CurrentSettings() const noexcept { return settings_; }
    Reporter& Reports() noexcept { return *reporter_; }
    // What the journal's state calls for saying (it fails, grows past its limit, drops lines);
    // empty while it is written as it should be.
    std::wstring JournalStateText() const;
    // Writes the list file from the rows; an error escapes to the caller's handler.
    void SaveList();
    // Whether the list may be changed; when it could not be read at start, a message box says
    // why not.
    bool ListWritable();

    // Window events.
    void Build();
    // What the start need not wait for, once the window has shown and been drawn (or stays hidden,
    // with /tray): the journal's started line, the tray icon and its menu, the hints.
    void AfterShow();
    void Closing(vcl::TCloseAction& action);
    // At a log-off or shut-down the list is saved before the session ends; a failure is kept
    // quiet, since nobody is there to answer a message.
    void SessionEnding(bool ending);
    // A second start with this list asked for the window: out of the tray and to the front.
    void WakeFromSecondStart();
    void OnTopClicked(vcl::TWinControl* sender);
    void Tick();

    // Detect mode and watch list editing.
    // False when the control at the point (not the desktop) gives no text the scan could find again.
    bool DetectAtPoint(POINT point);
    void FieldKeyPressed(wchar_t& key);
    void AddClicked();
    void ModifyClicked();
    void DeleteClicked();
    void RowChosen();
    void ChooseProgramFile();
    // Without a sender (the start-up call) the minimize pass runs only if none has run yet.
    void MinimizeToTrayClicked(vcl::TWinControl* sender);
    void UpdateTip();

protected:
    void WndProc(vcl::TMessage& message) override;

private:
    void LayoutClient(int width, int height);
    // What a check did: its text in the memo, and for a check on demand, the answer in a box.
    void ShowResult(const CheckResult& result);
    void ShowAnswer();
    // voktacheck.prom in the Metrics folder, when there is one.
    void WriteMetrics(bool up = true);

    WatchRows rows_;
    Settings settings_;
    std::unique_ptr<Reporter> reporter_;
    std::unique_ptr<SystemPrograms> programs_;
    std::unique_ptr<Supervisor> supervisor_;
    std::wstring metricsFolder_;
    std::int64_t startTime_ = 0;  // seconds since 1970
    // Wakes the supervisor when a restart's wait is over.
    vcl::TTimer wake_;
    // Elevated, a list file or folder that others can write: nothing of the list is run.
    std::optional<UnsafeList> unsafe_;
    // A check on demand's answer, shown once the check has let go of the supervisor.
    std::optional<CheckResult> answer_;
    bool closed_ = false;
    bool startInTray_ = false;
};

}  // namespace app
