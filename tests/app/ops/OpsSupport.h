// What the journal, budget, alert and menu suites share: the main window on a clock the test
// sets, made after the test has written its list file, and the journal it writes read back.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Launch.h"
#include "app/MainWindow.h"
#include "app/WatchList.h"
#include "tests/app/engine/EngineSupport.h"
#include "tests/support/TestSupport.h"
#include "vcl/ExtCtrls.h"
#include "util/Strings.h"

namespace vktest {

// Waits for count relaunches, the last of them with its window up, so that the next scan finds it.
inline bool WaitRelaunchesReady(const WatchedProgram& program, size_t count)
{
    if (!program.WaitRelaunches(count))
        return false;
    const std::string ready = "ready " + std::to_string(program.Relaunches().back().pid);
    return WaitFor(
        [&] { return ReadFileBytes(program.InfoFile()).find(ready) != std::string::npos; }, 20s);
}

// A program whose relaunch fails: a row of the window watches it, showing its signature and
// ignoring the close request, and its file is deleted once the kill has ended it, during the
// restart's waits.
struct FailingRelaunch {
    explicit FailingRelaunch(MainWindowFixture& dog) : first(program.Start("Error", true))
    {
        dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));
    }
    WatchedProgram program;
    ChildProcess& first;
    bool removed = false;
    DuringWaits remove{[this] {
        if (!removed && !first.Running())
            removed = DeleteFileA(program.Path().c_str()) != FALSE;
    }};
};

// Wine runs every process elevated and shows no prompt, so while this lives the watchdog's own
// token is a stand-in: elevated or not.
class ElevationStandIn {
public:
    explicit ElevationStandIn(bool elevated) { app::ReplaceElevationLookup(elevated ? Elevated : Limited); }
    ~ElevationStandIn() { app::ReplaceElevationLookup(nullptr); }
    ElevationStandIn(const ElevationStandIn&) = delete;
    ElevationStandIn& operator=(const ElevationStandIn&) = delete;

private:
    static app::Elevation Limited(bool& elevated)
    {
        elevated = false;
        return app::Elevation::Limited;
    }
    static app::Elevation Elevated(bool& elevated)
    {
        elevated = true;
        return app::Elevation::Full;
    }
};

// Bytes in the ANSI code page, as an ANSI window of a fixture holds them, in UTF-16.
inline std::wstring FromCodePage(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

// Every message box our thread shows while this lives: counted, its text kept, and answered with
// OK. Runs inside the box's own message loop through a timer.
class MessageBoxCounter {
public:
    MessageBoxCounter()
    {
        timer_.SetInterval(50);
        timer_.SetOnTimer([this] {
            HWND box = FindBox();
            if (!box)
                return;
            wchar_t text[4096] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 4096);
            this->text = text;
            ++shown;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    }
    std::wstring text;
    int shown = 0;

private:
    // A callback of the system's calling convention: a lambda will not do on x86.
    static BOOL CALLBACK TakeBox(HWND w, LPARAM out)
    {
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (std::string(cls) != "#32770" || !IsWindowVisible(w))
            return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
    }
    static HWND FindBox()
    {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), TakeBox, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    vcl::TTimer timer_;
};

// While it lives, the first pop-up menu our thread shows is read by look() and closed.
class MenuPeek {
public:
    explicit MenuPeek(std::function<void()> look)
    {
        timer_.SetInterval(50);
        timer_.SetOnTimer([this, look = std::move(look)] {
            if (seen || !FindWindowW(L"#32768", nullptr))
                return;
            seen = true;
            look();
            EndMenu();
        });
    }
    bool seen = false;

private:
    vcl::TTimer timer_;
};

}  // namespace vktest
