// A real main window for each test, with its list file beside the suite and a clock that never
// says second 0 unless a test asks, so that no scan runs behind a test's back.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "tests/support/Dialogs.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace vktest {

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
    return WaitFor([&] { return KeepPointerAt(p); }, std::chrono::seconds(5));
}

// The main window shown and in front, its timer running and its clock at second 30 (so no scan
// runs behind a test's back), with no list file before or after.
class ShownFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ParkPointer();
        MainWindowFixture::Start start;
        start.timerRuns = true;
        window = std::make_unique<MainWindowFixture>(start);
        window->now = At(12, 30, 30);
        form = window->form.get();
        form->Show();
        ASSERT_TRUE(BringFormToFront());
    }
    void TearDown() override
    {
        form = nullptr;
        window.reset();
    }

    // A fixture's window that shows takes the activation; the test takes it back, and waits until
    // this thread has seen it, so a late deactivation cannot end detect mode behind the test.
    bool BringFormToFront()
    {
        return WaitFor([&] {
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
        window->AddRow(cls, sig, path, params, enabled);
    }

    std::unique_ptr<MainWindowFixture> window;
    app::MainWindow* form = nullptr;
};

}  // namespace vktest
