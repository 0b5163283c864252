// The main window: the watch list, the entry fields, the options and the clock in the title.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/WatchList.h"
#include "tray/hTrayIcon.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace app {

class TForm_Main : public vcl::TForm {
public:
    TForm_Main();
    ~TForm_Main() override;

    // Controls, in the window's design order.
    std::unique_ptr<vcl::TTimer> Time_Main;
    std::unique_ptr<vcl::TMemo> Memo1;
    std::unique_ptr<vcl::TPanel> Panel1;
    std::unique_ptr<vcl::TPanel> Pane_TTYPath;
    std::unique_ptr<vcl::TComboBox> Edit_File;
    std::unique_ptr<vcl::TListView> List_InfoUsed;
    std::unique_ptr<vcl::TPanel> Panel2;
    std::unique_ptr<vcl::TPanel> Panel3;
    std::unique_ptr<vcl::TComboBox> Edit_Comp;
    std::unique_ptr<vcl::TComboBox> Edit_Code;
    std::unique_ptr<vcl::TButton> Butt_add;
    std::unique_ptr<vcl::TButton> Butt_mod;
    std::unique_ptr<vcl::TCheckBox> Check_AutoTest;
    std::unique_ptr<tray::ThTrayIcon> Tray_Main;
    std::unique_ptr<vcl::TCheckBox> Check_showMin;
    std::unique_ptr<vcl::TCheckBox> Check_OnTop;
    std::unique_ptr<vcl::TButton> Butt_del;
    std::unique_ptr<vcl::TPanel> Panel4;
    std::unique_ptr<vcl::TEdit> Edit_Para;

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
    void RestartProgram(std::string programPath, std::string runParams);

    // The list file beside the exe, and the one way a row enters the list.
    std::string ListFileName() const;
    void LoadSaveList(bool save);
    void AddEntry(vcl::TListView* list, const std::string& controlClass, const std::string& signature,
                  const std::string& programPath, const std::string& runParams, bool enabled);
    WatchEntry Row(int row) const;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void LayoutClient(int width, int height);
    void OfferItem(vcl::TComboBox& box, const std::string& text);

    bool closed_ = false;

    // Monitoring: the minute scan, and whether one is running (waits in a restart dispatch ticks).
    void ScanList();
    bool scanning_ = false;
};

extern TForm_Main* Form_Main;

}  // namespace app
