// A main window made in the test program, with its list file named after the test program.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/Vokta_Main.h"
#include "app/WatchList.h"
#include "common/Process.h"
#include "common/TestSupport.h"
#include "vcl/Forms.h"

namespace apptest {

inline std::string ListFile() { return app::ListFileOf(vcl::Application->ExeName()); }

// The main window with its clock stopped, so nothing but the test drives it.
inline std::unique_ptr<app::TForm_Main> MakeForm()
{
    auto form = std::make_unique<app::TForm_Main>();
    form->Time_Main->SetEnabled(false);
    return form;
}

// A fresh main window for every test, with no list file before or after it.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileA(ListFile().c_str());
        form = MakeForm();
    }
    void TearDown() override
    {
        form.reset();
        DeleteFileA(ListFile().c_str());
    }

    std::unique_ptr<app::TForm_Main> form;
};

// A text that differs between the code pages the suites run under: Chinese in 936, Latin-1 elsewhere.
inline std::string LocalText()
{
    return GetACP() == 936 ? std::string("\xB4\xED\xCE\xF3") /* 错误 */ : std::string("Fehler \xE4");
}

// Answers the next message box of this process from a thread of its own, as a user would, and
// keeps what it showed.
class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(int button) : button_(button)
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~MessageBoxAnswer() { Join(); }
    MessageBoxAnswer(const MessageBoxAnswer&) = delete;
    MessageBoxAnswer& operator=(const MessageBoxAnswer&) = delete;

    // Whether a box came up and was answered; its text, and the button that was its default.
    bool Answered()
    {
        Join();
        return answered_;
    }
    const std::wstring& Text() const noexcept { return text_; }
    int DefaultButton() const noexcept { return defaultButton_; }

private:
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    void Run()
    {
        HWND box = nullptr;
        const DWORD end = GetTickCount() + 20000;
        while (!(box = testsupport::FindOwnDialog()) && static_cast<LONG>(end - GetTickCount()) > 0)
            Sleep(50);
        if (!box)
            return;
        // The message text is the box's static control; its default is the button with the
        // default push style.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[32] = {};
            GetClassNameA(child, cls, sizeof cls);
            const std::string name = cls;
            if (name == "Static" && GetWindowTextLengthW(child) > 0) {
                wchar_t text[1024] = {};
                GetWindowTextW(child, text, 1024);
                text_ = text;
            } else if (name == "Button" && (GetWindowLongW(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
                defaultButton_ = GetDlgCtrlID(child);
            }
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button_)));
        answered_ = true;
    }

    int button_;
    std::wstring text_;
    int defaultButton_ = 0;
    std::thread thread_;
    std::atomic<bool> answered_{false};
};

}  // namespace apptest
