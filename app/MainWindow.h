// The main window: it shows the watchdog (its watch list, the entry fields, the options and the
// clock in the title), and hands what the user does to the watchdog's list and supervision.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/ContextMenus.h"
#include "app/JournalWindow.h"
#include "app/Watchdog.h"
#include "tray/TrayIcon.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ReportView.h"

namespace app {

class MainWindow : public vcl::TForm {
public:
    // startInTray: the window starts hidden, only the tray icon shows (the /tray switch).
    explicit MainWindow(Watchdog& dog, bool startInTray = false);
    ~MainWindow() override;

    // Controls, in the window's design order.
    std::unique_ptr<vcl::TTimer> Ticker;  // the minute scan and the title clock, every second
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
    // The journal window, made the first time it is asked for.
    std::unique_ptr<JournalWindow> Journal;

    // What the window shows and drives.
    Watchdog& Dog() const noexcept { return dog_; }

    // What the start need not wait for, once the window has shown and been drawn (or stays hidden,
    // with /tray): the journal's started line, the tray icon and its menu, the hints.
    void AfterShow();
    void Closing(vcl::TCloseAction& action);
    // A second start with this list asked for the window: out of the tray and to the front.
    void WakeFromSecondStart();
    void OnTopClicked();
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
    // The box ticked minimizes every row's program; at start (byUser false) only while no such
    // pass has run yet.
    void MinimizeToTrayClicked(bool byUser = true);
    // Whether the list may be changed; when it could not be read at start, a message box says
    // why not.
    bool ListWritable();
    void UpdateTip();

protected:
    void WndProc(vcl::TMessage& message) override;

private:
    void LayoutClient(int width, int height);
    // What a check did: for a check on demand, the answer in a box.
    void ShowResult(const CheckResult& result);
    void ShowAnswer();

    Watchdog& dog_;
    // A check on demand's answer, shown once the check has let go of the supervisor.
    std::optional<CheckResult> answer_;
    bool minimizePassRan_ = false;
    bool closed_ = false;
    bool startInTray_ = false;
};

}  // namespace app
