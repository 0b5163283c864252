// A real main window for each test, with its list file beside the suite and a clock that never
// says second 0 unless a test asks, so that no scan runs behind a test's back.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/Vokta_Main.h"
#include "app/WatchList.h"
#include "common/Process.h"
#include "common/TestSupport.h"
#include "vcl/Strings.h"

namespace edittest {

inline SYSTEMTIME At(WORD second)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 2;
    t.wHour = 12;
    t.wMinute = 30;
    t.wSecond = second;
    return t;
}

inline std::string SuiteListFile() { return app::ListFileOf(vcl::Application->ExeName()); }

// A place far from the main window and the fixture windows, where the pointer rests between
// tests, so the list's hot tracking selects nothing on its own.
inline void ParkPointer() { SetCursorPos(5, 1000); }

// Wine moves the pointer asynchronously, and a late event of an earlier move can put it back:
// puts it at p again whenever it has drifted; true when it is there.
inline bool KeepPointerAt(POINT p)
{
    POINT now{};
    GetCursorPos(&now);
    if (now.x == p.x && now.y == p.y)
        return true;
    SetCursorPos(p.x, p.y);
    return false;
}

inline bool PointAt(POINT p)
{
    return testsupport::WaitFor([&] { return KeepPointerAt(p); }, std::chrono::seconds(5));
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileA(SuiteListFile().c_str());
        ParkPointer();
        form = std::make_unique<app::TForm_Main>();
        form->Clock = [] { return At(30); };
        form->Show();
        ASSERT_TRUE(BringFormToFront());
    }
    void TearDown() override
    {
        form.reset();
        DeleteFileA(SuiteListFile().c_str());
    }

    // A fixture's window that shows takes the activation; the test takes it back, and waits until
    // this thread has seen it, so a late deactivation cannot end detect mode behind the test.
    bool BringFormToFront()
    {
        return testsupport::WaitFor([&] {
            if (GetForegroundWindow() != form->Handle())
                SetForegroundWindow(form->Handle());
            return GetForegroundWindow() == form->Handle() && GetActiveWindow() == form->Handle();
        });
    }

    void Click(vcl::TWinControl& control) { SendMessageW(control.Handle(), BM_CLICK, 0, 0); }
    // Characters as the keyboard gives them to the edit inside an editable combo box.
    void Type(vcl::TComboBox& box, std::wstring_view chars)
    {
        for (wchar_t c : chars)
            SendMessageW(box.EditHandle(), WM_CHAR, c, 0);
    }
    void AddRow(const std::string& cls, const std::string& sig, const std::string& path, const std::string& params,
                bool enabled = true)
    {
        form->AddEntry(form->List_InfoUsed.get(), cls, sig, path, params, enabled);
    }

    std::unique_ptr<app::TForm_Main> form;
};

// Answers the next open-file dialog of this process from a thread of its own, as a user would:
// types the name and confirms, or cancels when the name is empty.
class DialogAnswer {
public:
    explicit DialogAnswer(std::string fileName) : fileName_(std::move(fileName))
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~DialogAnswer()
    {
        if (thread_.joinable())
            thread_.join();
    }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

    // Whether a dialog showed up and was answered.
    bool Answered()
    {
        if (thread_.joinable())
            thread_.join();
        return answered_;
    }

private:
    void Run()
    {
        HWND dialog = nullptr;
        const DWORD end = GetTickCount() + 20000;
        while (!(dialog = testsupport::FindOwnDialog()) && static_cast<LONG>(end - GetTickCount()) > 0)
            Sleep(50);
        if (!dialog)
            return;
        if (fileName_.empty()) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            // The explorer-style dialog has the name in a combo box (cmb13), the old one in an edit (edt1).
            HWND name = GetDlgItem(dialog, 0x47C);
            if (!name)
                name = GetDlgItem(dialog, 0x480);
            SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(vcl::Widen(fileName_).c_str()));
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        }
        answered_ = true;
    }

    std::string fileName_;
    std::thread thread_;
    std::atomic<bool> answered_{false};
};

}  // namespace edittest
