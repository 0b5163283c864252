/*
 * Each answer object starts a thread that polls for a visible dialog of this process and hands it
 * to a callback, which fills it in and posts a button press. The object has to exist before the
 * test's thread enters the modal loop. Answered() joins the thread, so what the callback stored is
 * complete once it returns.
 */
#include "tests/support/Dialogs.h"

#include "util/Strings.h"

namespace vktest {

namespace {

// Returning TRUE goes on to the next window and FALSE stops, so the first match wins. "#32770" is
// the system's window class for dialogs, message boxes included.
BOOL CALLBACK TakeOwnDialog(HWND window, LPARAM found)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window) || std::string(cls) != "#32770")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND FindOwnDialog()
{
    HWND found = nullptr;
    EnumWindows(TakeOwnDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

// The thread starts last, once everything it reads has been made.
DialogAnswer::DialogAnswer(std::function<void(HWND dialog)> answer)
    : answer_(std::move(answer)), thread_([this] {
        HWND dialog = nullptr;
        // The signed difference survives the tick counter's wrap: started at 0xFFFFFFF0, end is
        // 0x4E10, and at 0xFFFFFFF8 there are still 19992 ms left.
        const DWORD end = GetTickCount() + 20000;
        while (!(dialog = FindOwnDialog()) && static_cast<LONG>(end - GetTickCount()) > 0)
            Sleep(50);
        if (!dialog)
            return;
        answer_(dialog);
        answered_ = true;
    })
{
}

DialogAnswer::~DialogAnswer() { thread_.Join(); }

bool DialogAnswer::Answered()
{
    thread_.Join();
    return answered_;
}

FileDialogAnswer::FileDialogAnswer(std::string fileName)
    : fileName_(std::move(fileName)), answer_([this](HWND dialog) {
          if (fileName_.empty()) {
              PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
              return;
          }
          // The explorer-style dialog has the name in a combo box (cmb13), the old one in an edit (edt1).
          HWND name = GetDlgItem(dialog, 0x47C);
          if (!name)
              name = GetDlgItem(dialog, 0x480);
          // Sent, not posted: the text is in place before IDOK is queued, and the temporary string
          // outlives the call.
          SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(util::FromUtf8(fileName_).c_str()));
          PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      })
{
}

MessageBoxAnswer::MessageBoxAnswer(int button)
    : button_(button), answer_([this](HWND box) {
          // The message text is the box's static control; its default is the button with the
          // default push style.
          for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
              char cls[32] = {};
              GetClassNameA(child, cls, sizeof cls);
              const std::string name = cls;
              // A static without text, such as an icon's, is passed over.
              if (name == "Static" && GetWindowTextLengthW(child) > 0) {
                  wchar_t text[1024] = {};
                  GetWindowTextW(child, text, 1024);
                  text_ = text;
              } else if (name == "Button" && (GetWindowLongW(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
                  defaultButton_ = GetDlgCtrlID(child);
              }
          }
          // Posted only after the children are read, because the press closes the box.
          PostMessageW(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(box, button_)));
      })
{
}

}  // namespace vktest
