// What the tray icon sends to the shell, as the tests see it, and icons they can tell apart.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tray/TrayIcon.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

namespace vktest {

// One request as it went to the shell, from whichever record was in use.
struct Sent {
    DWORD request;
    bool wide;
    DWORD cbSize;
    HWND hwnd;
    UINT id;
    UINT flags;
    UINT callback;
    HICON icon;
    COLORREF colour;  // of the icon's top-left pixel; CLR_INVALID without an icon
    std::wstring tip, info, infoTitle;
    std::string tipBytes, infoTitleBytes;  // the ANSI record's texts as they are
    UINT timeout;
    DWORD infoFlags;
};

// Records every request while it lives.
class ShellLog {
public:
    ShellLog();
    ~ShellLog();
    ShellLog(const ShellLog&) = delete;
    ShellLog& operator=(const ShellLog&) = delete;

    const std::vector<Sent>& All() const noexcept { return sent_; }
    size_t Count(DWORD request) const;
    const Sent& Last() const { return sent_.back(); }
    void Clear() { sent_.clear(); }

private:
    std::vector<Sent> sent_;
};

COLORREF IconColour(HICON icon);
// A 16 x 16 icon of one colour.
HICON SolidIcon(COLORREF colour);

// The application's main form, made once for the whole suite and shown normally.
vcl::TForm& MainForm();
// Shows the main form and the application window normally again, as a test found them.
void ResetWindows();

}  // namespace vktest
